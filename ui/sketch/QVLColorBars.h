#pragma once

#include "dsp/buffers/QVLCircularBuffer.h"
#include "dsp/spectrum/QVLSingleSTFT.h"
#include "dsp/spectrum/QVLSpectrumPolar.h"
#include "engine/handover/MeterData.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "platform/canvas/SkBitmap.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkPixmap.h"
#include "ui/sketch/QVLSketch.h"
#include "vector/QVLArray.h"
#include "vector/QVLComplex.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    Spectrum of an audio meter stream shown as colour: the element's width is
    divided into width + 1 columns spaced logarithmically over
    mFrequencyRange; every frame each column gets a level from 0 to 1 from a
    short-time Fourier analysis of the newest audio, and the level picks the
    column's colour and opacity from a ramp of 16 HSL stops. The columns are
    written into a bitmap one pixel high, stretched over the element and
    painted only inside mClipPath. Quiet frequencies stay transparent.

    Thread: render thread only (handler, advance, reset and drawing), under
    the host's mutex. The owner sets the members marked "owner" right after
    construction (and mClipPath every frame). Nothing is allocated per frame:
    every array is sized here and the bitmap on the first draw.
*/
class QVLColorBars : public QVLSketch
{
public:
    /**
        Builds the element for elementId (std::out_of_range "map::at:  key not
        found" without a display definition), sizes the analysis for the
        sample rate (frame length 4096 up to 48 kHz, doubling per octave of
        rate above) and its columns for the element's width. Throws
        std::bad_alloc when an aligned array cannot be had.
    */
    QVLColorBars(int elementId, WMSketchAudioParams const& audioParams, QVLRange<float> frequencyRange);
    ~QVLColorBars() override;

    /**
        Meter handler for SharedMeterTypes::QVLAudioBufferMeter<float> records
        (std::bad_cast for any other record): appends the block's channel
        average to the analysis ring, dropping the oldest samples when it is
        short of room. Ignored while the element is not shown.
    */
    void handleMeterData(MeterData const& record);

    /**
        One spectrum frame: analyses the N samples at the ring's read index and
        consumes sample rate / 60 of them, whatever `seconds` says (the host
        steps by 1/60 s). Nothing happens while fewer than N samples wait.
    */
    void advance(float seconds) override;
    /** The last advance changed a column's colour. */
    bool isMoving() const override;
    /** Empties the ring and sets the gain back to 1; peaks and colours stay. */
    void reset() override;
    /** Shown or hidden: the stream was interrupted, so start afresh (reset). */
    void visibilityChanged() override;

    /** Draw function of layer 0: the colour bitmap stretched over the element inside mClipPath. */
    void drawBars(SkCanvas* canvas);

    /** Frequencies at the left and right edges in Hz. */
    QVLRange<float> mFrequencyRange;
    /** Owner: normalise the levels by a slowly rising gain. */
    bool mAutoGain = false;
    float mGain = 1.0f;
    WMSketchAudioParams mAudioParams;
    std::uint32_t mNumColumns;
    /** Owner: the painted region, in element points. */
    SkPath mClipPath;
    /** Channel average of one meter block. */
    QVLArray<float> mMonoBlock;
    std::unique_ptr<QVLSingleSTFT<float>> mAnalysis;
    /** Audio waiting for analysis, one channel. */
    std::unique_ptr<QVLCircularBuffer<float>> mAnalysisBuffer;
    /** Magnitudes of the analysed bins, from mFirstBin on. */
    std::unique_ptr<QVLSpectrum::Polar<float>> mSpectrum;
    std::int32_t mFirstBin = 0;
    /** Each column's bin, relative to mFirstBin. */
    QVLArray<int> mColumnBins;
    /** Each column's largest magnitude of the current frame. */
    QVLArray<float> mColumnPeaks;
    /** Each column's peak after attack and release. */
    QVLArray<float> mSmoothedPeaks;
    /** dB added to each column, rising with frequency. */
    QVLArray<float> mTilt;
    /** Each column's level, 0 to 1 at the end of a frame. */
    QVLArray<float> mLevels;
    std::vector<SkColor4f> mColours;
    /** What isMoving answers: set by each advance. */
    bool mMoving = false;
    std::uint32_t mKernelLength = 11;
    /** Symmetric smoothing kernel across columns; its taps sum to 1. */
    QVLArray<float> mKernel;
    /** The levels with the edge values repeated on both sides, as the kernel reads them. */
    QVLArray<float> mPadded;
    /** Owner: per-frame coefficient of a rising peak. */
    float mAttack = 0.006786045f;
    /** Owner: per-frame coefficient of a falling peak. */
    float mRelease = 0.8189637f;
    /** One pixel high, as wide as the layer in pixels; allocated on the first draw. */
    SkBitmap mBitmap;
    /** Owner: the colour ramp's hue (degrees), saturation and lightness stops. */
    std::vector<float> mHueStops;
    std::vector<float> mSaturationStops;
    std::vector<float> mLightnessStops;
    /** Owner: factors on the interpolated saturation and lightness. */
    float mSaturationScale = 1.18f;
    float mLightnessScale = 0.94f;

private:
    std::uint32_t frameLength() const;
    void buildColumns();
    void buildKernel();

    void measureMagnitudes();
    void findColumnPeaks();
    void smoothPeaks();
    void spreadAcrossColumns();
    void applyAutoGain();
    void scaleToLevels();
    void colourColumns();
    SkColor4f colourForLevel(float level) const;
    void writeBitmap(SkPixmap const& pixmap);
};
