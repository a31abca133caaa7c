#pragma once

#include "engine/handover/MeterMessaging.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "ui/controls/WMKControl.h"
#include "ui/sketch/QVLSketch.h"
#include "ui/sketch/WMKSketchAbstract.h"
#include "ui/toolkit/core/WMKFocusRing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace juce
{
class WMKAudioParameter;
} // namespace juce

/**
    The editor's host of the visual panel: a component over the whole editor
    that owns the current panel, rebuilds it when the processor describes its
    audio anew, carries the editor's user-interface state to it, runs its
    frame and compositing steps, and turns the mouse, keys, focus changes and
    dropped files into the panel's input and the parameter changes it reports.

    The panel may be absent: before the first valid audio description, after
    an invalid one, and after a step of the panel threw. Without a panel the
    host draws nothing and an unhandled mouse event goes on to the parent.

    Threads. Message thread: construction, destruction, the mouse, key and
    focus handlers, filesDropped, setElementParameterState, the state setters
    and the parameter pairs. Render thread: updateSketch, renderFrame,
    renderToTarget, composite, releaseGLResources, initializeSketch (also
    from the processor's reset item, which the render thread runs), and
    setHostPosition (the processor's host-position item). mMutex (recursive)
    guards the panel's existence and every call into it, the meter transport,
    the audio description, the element states and the host position; the
    editor holds it when it reaches into the panel itself. Without the mutex
    cross only: the state slots (value stored, then the changed flag raised
    with release; the frame takes the flag by exchange, then reads the value),
    the parameter pairs (one 8-byte atomic each, with mParametersChanged),
    mCheckScale, mMidiLearn and mHasFocus. The focus ring has two writers: the
    frame's composite and focusLost, both under mMutex.

    Failures never leave the component: a render-thread step that throws
    drops the panel as an invalid description does (transport closed) and
    forgets the transport and description, so that the next updateSketch
    builds a new panel; a message-thread handler that throws answers false
    and leaves no gesture open at the next mouse up.
*/
class WMKSketchPublic : public juce::Component, public juce::WMKFocusRing
{
public:
    struct HostPosition
    {
        double ppqPosition = 0.0;
        double tempoBpm = 120.0;
    };

    /** A value and whether it changed since the render side last took it. */
    template <typename T>
    struct StatePair
    {
        /** Stores the value, then raises the changed flag (release). */
        void set(T newValue) noexcept
        {
            value.store(newValue, std::memory_order_relaxed);
            changed.store(true, std::memory_order_release);
        }

        /** Takes the changed flag (acquire): true with the value in `taken` when it was raised. */
        bool take(T& taken) noexcept
        {
            if (!changed.exchange(false, std::memory_order_acq_rel))
                return false;
            taken = value.load(std::memory_order_relaxed);
            return true;
        }

        std::atomic<T> value{};
        std::atomic<bool> changed{ false };
    };

    /** One parameter's displayed value and the value before it; exchanged as one 8-byte atomic. */
    using ParameterPair = WMKSketchAbstract::ParameterPair;

    /**
        Builds a panel (render thread): the panel's size and GPU flag, the
        audio description and the meter transport, null when there is none.
        The panel registers its meter consumers on the transport; the host
        opens it afterwards.
    */
    using PanelFactory = std::function<std::unique_ptr<WMKSketchAbstract>(
        QVLSketch::VisualParams const&, WMSketchAudioParams const&, MeterMessaging*)>;

    /**
        The key listener of the editor's sketch controls: a key typed on one
        goes to the panel's elements that drive that control, in order, until
        one takes it (message thread; under the host's mutex).
    */
    class KeyForwarder : public juce::KeyListener
    {
    public:
        explicit KeyForwarder(WMKSketchPublic& host) : mHost(host) {}
        bool keyPressed(juce::KeyPress const& key, juce::Component* origin) override;
        bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;

    private:
        /** Asks the elements that drive origin, in order, until one answers true; false without a panel. */
        template <typename Ask>
        bool askDrivers(juce::Component* origin, Ask&& ask);

        WMKSketchPublic& mHost;
    };

