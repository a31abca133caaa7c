#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/core/WMKKeyHandler.h"
#include "ui/toolkit/render/WMKOpenGLContext.h"
#include "ui/toolkit/render/WMKRenderContext.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace juce
{
class WMKComponent;
class WMKControl;
} // namespace juce

/**
    The product's visual panel: the base of every panel, which owns the
    panel's elements in drawing order and does what is common to all of them.

    Render thread, once per display frame, in this order:
    - updateParameters takes in the 48 parameter values, keeps per-frame change
      flags and smooths the values (the fade);
    - renderFrame steps the panel: the derived panel's update, which elements
      are shown (advanced pane, page strip offset, elements hidden for good),
      a raster backing per shown element at the display scale, advance, then
      postUpdate; animation moves by 1/60 s per frame whatever the interval;
    - renderToTarget renders the shown elements whose layers changed (within
      a per-element time budget) and composites their backings: the page
      strip's elements into the advanced pane's target, the others into
      framebuffer 0 (composite);
    - stepParameterFade moves the fade one frame on and ends the frame.

    Message thread: handleMouseEvent routes the mouse to the element under it
    (enter and exit synthesised, a press staying with its element) and
    collects the parameter changes the elements report with the gestures to
    open and close; the key handler moves keyboard focus among the elements
    and out of the panel (Tab, shift-Tab, grave accent, Escape) and steps the
    parameters of the focused element with the arrow keys.

    Every call, from either thread, is made with the host component's
    recursive mutex held, so elements never see both threads at once. The
    values marked atomic are also written without it (pane state, focus
    rule, fade state). The 48 parameter pairs are written by the editor on
    the message thread without the mutex: they are loaded atomically and
    rewritten by compare-and-exchange.

    Failures: a missing display definition throws
    std::out_of_range("map::at:  key not found") out of renderFrame,
    handleMouseEvent and focusedElementRing; raster memory that cannot be had
    throws std::bad_alloc out of renderFrame; whatever the derived panel's
    update throws leaves renderFrame. The host component catches them. An
    element whose render throws is hidden for good (mHiddenElementIds).

    Drawing is raster only: mUseGPU keeps the GPUAcceleration preference and
    chooses nothing.
*/
class WMKSketchAbstract : public WMKSignals::Trackable, public juce::WMKKeyHandler
{
public:
    /** The number of parameters the panel takes in. */
    static constexpr int kParameterCount = 48;
    /** A frame's animation step in seconds. */
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    /** Render-time budget of one element, a quarter of a 60 Hz frame, in milliseconds. */
    static constexpr float kRenderCostLimitMs = 4.1666665f;
    /** The advanced pane's x and width in panel points (the page strip shows inside it). */
    static constexpr float kPaneX = 466.0f;
    static constexpr float kPaneWidth = 360.0f;
    /** Slide kind of the elements that move with the advanced pane's page strip. */
    static constexpr int kPageStripSlideKind = 4;

    /** Plain views of one parameter's value and its flags for this frame (render thread, after the intake). */
    struct ParameterView
    {
        float const* value = nullptr;
        bool const* changed = nullptr;
        bool const* increased = nullptr;
        bool const* decreased = nullptr;
    };

    /**
        One parameter's current normalised value and the normalised value it
        had before its latest change, exchanged as one 8-byte atomic word.
    */
    struct ParameterPair
    {
        float value = 0.0f;
        float previous = 0.0f;
    };

    /**
        The smoothing of the parameter values. With the time t in ms and the
        frame rate r, increment = 1 / (r x t x 0.001) (computed in double and
        rounded once, so that 1/increment steps of it sum to 1.0 exactly) and
        coefficient = baseRatio ^ increment: over the fade time the remaining
        distance to the target shrinks to baseRatio (e^-5, 0.67 %).
    */
    struct ParameterFade
    {
        ParameterFade();
        /** Stores the fade time; recomputes increment and coefficient when it differs from the old one. */
        void setTime(float milliseconds);

        std::atomic<bool> active{ false };
        /** Progress 0..1 of the running fade. */
        std::atomic<float> ramp{ 1.0f };
        std::atomic<float> time{ 100.0f };
        /** Ramp step per frame (0.16666667 for 100 ms). */
        std::atomic<float> increment{ 0.0f };
        std::atomic<float> baseRatio{ 0.0f };
        float frameRate = 60.0f;
        /** Share of the old smoothed value kept per frame (0.4345982 for 100 ms). */
        std::atomic<float> coefficient{ 0.0f };
        /** The next intake emits parametersSettled. */
        std::atomic<bool> settledPending{ false };
    };

    /** A mouse gesture to open (begin 1) or close (begin 0) on a parameter. */
    struct GestureRequest
    {
        std::int32_t parameterIndex = 0;
        std::uint32_t begin = 0;
    };

    /** The steady clock of the full refresh and the render-cost measure; injectable for tests. */
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    /** Parameter index to the editor's control for it, or null. */
    using ControlLookup = std::function<juce::WMKControl*(unsigned)>;

