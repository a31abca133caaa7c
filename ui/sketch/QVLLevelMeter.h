#pragma once

#include "platform/canvas/SkColor.h"
#include "ui/sketch/QVLSketch.h"

#include <array>
#include <cstdint>
#include <functional>

class MeterData;

/**
    Blends two colours through HSL: hue along the shorter way round the
    circle (350 and 10 degrees meet at 0), saturation, lightness and alpha
    linearly, t = 0 giving a and t = 1 giving b. A grey end (saturation
    exactly 0) has no hue of its own and takes the other end's, so a blend
    from grey to a colour keeps that colour's hue all the way. Pure; any thread.
*/
SkColor4f blendColoursHSL(SkColor4f a, SkColor4f b, float t) noexcept;

/**
    A signal level drawn as a coloured bar inside the slider track of the
    parameter control the element is linked to, so that the level reads on
    the control's own scale: a straight bar (vertical or horizontal, square or
    rounded ends) or an arc.

    The meter handler takes the block peak of one meter stream; once per frame
    advance eases the shown level towards it with separate attack and release
    times, maps it to the bar fraction and marks the layer for redrawing. The
    colour runs from the low to the high colour along the bar and blends
    towards the clip colour while the level reaches 0 (dB).

    When the host's blocks are shorter than a frame, several arrive between
    two frames; the handler gathers them as one block (the largest peak
    counts), so a transient in any of them moves the bar. advance closes the
    gathering; with no block in a frame the target stays.

    The members are plain configuration that the owner sets right after
    construction, and the element's state. Threads: handler, advance, reset
    and drawing run on the render thread under the host's mutex; the element
    takes no lock.
*/
class QVLLevelMeter : public QVLSketch
{
public:
    enum ColorPreset : std::int32_t
    {
        Neutral = 0,
        /** The linked parameter's accent colours, darkened (lightened in the dark scheme). */
        ParameterColour = 1,
        /** The element's own colours over a faint grey; no clip colour. */
        ElementColour = 2,
    };

    enum Orientation : std::int32_t
    {
        Vertical = 0,
        Horizontal = 1,
        /** 270 degrees on the oval of the track, from lower left clockwise. */
        Arc = 2,
    };

    enum CapStyle : std::int32_t
    {
        Square = 0,
        Round = 1,
    };

    /**
        A meter for the element's display definition. A linked element takes
        its level range from the parameter's (0..0 for an index above 47).
        Throws std::out_of_range("map::at:  key not found") for an id without
        a definition, and with the parameter-colour preset
        std::out_of_range("array::at") for a parameter index above 47. Any
        other preset value leaves every colour transparent.
    */
    QVLLevelMeter(int elementId, ColorPreset preset);
    ~QVLLevelMeter() override;

    /**
        The meter handler: an audio block record of the meter stream. Its
        level (the peak over every channel, in dB when mDecibels is set)
        clamped into [mMinimum, mMaximum] becomes the target, or raises it
        when blocks of the same frame came before. Silence in dB and NaN land
        on mMinimum. Returns the block's sample count. Throws std::bad_cast
        for any other record type.
    */
    std::uint32_t handleMeterData(MeterData const& record);

    /**
        One frame: ballistics, clip amount, the bar fraction; the layer is
        redrawn when the fraction changed or the clip colour's weight moved
        by as much as shows since it was last drawn.
    */
    void advance(float seconds) override;

    /** Back to the rest value: mMinimum, or mMaximum for an inverted meter. */
    void reset() override;

    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    bool mClampFraction = true;
    bool mShowClipping = true;
    /** Eases with attack and release; otherwise the target shows at once. */
    bool mUseBallistics = true;
    /** A linked element takes the level itself as the fraction. */
    bool mIgnoreParameterScale = false;
    /** The handler converts the block peak to dB. */
    bool mDecibels = true;
    Orientation mOrientation = Vertical;
    /** Non-zero: the bar grows from the far end of the track and reads 1 - fraction along its colours. */
    std::int32_t mInverted = 0;
    CapStyle mCapStyle = Square;
    /** Bar width across the track, in points. */
    float mThickness = 8.0f;
    /** Moves the track to the right, in points. */
    float mOffsetX = 0.0f;
    /** Moves the track up, in points. */
    float mOffsetY = 0.0f;
    /** Level the bar moves towards. */
    float mTarget = 0.0f;
    /** The eased level that is drawn. */
    float mDisplayed = 0.0f;
    /** Weight of the clip colour, 0..1. */
    float mClipAmount = 0.0f;
    float mFraction = 0.0f;
    /** mClipAmount when the bar was last marked for drawing. */
    float mDrawnClipAmount = 0.0f;
    /** Low, high and clip colour of the normal scheme, then of the dark scheme. */
    std::array<SkColor4f, 6> mColours{};
    /** Level to fraction, replacing the linked parameter's scale when installed. */
    std::function<float(float)> mValueMapping;
    float mAttackMs = 10.0f;
    float mReleaseMs = 250.0f;

private:
    void applyPreset(ColorPreset preset);
    float restValue() const noexcept;
    float fractionOf(float level) const;
    void drawBar(SkCanvas* canvas);

    /** Blocks of the current frame are being gathered into mTarget; advance closes the gathering. */
    bool mGathering = false;
};