    /** The number of parameters with a value pair. */
    static constexpr std::size_t kParameterCount = 48;
    /** The panel's size in points. */
    static constexpr std::int32_t kPanelWidth = 826;
    static constexpr std::int32_t kPanelHeight = 410;
    /** How far the focus ring stands outside the focused element's ring rectangle. */
    static constexpr float kFocusRingOutset = 2.5f;
    /** Gesture sources of the processor's parameters: the mouse, and dropped files. */
    static constexpr std::int32_t kMouseSource = 0;
    static constexpr std::int32_t kFileSource = 2;

    /**
        Message thread. gpuAccelerated: the GPUAcceleration preference the
        editor was built with, handed to every panel. makePanel builds the
        panels. Wants the keyboard focus; a click takes it (until
        DoubleClickKeyEntry 1 arrives).
    */
    WMKSketchPublic(juce::AudioProcessor& processor, bool gpuAccelerated, PanelFactory makePanel);
    /** Ends the mouse gestures still open, stops listening to the sketch controls, drops the panel. */
    ~WMKSketchPublic() override;

    // User-interface state, message thread: each stores its value and raises its changed flag.
    void setLanguage(std::int32_t language) noexcept { mLanguage.set(language); }
    /** 1 dark. */
    void setTheme(std::int32_t theme) noexcept { mTheme.set(theme); }
    void setMetering(bool metering) noexcept { mMetering.set(metering); }
    /** Also sets the click rule: a click takes the keyboard focus only when the mode is not 1. */
    void setDoubleClickKeyEntry(std::int32_t mode);
    /** 1 coarse; read by the mouse handling, not by the frame. */
    void setGranularity(std::int32_t granularity) noexcept { mGranularity.set(granularity); }
    void setAdvancedPaneOpen(bool open) noexcept { mAdvancedPane.set(open); }
    /** The parameter index of the focused control; -1 none. */
    void setHighlightedElement(std::int32_t element) noexcept { mHighlightedElement.set(element); }

    /**
        Exchanges a parameter's pair for pair and raises mParametersChanged
        when the old pair differs in either member; returns whether it did.
        An index at or past kParameterCount does nothing and returns false.
    */
    bool exchangeParameterPair(std::size_t index, ParameterPair pair) noexcept;
    /** The pair of a parameter; the empty pair past the last. */
    ParameterPair parameterPair(std::size_t index) const noexcept;

    /** Message thread, while the editor builds its controls: the control of a parameter, replacing one there. */
    void setControl(unsigned parameterIndex, std::shared_ptr<juce::WMKControl> control);
    /** The control of a parameter, or null. */
    std::shared_ptr<juce::WMKControl> control(unsigned parameterIndex) const;

    /**
        Message thread: whether the parameter's value makes the element
        inactive. A changed value has the next frame dim or undim every
        element with that id (dimmed while any of its flags is set).
    */
    void setElementParameterState(unsigned elementId, unsigned parameterIndex, bool inactive);
    /** The stored flag; false when none was stored. */
    bool elementParameterState(unsigned elementId, unsigned parameterIndex) const;

    /**
        Render thread, at the start of a frame: rebuilds the panel when the
        transport (an expired one counts as none) or the description differs
        from the current ones. The old transport and the new one are closed
        first. A valid description (block size, sample rate and both channel
        counts non-zero) builds a new panel, opens the transport after the
        panel registered its consumers and applies all state; an invalid one
        drops the panel and leaves the transport closed.
    */
    void updateSketch(std::weak_ptr<MeterMessaging> meterMessaging, WMSketchAudioParams audioDescription);
    /** A panel can be built for it: block size, sample rate (above 0) and both channel counts non-zero. */
    static bool isValidDescription(WMSketchAudioParams const& description) noexcept;
    /** The current meter transport, or null (also when it expired). */
    std::shared_ptr<MeterMessaging> meterMessaging() const;
    /** The description of the current panel (the initial one, every number 0, layouts -1, at first). */
    WMSketchAudioParams audioDescription() const;

    /**
        Applies all state to the panel, whatever changed: after a rebuild and
        when the processor is reset. Nothing without a panel.
    */
    void initializeSketch();

    /** Stores the pair when either value differs; the next frame hands it to the panel. */
    void setHostPosition(double ppqPosition, double tempoBpm);
    HostPosition hostPosition() const;