    /** Render thread (or a test's). Only derived panels construct it. */
    explicit WMKSketchAbstract(QVLSketch::VisualParams const& visualParams);
    ~WMKSketchAbstract() override;

    WMKSketchAbstract(WMKSketchAbstract const&) = delete;
    WMKSketchAbstract& operator=(WMKSketchAbstract const&) = delete;

    // ---- hooks of derived panels --------------------------------------------------------------

    /** The editor's sketch controls, right after the panel was built; nothing here. */
    virtual void addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> controls);
    /** The derived panel's frame step, with 1/60 s, before the elements are sorted into shown and hidden. */
    virtual void update(float seconds);
    /** With 1/60 s at the end of the frame, after every shown element was advanced. */
    virtual void postUpdate(float seconds);
    /** The host's transport position and tempo, passed on when they changed; calls setHostTempo here. */
    virtual void setHostPosition(double ppqPosition, double tempoBpm);
    /** Tempo hook for panels that follow the host's tempo. */
    virtual void setHostTempo(double tempoBpm);
    /** Message thread: whether the panel takes these files; false here. */
    virtual bool isInterestedInFileDrag(juce::StringArray const& files);
    /** Message thread: files dropped at (x, y); the panel appends the parameter changes they make. Nothing here. */
    virtual void filesDropped(juce::StringArray const& files, int x, int y,
                              std::vector<QVLSketch::ParameterChange>& changes);
    /** Resets every element in order, then asks for a full refresh. */
    virtual void reset();
    /** After every element was told of a dark-mode change; nothing here. */
    virtual void colourSchemeChanged();
    /** After mAdvancedPaneOpen changed; nothing here. */
    virtual void advancedPaneChanged();

    // ---- elements -------------------------------------------------------------------------------

    /** Appends an element and keeps the list stably sorted by mDrawOrder. */
    void addElement(std::shared_ptr<QVLSketch> element);

    // ---- render thread --------------------------------------------------------------------------

    /**
        The parameter intake of a frame, before renderFrame: pairs are the 48
        atomic pairs the editor writes; changed says that one of them was
        written since the last intake. The first intake copies every value
        without smoothing; a later one with changed set restarts the fade.
    */
    void updateParameters(bool changed, std::atomic<ParameterPair>* pairs);

    /**
        The frame step. Nothing happens for a null context or one that is not
        active. drawingScale is the editor's render scale times its window
        scale; checkScale says that the scale may have changed (the first
        frame of a panel, a layout change): the backings are then made anew
        when it differs from mLastDisplayScale.
    */
    virtual void renderFrame(juce::OpenGLContext* context, float drawingScale, bool checkScale);

    /** renderFrame's work, with a GL context current and the check for it done (tests call it directly). */
    void frameStep(float drawingScale, bool checkScale);

    /**
        Renders the shown elements whose mDrawOrder lies in [minDrawOrder,
        maxDrawOrder] and whose layers changed, and composites their backings
        with premultiplied blending. With a target, only the page strip's
        elements (slide kind 4), into the target's framebuffer; without one,
        all the others, into framebuffer 0 at the current viewport. The
        framebuffer binding is given back. An element whose render throws is
        hidden for good. The context is not used.
    */
    virtual void renderToTarget(juce::OpenGLContext* context, juce::WMKOpenGLContext::MultisampleTarget const* target,
                                int minDrawOrder, int maxDrawOrder);

    /** The pass into framebuffer 0: renderToTarget without a target over every draw order. */
    virtual void composite(juce::OpenGLContext* context);

    /**
        Once per frame after the last compositing pass: moves the fade one
        frame on (a finished fade ends and the next intake emits
        parametersSettled) and lowers the full-refresh request the frame's
        renders have served.
    */
    void stepParameterFade();

    /**
        After the frame's last pass: whether the next frame would show
        something new: an element changed in this frame's step (it may go on
        by itself, as a falling meter does), the fade runs, or an element
        still waits to be drawn (its render was put off).
    */
    bool wantsNextFrame() const;

    /** The editor's GL context is closing (still current): every element's surfaces and the render context go. */
    virtual void releaseGLResources();

    /** The next frame's renders redraw everything (force). */
    void requestFullRefresh();

    /** Replaces the steady clock (tests). */
    void setClock(SteadyClock clock) { mClock = std::move(clock); }

    // ---- message thread -------------------------------------------------------------------------

    /**
        Routes one mouse event, in panel coordinates, to the topmost element
        under its mouse-down position. The elements append their parameter
        changes to changes; gestures gets {index, 1} for each parameter whose
        first change in the press this is, and on mouse up {index, 0} for
        every gesture still open. The caller writes both and empties them.
        Returns false without a target; for a down, the element's answer.
    */
    bool handleMouseEvent(QVLSketch::MouseKind kind, juce::MouseEvent const& event,
                          std::vector<QVLSketch::ParameterChange>& changes, std::vector<GestureRequest>& gestures);

    /** The focused element's focus ring in panel coordinates; an empty ring when no element has focus. */
    QVLSketch::FocusRing focusedElementRing() const;

    /** True while an element holds keyboard focus, whatever the component. */
    bool isEventTarget(juce::Component* component) override;
    /** Tab, shift-Tab, grave accent, Escape and the arrow keys of the focused element. */
    bool keyDown(juce::WMKKeyHandler::HeldKey& event) override;
    /** The release of an arrow key ends the keyboard steps it began. */
    bool keyUp(juce::WMKKeyHandler::HeldKey& event) override;

    // ---- data -----------------------------------------------------------------------------------

    QVLSketch::VisualParams const mVisualParams;
    /** Entry i: parameter i's plain current value and flags. */
    std::vector<ParameterView> elementParameters;
    /** Entry i: parameter i's plain smoothed value and flags. */
    std::vector<ParameterView> smoothedElementParameters;
    /** The GPUAcceleration preference; drawing is raster either way. */
    bool const mUseGPU;
    /** All elements, in drawing order (the first is drawn first, at the bottom). */
    std::vector<std::shared_ptr<QVLSketch>> mElements;
    /** The elements shown in this frame, in drawing order; rebuilt every frame. */
    std::vector<std::shared_ptr<QVLSketch>> mVisibleElements;
    /** Ids of elements whose render failed: never shown again. */
    std::set<int> mHiddenElementIds;
    /** Quad renderer and target stack; made by the first frame that checks the scale. */
    std::unique_ptr<juce::WMKRenderContext> mRenderContext;
    /** The next intake copies all values without smoothing. */
    bool mFirstParameterUpdate = true;
    /** The advanced pane is open (written by the host component). */
    std::atomic<bool> mAdvancedPaneOpen{ false };
    /** Offset in panel points of the advanced pane's page strip: 0 the first page, -364 the second (written by the editor every frame). */
    std::atomic<float> mSlideOffset{ 0.0f };
    /** Index in mElements of the element that last received the mouse, while mHasActiveElement. */
    std::int32_t mActiveElement = 0;
    /** The last QVLSketch::MouseKind sent to it. */
    std::int32_t mActiveMouseKind = 0;
    bool mHasActiveElement = false;
    /** Parameter index of the control the editor highlights; -1 none (written by the host component). */
    std::int32_t mHighlightedControl = -1;
    /** Index in mElements of the element holding keyboard focus; -1 none. */
    std::atomic<std::int32_t> mFocusedElement{ -1 };
    /** Only a double click gives an element keyboard focus (written by the host component). */
    std::atomic<bool> mDoubleClickFocus{ false };
    /** Arrow key code to the parameter indices whose controls the key is stepping. */
    std::map<int, std::vector<int>> mHeldKeys;
    /** Installed by the host component. */
    ControlLookup mControlLookup;
    /** Parameter indices whose mouse gesture is open. */
    std::vector<int> mOpenGestures;

    /** Normalised current and smoothed value per parameter index. */
    float mTarget[kParameterCount] = {};
    float mSmoothed[kParameterCount] = {};
    /** The same in plain (display) units. */
    float mPlainTarget[kParameterCount] = {};
    float mPlainSmoothed[kParameterCount] = {};
    /** The value changed in this frame. */
    bool mChanged[kParameterCount] = {};
    bool mSmoothedChanged[kParameterCount] = {};
    /** The current value rose in this frame (the smoothed copy holds the same flag). */
    bool mIncreased[kParameterCount] = {};
    bool mSmoothedIncreased[kParameterCount] = {};
    /** The current value fell in this frame. */
    bool mDecreased[kParameterCount] = {};
    bool mSmoothedDecreased[kParameterCount] = {};

    /** Emitted by the first intake after a fade has finished (render thread). */
    WMKSignals::Signal<void()> parametersSettled;
    ParameterFade mFade;

    /** The drawing scale of the current backings; 0 makes the next frame that checks the scale make them anew. */
    std::atomic<float> mLastDisplayScale{ 0.0f };
    /** Time of the last full-refresh request. */
    std::chrono::steady_clock::time_point mLastRefresh{};
    /** A full refresh was requested for this frame: the force argument of every element's render. */
    bool mFullRefresh = true;
    /** The last frame step left an element with something new to show or still moving. */
    bool mStepChanged = true;

protected:
    /** Whether element e is shown in this frame: pane state, page strip offset, hidden for good. */
    bool isShown(QVLSketch const& element) const;
    /** The horizontal shift of element e's rectangle: the strip offset for a page-strip element, else 0. */
    float paneShift(QVLSketch const& element) const;

private:
    void buildBacking(QVLSketch& element);
    void renderElement(SkiaCanvasWithBackingTexture& backing, QVLSketch& element, bool force);
    bool sendMouseToElement(int index, QVLSketch::MouseKind kind, juce::MouseEvent const& event,
                            std::vector<QVLSketch::ParameterChange>& changes);
    bool moveFocusOut(QVLSketch& element, bool forward);
    bool nudgeWithArrowKey(QVLSketch& element, juce::WMKKeyHandler::HeldKey const& event);

    SteadyClock mClock;
};
