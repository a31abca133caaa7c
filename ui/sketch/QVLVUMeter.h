#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLCircularBuffer.h"
#include "engine/handover/MeterData.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkPoint.h"
#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/text/WMKTextStyle.h"
#include "vector/QVLArray.h"
#include "vector/QVLComplex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SkCanvas;

/**
    The needle meter of the sidebar (element 4).

    The handler keeps the samples of the VU stream in a ring; once per frame
    advance integrates as many of them as the frame lasts into a mean square
    with a 300 ms response (99 % of a step), and the needle shows its root
    raised to mPower between the ends of the current response's range, all in
    needle units u(dB) = (10^((dB + mReferenceOffset) / 20))^mPower. A small
    lamp below the scale rises on block peaks (and, unless mLightOnPeakOnly,
    on a needle at full scale) and falls slowly.

    Without per-channel needles the channels are combined sample by sample
    before they reach the ring: the largest magnitude for the level response,
    the smallest signed value (the deepest gain reduction) for the gain
    responses.

    Two layers: 0 the scale (ticks, arc, numbers, hub), redrawn after reset,
    a label change or a full invalidation, and shown also while metering is
    off; 1 the needles, lamp and label, redrawn every frame.

    The geometry is fixed at construction: the pivot lies below the bottom
    edge, at (w / 2, h + mHubRadius / 2), and the needle travels 85 degrees,
    42.5 to each side of vertical.

    Threads: render thread only, under the host's mutex (handler, advance,
    reset, setters and draws). The handler and advance allocate nothing. The
    configuration members are public: the panel sets them right after
    construction and then calls updateScaleMarks.
*/
class QVLVUMeter : public QVLSketch
{
public:
    enum Response : std::int32_t
    {
        Level = 0,
        GainReduction = 1,
        GainReductionInstant = 2,
    };

    struct ScaleLabel
    {
        float value = 0.0f;
        std::string text;
    };

    /** Tick, number and range values: in dB in mScaleDb, in needle units in mScale. */
    struct Scale
    {
        std::vector<float> majorTicks;
        std::vector<float> minorTicks;
        std::vector<ScaleLabel> numbers;
        /** Low and high end of the needle travel for the level response. */
        QVLRange<float> levelRange{0.0f, 0.0f};
        /** The same for the gain responses. */
        QVLRange<float> gainRange{0.0f, 0.0f};
    };

    /**
        Binds the meter to displayDefinitions' entry for elementId (throws
        std::out_of_range "map::at:  key not found" without one) and sizes
        every buffer for the audio description: a ring of the smallest whole
        number of blocks that holds 1/30 s, per channel or one combined
        channel. Throws std::bad_alloc.
    */
    QVLVUMeter(int elementId, WMSketchAudioParams const& audioParams, bool perChannel);
    ~QVLVUMeter() override;

    /**
        Rebuilds both text styles with a font id, their variation axes and
        sizes, in mTextColour: centred, no outline.
    */
    void setFonts(int fontId, std::vector<juce::WMKTextStyle::Coordinate> const& labelAxes,
                  std::vector<juce::WMKTextStyle::Coordinate> const& numberAxes, float labelSize, float numberSize);

    /**
        0 output level ("vu"), 1 drive in percent ("%"), 2 gain reduction
        ("gr"), 3 gain reduction with an instant drop ("gr"): response,
        reference offset, power, one range, lamp rule, scale and label. Clears
        the integrators, the ring and the lamp. Any other mode does nothing.
    */
    void setScaleMode(std::uint32_t mode);

    /** A new label text marks the scale layer; the current one changes nothing. */
    void setLabel(std::string const& label);

    /** mScale from mScaleDb with the current offset and power; then reset. */
    void updateScaleMarks();

    /**
        Meter handler for the VU stream: throws std::bad_cast for a record
        that is not an audio block. Makes room by dropping the oldest stored
        samples. Blocks longer than the description's block size are not
        handled.
    */
    void handleMeterData(MeterData const& data);

