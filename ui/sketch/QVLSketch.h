#pragma once

#include "dsp/core/QVLChecked.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkSamplingOptions.h"
#include "platform/canvas/SkSurface.h"
#include "ui/sketch/SkiaCanvasWithBackingTexture.h"
#include "vector/QVLArray.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct WMKDisplayDefinition;

namespace juce
{
class WMKComponent;
class WMKSketchControl;
} // namespace juce

/**
    Base of the visual panel's animated elements: meters, response curves,
    grid, band handles, title, trim lines.

    An element is bound by its element id to one display definition, which
    gives its rectangle in the panel, its parameters and its focus parameter.
    It draws into cached layers: each layer is an offscreen surface holding
    what one draw function drew, redrawn only when what it shows changed, and
    render composites the layers in index order onto the canvas the host
    hands it.

    Threads: elements are driven only by their host, which serialises every
    call (render-thread frames and message-thread input) under its mutex; the
    element takes no lock. The fields below are public because the host
    maintains several of them (visibility, language, scheme, metering,
    key-entry mode, dimming, render cost) and derived elements use their own
    layers directly.
*/
class QVLSketch
{
public:
    /** Draws something onto a canvas with an optional paint and the given sampling. */
    using CanvasDrawFunction = std::function<void(SkCanvas*, SkPaint*, SkSamplingOptions)>;

    /**
        One cached layer: an offscreen surface of the full backing size and
        the code that draws it. The default composite and surface-drawing
        functions hold the layer's own address, so a layer never moves (the
        element keeps its layers in a deque that only grows or shrinks at its
        end) and is neither copied nor moved.
    */
    struct SkiaDrawLayer
    {
        enum class State : std::int32_t
        {
            clean = 0,
            dirty = 1,
            fullRedraw = 2,
        };

        SkiaDrawLayer();
        SkiaDrawLayer(SkiaDrawLayer const&) = delete;
        SkiaDrawLayer& operator=(SkiaDrawLayer const&) = delete;
        /** Drops the surface before the pixel memory it draws into. */
        ~SkiaDrawLayer();

        /**
            Makes the surface when there is none: a raster surface of the
            target's base-layer size over new pixel memory at the current
            kernel set's alignment, with the target's current matrix and
            cleared to transparent. No surface for a zero size. Throws
            std::bad_alloc when the memory cannot be had.
        */
        void ensureSurface(SkCanvas* target);

        sk_sp<SkSurface> mSurface;
        /** Pixel store of the raster surface. */
        QVLArray<char> mPixels;
        /** The element's drawing code for this layer. */
        std::function<void(SkCanvas*)> mDraw;
        State mState = State::clean;
        /** Set and answering true: the layer is redrawn every frame. */
        std::function<bool()> mAnimates;
        /** Sampling used when the surface is composited: nearest, no mipmaps. */
        SkSamplingOptions mSampling;
        /** Paint used when the surface is composited and mUsePaint is set. */
        SkPaint mPaint;
        bool mUsePaint = false;
        /** Shows meter data: while metering is off it is neither redrawn by its state nor composited. */
        bool mMeteringLayer = false;
        /** Still redrawn but not composited. */
        bool mHidden = false;
        /** The compositing step; the default draws the surface with mPaint (when mUsePaint) and mSampling. */
        std::function<void(SkCanvas*, CanvasDrawFunction&)> mComposite;
        /** Draws this layer's surface 1:1 in device pixels at (0, 0); nothing without a surface. */
        CanvasDrawFunction mDrawSurface;
    };

    enum class MouseKind : std::int32_t
    {
        enter = 0,
        exit = 1,
        down = 2,
        up = 3,
        move = 4,
        drag = 5,
    };

    /** A parameter change an element reports from handleMouse; the host writes it. */
    struct ParameterChange
    {
        /** 0 to 47. */
        std::int32_t parameterIndex = 0;
        /** Normalised, 0 to 1. */
        float value = 0.0f;
        /** juce::ModifierKeys flags that apply to the change. */
        std::int32_t modifiers = 0;
        /** The host quantises the value by the granularity rule first. */
        bool quantise = false;
    };

    /** The focus ring of the element holding keyboard focus; zero width and height: no ring. */
    struct FocusRing
    {
        /** Parameter index of the focused handle. */
        std::int32_t controlId = 0;
        /** 0xAARRGGBB. */
        std::uint32_t colour = 0;
        /** Element coordinates. */
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float cornerRadius = 0.0f;
    };

