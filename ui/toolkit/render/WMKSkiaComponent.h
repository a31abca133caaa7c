#pragma once

#include "dsp/core/QVLChecked.h"
#include "engine/handover/QVLAtomicSharedPtr.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/core/WMKAnimatedFloat.h"
#include "ui/toolkit/core/WMKColorPalette.h"
#include "vector/QVLArray.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SkCanvas;
class WMKTexture;
class WMKRenderTarget;

namespace juce
{

class WMKLookAndFeelWrapper;
class WMKRenderContext;

/**
    A JUCE component that paints nothing through JUCE. Its pixels come from a
    painter that draws with the 2-D layer on the OpenGL render thread into a
    pixel buffer that becomes the component's texture; the editor's frame
    composites the textures parent before child.

    Threads. The message thread creates, changes and destroys components and
    painters, sets colours and collects the render nodes once per UI tick. The
    render thread copies the nodes into the scaffolds, paints and composites.
    They meet in the Scaffold, which the component owns jointly with the render
    tree; what crosses between them is named in the Scaffold's comment.

    Last references. The render thread never drops a reference that could be
    the last one to a scaffold or a painter: painters own animation records
    whose signals are connected to widgets, and a signal must not die on one
    thread while a receiver disconnects from it on another. The node lists a
    frame is done with (its copy of the published list, and the child lists
    that setNode replaces) go back to the message thread through the hand-back
    queue (handBack), which the next UI tick empties (releaseHandedBack); the
    painter a scaffold painted with last is kept in the scaffold until the
    message thread releases the scaffold. GPU resources are never deleted
    here: they are orphaned and swept on the render thread by the render context.
*/
class WMKSkiaComponent : public juce::Component
{
public:
    struct Scaffold;
    class PainterBase;

    /**
        One visible painted component's state for a frame, collected on the
        message thread by collectRenderNodes and copied into the scaffolds on
        the render thread by setNode. Copies take new references to the
        scaffolds and copy the child lists whole.
    */
    struct RenderNode
    {
        /** A strong reference: the node keeps the scaffold alive. */
        std::shared_ptr<Scaffold> scaffold;
        /** The component's JUCE alpha. */
        float alpha = 1.0f;
        bool visible = false;
        /** 1: this component has the keyboard focus; 2: a descendant has it; 0: neither. */
        std::int32_t focusState = 0;
        /** JUCE bounds in the parent. */
        juce::Rectangle<int> bounds;
        /** Origin in the coordinates of the nearest enclosing editor (with the editor's window scale). */
        juce::Point<float> position;
        /** The part visible through all ancestors, in the component's own coordinates. */
        juce::Rectangle<float> clip;
        /** Nodes of the painted components below this one. */
        std::vector<RenderNode> children;

        /** Same scaffold and same state, children included: a frame of it would draw what one of `other` drew. */
        bool operator==(RenderNode const& other) const = default;
    };

    /**
        The render thread's hand-back of node lists and painters to the
        message thread (one per process). The render thread gives them back
        instead of dropping its references; the UI tick on the message thread releases them, so the scaffolds
        (and with them painters, signals, palettes and the look-and-feel
        reference) die there. A mutex guards the pending lists; the two sides
        hold it only to move a list in or to swap the pending lists out.
    */
    class HandBack
    {
    public:
        /** Render thread: keeps the lists until the next release; empty lists are dropped at once. */
        void giveBack(std::vector<RenderNode>&& nodes);

        /** Render thread: keeps a painter reference until the next release. */
        void giveBack(std::shared_ptr<PainterBase>&& painter);

        /** Message thread: destroys every list given back so far. */
        void releaseAll();

        /** Any thread: how many lists and painters wait for release. */
        std::size_t pending();

    private:
        std::mutex mutex;
        std::vector<std::vector<RenderNode>> lists;
        std::vector<std::shared_ptr<PainterBase>> painters;
        /** The swapped-out entries of the last release, kept empty for their storage. Message thread. */
        std::vector<std::vector<RenderNode>> releasedLists;
        std::vector<std::shared_ptr<PainterBase>> releasedPainters;
    };

    /** The process's hand-back queue. */
    static HandBack& handBack();

    /** Message thread, in the UI tick: destroys what the render thread gave back. */
    static void releaseHandedBack();

    /**
        What a scaffold's render passes hand to paintInto: the scaffold's
        texture and render target (either may be null), the canvas over the
        pixel buffer and whether the texture was made anew this frame.
    */
    struct PaintContext
    {
        WMKTexture* texture = nullptr;
        WMKRenderTarget* renderTarget = nullptr;
        SkCanvas* canvas = nullptr;
        bool textureRecreated = false;
    };

    /**
        Where component and render thread meet. The message thread puts the
        painter (atomic shared-pointer store), the colours (palette: atomic
        shared-pointer exchange under `mutex`) and the dirty flag (atomic) in;
        the render thread copies the render node into the fields from `alpha`
        to `children` at the start of each frame and alone owns the fields from
        `pixels` to `paintedPhase`, `texture`, `renderTarget` and
        `paintedPainter`. `forceRenderTarget` is set by the owner before the
        first frame.
    */
    struct Scaffold
    {
        Scaffold();
        /**
            Makes no GL call: orphans the texture and render target that still
            exist, for the render context to delete at its next sweep.
        */
        ~Scaffold();

        Scaffold(Scaffold const&) = delete;
        Scaffold& operator=(Scaffold const&) = delete;

        /**
            Any thread (normally a painter on the render thread): the colour of
            id from the component's palette, else from the look-and-feel's,
            else 0 (transparent black).
        */
        std::uint32_t findColour(std::int32_t id) const;