    /** Integrates floor(seconds x sample rate) stored samples (at most all of them), moves the needles and the lamp. */
    void advance(float seconds) override;
    /** The last advance moved a needle, or changed the lamp by as much as shows. */
    bool isMoving() const override;
    /** Clears lamp, integrators and ring when anything came in since the last reset; marks the scale layer. */
    void reset() override;
    /** Light text at 40 % in every scheme: the meter lies on the dark sidebar. */
    void colourSchemeChanged() override;

    /**
        Draws one line of text in the box between corners a and b:
        horizontally by the style's justification, bottom-aligned on b.y
        for vertical mode 2, else centred.
    */
    static void drawTextInBox(SkCanvas* canvas, char const* text, juce::WMKTextStyle style, int verticalMode,
                              SkPoint a, SkPoint b);

    WMSketchAudioParams mAudioParams;
    float mCentreX = 0.0f;
    float mCentreY = 0.0f;
    float mHubRadius = 0.0f;
    float mRadius = 0.0f;
    bool mHasData = true;
    std::string mLabel;
    /** First needle, hub and lamp. */
    std::array<float, 3> mNeedleColour{1.0f, 1.0f, 1.0f};
    /** Needles of the further channels. */
    std::array<float, 3> mSecondNeedleColour{0.0f, 0.0f, 0.0f};
    /** RGBA from which setFonts builds both text styles. */
    SkColor4f mTextColour{0.0f, 0.0f, 0.0f, 0.0f};
    /** Squares of the frame's samples. */
    QVLAudioBuffer<float> mSquares;
    /** The samples taken from the ring in the current frame. */
    QVLAudioBuffer<float> mBlock;
    /** Samples received and not yet integrated. */
    std::unique_ptr<QVLCircularBuffer<float>> mRing;
    bool mPerChannel = false;
    std::uint32_t mNumChannels = 1;
    Response mResponse = Level;
    /** Block peak at which the lamp rises. */
    float mLightThreshold = 1.0f;
    /** Clear: a needle at full scale lights the lamp too. */
    std::int32_t mLightOnPeakOnly = 0;
    /** 0 to 1, one per channel. */
    std::vector<float> mNeedlePositions;
    /** Smoothed mean squares, one per channel. */
    std::vector<float> mIntegrators;
    /** One block's channels combined into one. */
    QVLArray<float> mScratch;
    Scale mScale;
    Scale mScaleDb;
    /** dB added to every scale value before conversion. */
    float mReferenceOffset = -18.0f;
    /** Exponent of the needle law. */
    float mPower = 1.0f;
    juce::WMKTextStyle mNumberStyle;
    juce::WMKTextStyle mLabelStyle;
    /** Per-frame rise coefficient of the lamp (about 11 ms to 1/e at 60 frames per second). */
    float mLightRise = 0.0f;
    /** Per-frame fall coefficient of the lamp (about 0.22 s to 1/e). */
    float mLightFall = 0.0f;
    /** Lamp brightness 0 to 1. */
    float mLight = 0.0f;
    /** What isMoving answers: set by each advance. */
    bool mMoving = false;

private:
    /** The point at distance r from the pivot along the needle angle of position (0 left end, 1 right end). */
    SkPoint pointAt(float position, float r) const;
    /** Where a value in needle units lies on the current response's range; not clamped. */
    float scalePosition(float needleUnits) const;

    void drawScale(SkCanvas* canvas);
    void drawNeedles(SkCanvas* canvas);

    /** Copies the n oldest samples of each channel into mBlock and removes them from the ring. */
    void takeFromRing(std::uint32_t n);
    void integrate(std::uint32_t channel, std::uint32_t n, float coefficient);
    /** The lamp's step for the frame whose n samples are in mBlock. */
    void stepLight(std::uint32_t n);
    /** Needle units of a dB value: exp((dB + offset) x ln 10 / 20)^power; minus infinity gives 0. */
    float toNeedleUnits(float dB) const;
    QVLRange<float> const& currentRange() const;
};