    /** What the host, the panel and some elements are built for; the base reads none of it. */
    struct VisualParams
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool gpuAccelerated = false;
    };

    /**
        Binds the element to displayDefinitions' entry for elementId. Throws
        std::out_of_range("map::at:  key not found") when there is none.
    */
    explicit QVLSketch(int elementId);
    QVLSketch(QVLSketch const&) = delete;
    QVLSketch& operator=(QVLSketch const&) = delete;

    /** Destroys the layers, releases the backing and the driven controls. */
    virtual ~QVLSketch();

    /** Once per drawn frame, with 1/60 s. Nothing here. */
    virtual void advance(float seconds);
    /** Releases the backing and drops every layer's surface (made again at the layer's next redraw). */
    virtual void releaseSurfaces();
    /** The ring of the focused handle; an empty ring here. */
    virtual FocusRing getFocusRing();
    /** A mouse event in element coordinates; appends the changes it makes. False (not handled) here. */
    virtual bool handleMouse(MouseKind kind, juce::MouseEvent const& event, std::vector<ParameterChange>& changes);
    /** An arrow key on the focused element: appends the parameters the key moves. Nothing here. */
    virtual void handleArrowKey(juce::KeyPress const& key, std::vector<int>& touchedParameters);
    /** The parameter whose control Tab moves focus from; the definition's focus parameter here. */
    virtual QVLChecked<int> getFocusTarget();
    /** A key typed on one of mSketchControls; false here. */
    virtual bool keyPressed(juce::KeyPress const& key, juce::Component* originatingComponent);
    /** A key state change on one of mSketchControls; false here. */
    virtual bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent);
    /** The cursor over the element; unset (the component's own) here. */
    virtual QVLChecked<juce::MouseCursor> getMouseCursor();
    /**
        Redraws the layers that need it, then composites them onto target
        (the backing's canvas). Without a target nothing is drawn and every
        layer keeps its state.
    */
    virtual void render(SkCanvas* target, bool force);

    /** Forgets everything the element accumulated (meter history, peak holds). */
    virtual void reset() {}

    /** After the host changed mVisible. Nothing here. */
    virtual void visibilityChanged();
    /** After the host set mDarkScheme. Nothing here. */
    virtual void colourSchemeChanged();
    /** The control the editor highlights, -1 for none; stored in mHighlightedControl. */
    virtual void setHighlightedControl(int controlId);
    /** After mMeteringOn changed. Nothing here. */
    virtual void meteringChanged();
    /** Dims the element (composited at 40 %) together with mDimmedByParameters. */
    virtual void setDimmed(bool dimmed);
    /** Whether p (element coordinates) lies on the element's rectangle, edges included. */
    virtual bool hitTest(juce::Point<float> p);
    /** Keeps the sketch controls among components whose parameter is in the definition's list. */
    virtual void addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> components);
    /** Hides or shows every layer and has all of them redrawn. */
    virtual void setHidden(bool hidden);

    /** Every layer whose animation predicate answers true is to be redrawn in full. */
    void markAnimatedLayers();
    /** Whether render has anything to do this frame. */
    bool needsRender() const;
    /**
        Whether a render now would change what the element shows: a redraw
        asked for, or a layer waiting to be drawn that is drawn (a metering
        layer while metering is off is not).
    */
    bool hasChangesToShow() const;
    /**
        Whether the element's picture keeps changing from frame to frame by
        itself. Here: a layer that animates continuously and is shown counts
        as moving; elements with such layers say when they have come to rest.
    */
    virtual bool isMoving() const;

    /**
        Whether a rectangle in panel points lies wholly inside the sidebar
        strip between the main area and the advanced pane, edges included; a
        NaN coordinate gives false.
    */
    static bool liesInSidebar(float x, float y, float width, float height);

    std::int32_t mElementId = 0;
    /** The element's display definition; not owned, never changes. */
    WMKDisplayDefinition const* mDefinition = nullptr;
    /** The rectangle lies wholly inside the sidebar strip: never the dark scheme. */
    bool mInSidebar = false;
    /** The parameter controls whose handles the element draws and moves. */
    std::vector<std::shared_ptr<juce::WMKSketchControl>> mSketchControls;
    /** Coefficient of the host's running average of the render time (1 % weight after 15 frames). */
    float mRenderCostSmoothing = 0.7356422f;
    /** Redraw every layer at the next render (the host clears it after rendering). */
    bool mLayersDirty = false;
    /** Composite again although no layer changed (the effective dimming changed). */
    bool mNeedsComposite = false;
    /** The host's sort key: larger keys are drawn later and hit-tested first. */
    std::int32_t mDrawOrder = 0;
    /** Index of the display language; 12: none. */
    std::int32_t mLanguage = 12;
    bool mDarkScheme = false;
    bool mMeteringOn = true;
    /** Only a double click gives keyboard focus. */
    bool mDoubleClickFocus = false;
    std::int32_t mHighlightedControl = -1;
    bool mVisible = false;
    bool mDimmed = false;
    bool mDimmedByParameters = false;
    /** mDimmed or mDimmedByParameters: render composites at alpha 102 of 255. */
    bool mEffectiveDimmed = false;
    /** Where the host renders this element; made, sized and replaced by the host. */
    std::shared_ptr<SkiaCanvasWithBackingTexture> mBacking;
    /** Index 0 is composited first (lowest). */
    std::deque<SkiaDrawLayer> mLayers;
    /** The host's running average of the render time in milliseconds. */
    float mRenderCostMs = 0.0f;

protected:
    /** Installs a layer's draw function (appending layers up to it) and marks it for a full redraw. */
    void defineSkiaDrawLayer(unsigned layerIndex, std::function<void(SkCanvas*)> draw);
    /** Sets the number of layers; every layer takes the definition's metering flag. */
    void resizeLayers(unsigned count);
    /** An existing layer is redrawn every frame; a missing index changes nothing. */
    void defineSkiaDrawLayerAnimatesContinuously(unsigned layerIndex);
};