        /**
            Message thread: stores the colour in place when the palette has the
            id (a same colour changes nothing), otherwise publishes a new
            palette with the id added. Raises no dirty flag: callers repaint.
        */
        void setColour(std::int32_t id, std::uint32_t colour);

        /** Render thread: copies the node into this scaffold and its children's. */
        void setNode(RenderNode const& node);

        /** Render thread: brings this subtree's textures up to date, depth first. Nothing without a context. */
        void renderTree(juce::WMKRenderContext* context);

        /**
            Render thread: brings this scaffold's texture up to date: a new
            texture after a size or scale change, a render target while
            translucent (or forced), a repaint when dirty or when the clip
            changed, a shift for a mere move, and a repaint at the new sub-pixel
            phase on the third frame after a move. Throws std::bad_alloc when
            the pixel buffer cannot be allocated.
        */
        void render(juce::WMKRenderContext& context);

        /** Render thread: repaints the pixel buffer at the phase of lastPosition and uploads it. */
        void paintInto(PaintContext& ctx);

        /** Render thread: draws this subtree into the render target on top of the context's stack. */
        void compositeTree(juce::WMKRenderContext* context);

        /** True when this scaffold or one below it must be composited again. */
        bool subtreeNeedsComposite() const;

        /** Composite through a render target of its own even at alpha 1. */
        bool forceRenderTarget = false;
        /** Texture, alpha, position or child list changed since the subtree was last composited. */
        bool needsComposite = true;
        /** The painter must run again: raised by exchange to true anywhere, taken by exchange to false on the render thread. */
        std::atomic<bool> dirty{true};
        float alpha = 1.0f;
        bool visible = false;
        std::int32_t focusState = 0;
        juce::Rectangle<int> bounds;
        juce::Point<float> position;
        juce::Rectangle<float> clip;
        std::vector<RenderNode> children;
        /** Texture width x height x 4 bytes, the 2-D layer's premultiplied layout, top row first. */
        QVLArray<char> pixels;
        /** Raster surface straight over `pixels`. */
        sk_sp<SkSurface> surface;
        /** Bounds size for which the texture was made. */
        struct Size
        {
            std::int32_t width = 0;
            std::int32_t height = 0;
        } lastSize;
        float lastAlpha = 1.0f;
        float lastScale = 1.0f;
        /** Frames counted after a move that was not repainted. */
        std::int32_t moveFrames = 0;
        /** Position in pixels at the last frame. */
        QVLChecked<juce::Point<float>> lastPosition;
        QVLChecked<juce::Rectangle<float>> lastClip;
        /** Fractional part of the position in pixels at which `pixels` were last painted. */
        QVLChecked<juce::Point<float>> paintedPhase;
        /** Stored by the message thread, loaded by the render thread. */
        QVLAtomicSharedPtr<PainterBase> painter;
        /** The strong reference lives in the render context's resource list. */
        std::weak_ptr<WMKTexture> texture;
        /** Present only while the scaffold composites through a target of its own. */
        std::weak_ptr<WMKRenderTarget> renderTarget;
        /** Serialises writers of `palette`; the render thread never takes it. */
        std::mutex mutex;
        /** The component's own colours: published by setColour, loaded by any thread. */
        QVLAtomicSharedPtr<juce::WMKColorPalette> palette;
        /** The process-wide look-and-feel holder; its palette answers ids the component lacks. */
        std::shared_ptr<juce::WMKLookAndFeelWrapper> lookAndFeel;
        /**
            Render thread: the painter of the last paint, kept so that the
            render thread's reference is never the last one (the message
            thread releases it with the scaffold, or the hand-back releases it
            when the painter was replaced).
        */
        std::shared_ptr<PainterBase> paintedPainter;
    };

    /**
        The drawing side of a widget, run on the render thread. It reads only
        its scaffold's node copy (size, focus state), colours through the
        scaffold, its own data mover and its animation records; never the
        JUCE component.
    */
    class PainterBase
    {
    public:
        /** Makes animationCount records with their defaults; owner is the widget's scaffold. */
        PainterBase(std::size_t animationCount, Scaffold* owner);
        virtual ~PainterBase();

        PainterBase(PainterBase const&) = delete;
        PainterBase& operator=(PainterBase const&) = delete;

        /** Render thread: draws the widget; the canvas is cleared and clipped to the visible part. */
        virtual void paint(SkCanvas* canvas) = 0;

        /** The painter's animation records; their number is fixed here. */
        std::vector<juce::WMKAnimatedFloat> animations;
        /** Kept alive by the component and the render tree while the painter runs. */
        Scaffold* scaffold = nullptr;
    };

    /** Makes the scaffold (with the shared look-and-feel holder) and sets the component opaque. */
    WMKSkiaComponent();
    ~WMKSkiaComponent() override;

    /** Message thread: installs the painter (may be empty: transparent pixels) and raises dirty. */
    void setPainter(std::shared_ptr<PainterBase> const& newPainter);

    void visibilityChanged() override;
    void alphaChanged() override;
    /** Nothing is painted through JUCE. */
    void paint(juce::Graphics&) override;

    /**
        Message thread: appends the nodes of parent's visible painted
        descendants to out, clipped to `clip` (parent's coordinates; an unset
        clip becomes parent's whole area). A plain JUCE component leaves no
        node: the painted components below it join the list at its level.
    */
    static void collectRenderNodes(std::vector<RenderNode>& out, juce::Component& parent,
                                   QVLChecked<juce::Rectangle<float>>& clip);

    /** Message thread: the node of component with the given clip (its own coordinates) and its children's nodes. */
    static RenderNode makeRenderNode(WMKSkiaComponent& component, juce::Rectangle<float> clip);

    /** Made by the constructor and never replaced. */
    std::shared_ptr<Scaffold> const scaffold;
};

} // namespace juce
