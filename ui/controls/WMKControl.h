#pragma once

#include "dsp/core/QVLChecked.h"
#include "dsp/core/WMKWallClock.h"
#include "engine/handover/WMKSignals.h"
#include "plugin/WMKAudioParameter.h"
#include "plugin/state/WMKSteadyClock.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKControlLookAndFeelMethods.h"
#include "ui/toolkit/core/WMKFocusRing.h"
#include "ui/toolkit/core/WMKKeyHandler.h"
#include "ui/toolkit/text/WMKTextData.h"
#include "ui/toolkit/widgets/WMKTooltipClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace juce
{

class WMDrawingJSON;

/** The clocks and the key-state query of a control; the system's by default, injected by tests. */
struct WMKControlEnvironment
{
    /** Wall-clock milliseconds: focus time, taps from keys, key events. */
    WMKWallClock wallClock = systemWallClockMilliseconds;
    /** The type-ahead pause. */
    WMKSteadyClock steadyClock = systemSteadyClockNow;
    /** Whether a key is still down (the key handler's release detection). */
    WMKKeyHandler::KeyDownQuery keyIsDown = &juce::KeyPress::isKeyCurrentlyDown;
};


/**
    The widget bound to one of the 48 parameters: it shows the parameter's
    value, turns pointer, wheel and keyboard input into parameter changes,
    each inside a host gesture of its source (0 mouse, 1 keyboard and tap
    tempo), takes typed values, dims itself while other parameters make it
    irrelevant and stages what its painter needs for the render thread.

    Every control kind derives from it; WMKBlankControl is this base with
    nothing added. The editor builds one per parameter definition, writes the
    preference copies, the MIDI-learn flag, the host tempo and the inactive
    flags, and calls updateAnimations on every UI tick.

    Threads: message thread only. What the tick and the render side read
    (flags, the displayed value, the caret phase) is atomic; painter data
    reaches the render thread only through the painter's data mover.

    Failures: no exception leaves a JUCE override (mouse, wheel, key and
    focus); a change whose setValue or listener throws is dropped after its
    gesture has been closed.
*/
class WMKControl : public juce::WMKComponent,
                   public juce::WMKFocusRing,
                   public juce::WMKTooltipClient,
                   public juce::WMKKeyHandler,
                   public juce::WMKControlLookAndFeelMethods::Control
{
public:
    /** A rectangle in control coordinates: the kinds' handles and frames, stored and loaded whole. */
    struct Rect
    {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };

    class Painter;

    /** The look-and-feel interface that colours controls (the shared look-and-feel implements it). */
    using LookAndFeelMethods = juce::WMKControlLookAndFeelMethods;

    /** Typed entry accepted by a control. */
    enum EntryMode : std::int32_t
    {
        entryNone = 0,
        entryNumber = 1,
        entryTypeAhead = 2,
        entryNumberOrNote = 3,
        entryFraction = 4,
    };

    /** Passed by value to the constructor by each kind. */
    struct ControlOptions
    {
        std::int32_t entryMode = entryNone;
        /** Stepping past the maximum goes to the minimum, and below the minimum to the maximum. */
        bool wrap = false;
        /** A mouse gesture is open from mouse down to mouse up. */
        bool gestureHeldMouse = false;
        /** The vertical wheel direction is inverted. */
        bool invertWheel = false;
        /** Repeats of a held key are swallowed by the key handler. */
        bool swallowKeyRepeats = false;
        /** The control keeps a tap-tempo state. */
        bool tapTempo = false;
        /** A click without drag is a tap. */
        bool tapOnClick = false;
    };

    /** What the A/B signal asks for. */
    enum class ABAction : std::int32_t
    {
        abSwitch = 0,
        abCopy = 1,
    };

    /** Language index (0 to 12) and theme (1 dark, anything else default). */
    struct DisplaySettings
    {
        std::int32_t language = 12;
        std::int32_t theme = 2;
    };

    /** A drag anchor in component pixels. */
    struct DragPoint
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    /** A drag or scroll offset in pixels. */
    struct Delta
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    /** The state of tap-tempo entry. */
    struct TapState
    {
        /** Seconds. */
        double longestInterval = 5.0;
        bool hasTap = false;
        /** Seconds. */
        double smoothedInterval = 0.0;
        bool smoothed = false;
        /** Seconds. */
        double firstTap = 0.0;
        double lastTap = 0.0;
        /** 1 keyboard, 2 mouse click. */
        std::int32_t source = 0;
    };

    /** Typed text; every change that alters it calls `onChange` with the new text. */
    struct EntryText
    {
        juce::String text;
        std::function<void(juce::String)> onChange;

        /** Stores newText and calls onChange when it differs from the text held. */
        void set(juce::String const& newText);
    };

    using Environment = WMKControlEnvironment;

    /** Roles of the painter's animation records. */
    static constexpr std::size_t valueAnimation = 0;
    static constexpr std::size_t inactiveAnimation = 1;
    static constexpr std::size_t typeAheadAnimation = 2;
    static constexpr std::size_t coveredAnimation = 3;
    static constexpr std::size_t hoverAnimation = 5;
    static constexpr std::size_t tapAnimation = 6;

    /** Gap between wheel events that clears the accumulator, and the least time between two steps of kind 13. */
    static constexpr std::int64_t kWheelGapMs = 151;
    /** How long a two-digit type-ahead entry waits for its second digit. */
    static constexpr std::chrono::milliseconds kTypeAheadTimeout{250};

    /**
        The control of parameter index (0 to 47; above 47 throws
        std::out_of_range("array::at")) over parameter, which it does not own.
    */
    WMKControl(juce::WMKAudioParameter* parameter, std::uint32_t index, ControlOptions options,
               Environment environment = {});
    ~WMKControl() override;

    WMKControl(WMKControl const&) = delete;
    WMKControl& operator=(WMKControl const&) = delete;

    // ---- State (control base)

    /** Reads the parameter's enabled and link-free flags into enablement, the own inactive flag and the lockable flag. */
    void updateFromParameterState();
    /** Recomputes mInactive from the inactive flags and the related map; a change restarts animation 1. */
    void updateInactiveState();
    /** The painter's lock flag; never for "Master On/Off" nor a momentary parameter. */
    void setLocked(bool locked);
    /** The painter's covered flag; a change restarts animation 3. */
    void setCoveredByModal(bool covered);
    /** The parameter's new normalised value; true when it differs from the one shown (NaN always differs). */
    bool setDisplayedValue(float normalised);

    /** Once per UI tick: publishes dimming, ring colour and painter data; true when a repaint is due. */
    bool updateAnimations(bool force) override;

    /** Shows the control only while v is set and the parameter is not hidden. */
    void setVisible(bool v) override;

    // ---- Virtual operations, in slot order

    /** Whether key events from component are this control's: never while keys are suspended. */
    bool isEventTarget(juce::Component* component) override;
    /** Empty here. */
    virtual void updateMouseCursor();
    /** Language, theme and hover markers; moves the control by its language offset when the record has one. */
    virtual void applyDisplaySettings(DisplaySettings settings, bool hoverMarkers);
    /** Tab, Return, Escape, backspace, arrows and typed characters. */
    bool keyDown(juce::WMKKeyHandler::HeldKey& key) override;
    /** An arrow's release ends the keyboard gesture it opened. */
    bool keyUp(juce::WMKKeyHandler::HeldKey& key) override;
    /** One step up at the granularity of modifiers; the keyboard or wheel gesture is the caller's. */
    virtual void stepUp(int modifiers);
    /** One step down, mirroring stepUp. */
    virtual void stepDown(int modifiers);
    /** Whether stepping may stop at to; true here (kinds skip values). */
    virtual bool acceptsStepValue(StepGranularity mode, float from, float to);
    /** Empty here; kinds rebuild their painter data (value text) when mPainterDataDirty is set. */
    virtual void updatePainterData();
    /** Empty here; called after the displayed value changed. */
    virtual void valueChanged();
    /** Opens a keyboard gesture for a fresh press and steps by the arrow's direction. */
    virtual void beginKeyStep(juce::WMKKeyHandler::HeldKey const& key);
    /** Empty here; called with the new typed text after every change. */
    virtual void setEntryText(juce::String text);
    /** Inside the record's active (track) rectangle, right and bottom edges excluded. */
    virtual bool isInsideActiveArea(juce::Point<float> point);
    /** Sets and reports the value a drag by delta from start gives; the caller holds the gesture. */
    virtual float setValueFromDrag(StepGranularity mode, float start, Delta delta);

    // ---- juce::Component overrides (pointer and focus)

    void mouseMove(juce::MouseEvent const& e) override;
    void mouseEnter(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    void mouseWheelMove(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel) override;
    bool hitTest(int x, int y) override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusLost(juce::Component::FocusChangeType cause) override;

    // ---- Pointer input

    /** The press: true when the click was consumed and the kind must not handle it. */
    bool handleMouseDown(juce::MouseEvent const& e);
    /** True when the caller must skip this drag event (no drag, alt alone, no move, or re-anchored). */
    bool updateDragModifiers(int modifiers, bool movedSinceMouseDown, juce::Point<float> position);
    /** Alt resets, alt+shift negates a bipolar value; true when consumed. */
    bool handleModifierClick(int modifiers);
    /** A tap at timeMs (wall-clock milliseconds) from source (1 keyboard, 2 mouse click). */
    void tapTempo(std::int32_t source, std::int64_t timeMs);

    /** The granularity of modifiers under mCoarseByDefault. */
    StepGranularity granularityFor(int modifiers) const noexcept;

    // ---- Keyboard stepping and typed entry

    float nextValueUp(StepGranularity mode, float plain);
    float nextValueDown(StepGranularity mode, float plain);
    void clearEntry();
    bool deleteLastEntryCharacter();
    bool typeEntryCharacter(juce::juce_wchar character);
    bool commitEntry();

    // ---- Value text (built in WMKControlValueText.cpp)

    /** What one text block shows. */
    struct TextRequest
    {
        /** 0 value and unit, 1 value only, 2 unit only. */
        std::int32_t kind = 0;
        /** 1 when the typed text is shown. */
        std::int32_t fromTypedText = 0;
        QVLChecked<juce::String> typedText;
        QVLChecked<float> plainValue;
    };

    /** Position and size of the value text's main block. */
    struct TextBounds
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    /** Builds and publishes a fresh value text for the current state; the union of the main block's line bounds. */
    TextBounds makeValueTextData();
    /** Fills one block of the value text. */
    void layoutValueText(WMKTextData::Block& block, TextRequest const& request);

    // ---- Accessors for the kinds, the editor and the painter

    juce::WMKAudioParameter* getParameter() const noexcept { return mParameter; }
    /** The look-and-feel's view of the control. */
    int getParameterIndex() const noexcept override { return static_cast<int>(mIndex); }
    WMKParameterDefinition const& getDefinition() const noexcept { return mDefinition; }
    ControlOptions const& getOptions() const noexcept { return mOptions; }
    std::shared_ptr<Painter> const& getPainter() const noexcept { return mPainter; }
    juce::String const& getEntryText() const noexcept { return mEntryText.text; }
    TapState const* getTapState() const noexcept { return mTapState.get(); }
    bool isDragging() const noexcept { return mDragging; }
    /** The visibility last asked for; the control shows only while its parameter is not hidden too. */
    bool isRequestedVisible() const noexcept { return mRequestedVisible; }

    // ---- Signals

    /** True when the control's popup menu opens, false when it closes. */
    WMKSignals::Signal<void(bool)> mMenuSignal;
    /** A/B requests. */
    WMKSignals::Signal<void(ABAction)> mABSignal;

protected:
    std::shared_ptr<juce::WMDrawingJSON> mDrawing;
    std::shared_ptr<Painter> mPainter;

    bool mDragging = false;
    bool mDragRestarted = false;
    QVLChecked<DragPoint> mDragAnchor;
    /** Normalised value at the anchor. */
    QVLChecked<float> mDragStartValue;
    /** Modifier flags of the drag, mouse-button bits removed. */
    QVLChecked<std::int32_t> mDragModifiers;
    Delta mWheelAccumulator;
    /** Wall-clock milliseconds when focus last came from a mouse click. */
    std::int64_t mFocusTime = 0;
    std::int64_t mLastWheelTime = 0;
    std::int64_t mLastWheelStepTime = 0;
    std::int64_t mMouseDownTime = 0;

    juce::WMKAudioParameter* mParameter = nullptr;
    std::uint32_t mIndex = 0;
    ControlOptions mOptions;
    WMKParameterDefinition mDefinition;
    bool mIsSketch = false;
    bool mBipolar = false;
    bool mFractionEntry = false;

public:
    // Written by the editor.
    std::atomic<bool> mMidiLearnMode{false};

protected:
    bool mRequestedVisible = false;

public:
    /** Flag i set: parameter i makes this control inactive. Written by the editor. */
    std::array<std::atomic<bool>, 48> mInactiveFlags{};
    /** The overall inactive state; read by the editor. */
    std::atomic<bool> mInactive{false};
    /** Painter data changed; consumed by updateAnimations. */
    std::atomic<bool> mNeedsRepaint{false};
    /** The "DoubleClickKeyEntry" preference: 1 starts keyboard entry on double click. */
    std::int32_t mKeyFocusMode = 0;
    /** "Scrolling" is on and the kind is 0, 6 or 13. */
    std::atomic<bool> mWheelEnabled{false};
    std::atomic<bool> mTooltipsEnabled{false};
    /** 1 when plain changes are coarse and shift gives standard. */
    std::int32_t mCoarseByDefault = 0;
    /** Blink phase of the typed-entry caret, 0 to 1. */
    std::atomic<float> mCaretPhase{0.0f};
    /** The normalised value the control displays. */
    std::atomic<float> mValue{0.0f};
    /** The parameter's link-free flag as last seen. */
    std::atomic<bool> mLinkFree{false};
    /** The kind must rebuild its painter data (value text). */
    std::atomic<bool> mPainterDataDirty{false};
    /** Host tempo in beats per minute, set by the editor's tick. */
    QVLChecked<double> mHostTempo;

protected:
    EntryText mEntryText;

public:
    /** Parameters that can make this control inactive, each with whether its own control is active. Written by the editor. */
    std::map<std::uint32_t, std::atomic<bool>> mRelatedActive;

protected:
    bool mTypeAheadPending = false;
    std::chrono::steady_clock::time_point mTypeAheadTime{};
    /** Keys are ignored (while the control's popup menu is open). */
    bool mKeysSuspended = false;
    std::unique_ptr<TapState> mTapState;

    /** Marks the scaffold dirty so the painter runs again. */
    void markPainterDirty();
    /** Runs action, dropping whatever it throws (the JUCE overrides' guard). */
    static void runGuarded(std::function<void()> const& action) noexcept;
    /** Sets plain (quantised finely) as the parameter's value and notifies the host. */
    void setPlainValueAndNotify(float plain);
    /** Sets normalised on the parameter and notifies the host with the same value. */
    void setNormalisedValueAndNotify(float normalised);
    /** Runs change inside a gesture of source; the gesture ends also when change throws (the exception goes on). */
    void changeInGesture(std::int32_t source, std::function<void()> const& change);
    /** Ends one keyboard gesture when one is open. */
    void endKeyboardGestureIfOpen();
    /** Sets the descriptor's default value and notifies the host. */
    void resetToDefault();
    /** Gives keyboard focus back to the enclosing editor (or away). */
    void returnFocusToEditor();
    /**
        Makes a kind's painter the control's (built in WMKControlKinds.cpp):
        its tap blink lasts 90 ms and, for a record without value animation,
        animation 0 is off.
    */
    void installKindPainter(std::shared_ptr<Painter> painter);
    /** The tap fields of a kind's options: tap tempo and swallowed repeats with a `tapFactor`, taps on click off kind 0. */
    static void setTapOptions(ControlOptions& options, WMKParameterDefinition const& definition) noexcept;

    Environment mEnvironment;

private:
    /**
        Edits the painter's staged data and publishes it (also when edit
        changed nothing); the staged value text stays. Defined and used in
        WMKControl.cpp; kinds write through the painter's data mover.
    */
    template <typename Edit>
    void editPainterData(Edit&& edit);
    void updateFocusRingColour(std::int32_t theme);
    bool dispatchKeyDown(juce::WMKKeyHandler::HeldKey& key);
    void handleWheel(juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel);
    void stepWheel(float d, float threshold, StepGranularity mode, int modifiers, std::int64_t eventTime);
    void setHovered(bool hovered);
    /** The value a committed text stands for; unset when it has none. */
    QVLChecked<float> typedValue(juce::String const& text) const;
    void stepBy(int modifiers, bool up);
    float nextValue(StepGranularity mode, float plain, bool up);
    void commitTypeAhead();
    void commitTypedValue(float plain);
    bool typeAheadNeedsTwoDigits() const;
    bool matchesEntryPattern(juce::String const& candidate) const;
};

} // namespace juce
