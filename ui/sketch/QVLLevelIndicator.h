#pragma once

#include "engine/handover/WMSketchAudioParams.h"
#include "platform/canvas/SkColor.h"
#include "ui/sketch/QVLSketch.h"

#include <cstdint>
#include <vector>

class MeterData;

/**
    A slow level reading shown as a small grey triangle (the marker) beside
    the slider track of the parameter the element is linked to, so that the
    reading is read on that parameter's own scale.

    Measurements (a level and the time it covers) are gathered into windows
    of 0.125 s; the newest 12 window values give the reading (their maximum,
    mean or minimum), which is put on the parameter's value grid and turned
    into the parameter's normalised position, where the marker glides. An
    infinite level means no signal: the marker disappears at the next frame
    and fades in again when finite levels return. The marker's layer is a
    metering layer whatever the definition says.

    Every path that needs the linked parameter (construction through reset,
    every window close, every draw) throws std::runtime_error("QVLChecked:
    value not valid") for an element without one.

    Threads: handler, addLevel, advance, reset and drawing run on the render
    thread under the host's mutex; the element takes no lock. The history is
    reserved at construction, so measurements and frames allocate nothing.
*/
class QVLLevelIndicator : public QVLSketch
{
public:
    enum Mode : std::int32_t
    {
        MaxHold = 0,
        /** The time-weighted mean within a window, the plain mean over the windows. */
        Mean = 1,
        MinHold = 2,
    };

    /** A vertical indicator takes anything but Right as Left; a horizontal one anything but Top as Bottom. */
    enum MarkerSide : std::int32_t
    {
        Right = 0,
        Left = 1,
        Bottom = 2,
        Top = 3,
    };

    /**
        An indicator for the element's display definition, reading resetLevel
        at the marker's position for it, hidden until the first advance.
        Throws std::out_of_range("map::at:  key not found") for an id without
        a definition and std::runtime_error("QVLChecked: value not valid") for
        an element without a linked parameter.
    */
    QVLLevelIndicator(int elementId, WMSketchAudioParams const& audioParams, float resetLevel);
    ~QVLLevelIndicator() override;

    /**
        The meter handler: a {level, sample count} record; the count over the
        sample rate is the time the level covers. Throws std::bad_cast for any
        other record type.
    */
    void handleMeterData(MeterData const& record);

    /** One measurement of level covering `seconds`; an infinite level only marks the signal as absent. */
    void addLevel(float level, float seconds);

    /** One frame: the marker glides and fades; the layer is redrawn. */
    void advance(float seconds) override;

    /**
        Back to the reset level: the marker jumps to it and is hidden, the
        window restarts. The closed windows stay, so the next reading still
        covers them.
    */
    void reset() override;

    /** Its sample rate is the handler's time base. */
    WMSketchAudioParams mAudioParams;
    /** The reading shown after every reset. */
    float mResetLevel = 0.0f;
    /** Set by every draw; until then opacity changes apply at once. */
    bool mDrawnOnce = false;
    /** Marker length along its pointing direction, in points. */
    float mMarkerSize = 12.0f;
    SkColor4f mMarkerColour{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    MarkerSide mSide = Left;
    /** The linked track runs vertically. */
    bool mVertical = true;
    Mode mMode = MaxHold;
    /** Full opacity is a quarter. */
    bool mSubdued = false;
    /** Clear: the marker fades out. */
    bool mEnabled = true;
    /** Closed window values, oldest first, at most 12. */
    std::vector<float> mWindowHistory;
    /** Value of the window being gathered. */
    float mWindowValue = 0.0f;
    /** Time gathered in the current window, in seconds. */
    double mWindowSeconds = 0.0;
    /** The reading in the parameter's plain units, on its value grid. */
    float mReadout = 0.0f;
    /** 0..1 position of mReadout on the parameter's scale. */
    float mTargetPosition = 0.0f;
    /** Position at which the marker is drawn. */
    float mShownPosition = 0.0f;
    /** Opacity at which the marker is drawn. */
    float mOpacity = 0.0f;
    /** 1 after a finite level, 0 after an infinite one. */
    float mSignalPresent = 1.0f;
    /** Time constant of the marker's movement, in milliseconds. */
    float mPositionTimeMs = 250.0f;

private:
    void restartWindow() noexcept;
    void closeWindow();
    float historyReading() const noexcept;
    float onValueGrid(std::uint32_t parameterIndex, float reading) const noexcept;
    void drawMarker(SkCanvas* canvas);
    void drawMarkerPasses(SkCanvas* canvas, float x, float y, float width, float height) const;
};