    /**
        Render thread, once per frame after the meter drain: the changed state
        slots, the host position, the element states, the parameter intake,
        then the panel's frame step with mCheckScale (taken). drawingScale is
        the editor's render scale times its window scale.
    */
    void renderFrame(juce::OpenGLContext* context, float drawingScale);
    /** Render thread: the pane pass, the page strip's elements into the advanced pane's target. */
    void renderToTarget(juce::OpenGLContext* context, juce::WMKOpenGLContext::MultisampleTarget const& target,
                        int minDrawOrder, int maxDrawOrder);
    /**
        Render thread, with the window's framebuffer bound: the other elements
        into it, the fade's step, and while the component has keyboard focus
        the focused element's ring published as this component's focus ring.
    */
    void composite(juce::OpenGLContext* context);
    /**
        Render thread, the editor's context closing (still current): the panel
        frees its GL objects; the transport is closed and forgotten with the
        description, so that the next updateSketch rebuilds the panel.
    */
    void releaseGLResources();

    /** Message thread: the panel's changes for the dropped files, each written inside a file gesture. */
    void filesDropped(juce::StringArray const& files, int x, int y);
    /** Whether the panel takes these files; false without a panel. */
    bool isInterestedInFileDrag(juce::StringArray const& files);

    /** The panel's key handler, with this component as the originating component; false without a panel. */
    bool keyPressed(juce::KeyPress const& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    /** Hides the ring, releases the keys the panel holds (their key-ups first) and clears the panel's focus. */
    void focusLost(juce::Component::FocusChangeType cause) override;

    /** Each hands the event to handleMouse; an unhandled one goes to the parent's handler of the same kind. */
    void mouseMove(juce::MouseEvent const& e) override;
    void mouseEnter(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;

    /**
        Message thread: routes the event (this component's coordinates, which
        are the panel's) to the panel, shows the element's cursor, moves the
        keyboard focus on a press, and writes the changes the elements report
        inside mouse gestures, quantised by the granularity rule; in MIDI-learn
        mode nothing is written. Every mouse up ends the mouse gestures this
        component began. False when nothing handled the event.
    */
    bool handleMouse(QVLSketch::MouseKind kind, juce::MouseEvent const& event);

    /**
        The step grid of a change: 0 fine, 1 standard, 2 coarse. Without
        quantise 0; the mouse-button bits do not count; Ctrl (the command key
        on Linux) alone fine; shift alone standard at Granularity 1, else
        coarse; anything else coarse at Granularity 1, else standard.
    */
    static int granularityMode(QVLSketch::ParameterChange const& change, std::int32_t granularity) noexcept;

    /**
        Any thread: the next frame has work here: a state slot, parameter pair
        or element state changed, a scale check is due, input reached the
        panel since its last frame step, the panel's last frame left it
        unsettled (WMKSketchAbstract::wantsNextFrame), or there is no
        panel yet to draw. The editor skips frames while this and everything
        else it watches is quiet.
    */
    bool wantsFrame() const noexcept;
    /** Any thread: something reached the panel outside its frame (input, a reset); the next frame steps it. */
    void notePanelTouched() noexcept { mTouched.store(true, std::memory_order_release); }

    /** The panel, or null; call into it only while holding mMutex. */
    WMKSketchAbstract* panel() const noexcept { return mSketch.get(); }

    /** The GPUAcceleration value the editor was built with. */
    bool gpuAccelerated() const noexcept { return mGpuAccelerated; }
    /** The processor the panel belongs to. */
    juce::AudioProcessor& processor() const noexcept { return mProcessor; }

    mutable std::recursive_mutex mMutex;

    StatePair<std::int32_t> mLanguage;
    StatePair<std::int32_t> mTheme;
    StatePair<bool> mMetering;
    StatePair<std::int32_t> mDoubleClickKeyEntry;
    StatePair<std::int32_t> mGranularity;
    StatePair<bool> mAdvancedPane;
    StatePair<std::int32_t> mHighlightedElement;
    /** Raised when a parameter's pair changed; the frame takes it. */
    std::atomic<bool> mParametersChanged{ false };
    /** Written on every switch of the editor's MIDI-learn mode. */
    std::atomic<bool> mMidiLearn{ false };
    /** The next frame checks the drawing scale; raised by a rebuild and by the editor after a layout change. */
    std::atomic<bool> mCheckScale{ false };

    /** The editor's sketch controls, handed to every new panel. */
    std::vector<std::shared_ptr<juce::WMKComponent>> mSketchControls;
    /** Given to the sketch controls as their key listener. */
    KeyForwarder mKeyForwarder{ *this };

private:
    /** The parameter of an index, null when the processor has none of that type; "array::at" past 47. */
    juce::WMKAudioParameter* parameterAt(std::int32_t index) const;
    /** Throws std::out_of_range("array::at") when any change or gesture names an index past 47. */
    void checkIndices() const;
    /** Opens the mouse gesture of a parameter unless this component already holds it. */
    void beginMouseGesture(std::int32_t index);
    /** Ends every mouse gesture this component began. */
    void endMouseGestures();
    bool routeMouse(QVLSketch::MouseKind kind, juce::MouseEvent const& event);
    void writeMouseChanges();
    void showElementCursor();
    void moveFocusForPress(juce::MouseEvent const& event);
    void writeDroppedChanges();
    /** The mouse overrides: handleMouse, and the parent's handler when it answers false. */
    void mouseEvent(QVLSketch::MouseKind kind, juce::MouseEvent const& event);
    void passToParent(QVLSketch::MouseKind kind, juce::MouseEvent const& event);

    /** Closes the transport: every id disabled, every consumer removed, posts refused. */
    static void closeTransport(MeterMessaging* transport) noexcept;
    /** Rebuild steps 4 to 7 with the mutex held. */
    void rebuild(std::shared_ptr<MeterMessaging> const& transport, WMSketchAudioParams const& audioDescription);
    /** Releases the panel's GL objects and destroys it; mutex held. */
    void dropPanel();
    /**
        Runs a render-thread step; when it throws, the panel is dropped, the
        transport closed, and both it and the description forgotten.
    */
    template <typename Step>
    void runRenderStep(Step&& step) noexcept;
    /** Forgets the transport and the description: the next updateSketch rebuilds. */
    void forgetTransportAndDescription() noexcept;

    // The frame's application of state to the panel (mutex held, panel present).
    void applyAdvancedPane(bool open);
    void applyLanguage(std::int32_t language);
    void applyTheme(std::int32_t theme);
    void applyHighlightedControl(std::int32_t index);
    void applyMetering(bool on);
    void applyDoubleClickKeyEntry(std::int32_t mode);
    void applyElementStates();

    juce::AudioProcessor& mProcessor;
    bool const mGpuAccelerated;
    PanelFactory const mMakePanel;
    /** The processor's parameters by index; null where the processor has none of this type. */
    std::array<juce::WMKAudioParameter*, kParameterCount> mParameters{};
    /** The parameters whose mouse gesture this component began; message thread. */
    std::array<bool, kParameterCount> mMouseGestureOpen{};
    // One 8-byte word, so that the render thread never sees half of an exchange.
    static_assert(std::atomic<ParameterPair>::is_always_lock_free);
    std::array<std::atomic<ParameterPair>, kParameterCount> mParameterPairs{};
    std::map<unsigned, std::shared_ptr<juce::WMKControl>> mControls;
    /** Element id -> (parameter index -> inactive); under mMutex. */
    std::map<unsigned, std::map<unsigned, bool>> mElementStates;
    /** A stored flag changed since the frame last applied them; written under mMutex, read by wantsFrame. */
    std::atomic<bool> mElementStatesChanged{false};
    /** Input or a reset reached the panel since the start of its last frame step. */
    std::atomic<bool> mTouched{false};
    /** The last frame left the panel unsettled, or there is none: written by the render thread. */
    std::atomic<bool> mUnsettled{true};
    /** Kept weakly: a retired engine's transport is never kept alive here. Under mMutex. */
    std::weak_ptr<MeterMessaging> mMeterMessaging;
    WMSketchAudioParams mAudioParams;
    std::unique_ptr<WMKSketchAbstract> mSketch;
    HostPosition mHostPosition;
    bool mHostPositionChanged = true;
    /** What the panel reported during one mouse event or file drop; message thread. */
    std::vector<QVLSketch::ParameterChange> mChanges;
    std::vector<WMKSketchAbstract::GestureRequest> mGestures;
    /** The component's own cursor while an element's is shown. */
    juce::MouseCursor mSavedCursor;
    bool mCursorOverridden = false;
    std::atomic<bool> mHasFocus{ false };
};
