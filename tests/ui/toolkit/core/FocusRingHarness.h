#pragma once

// The editor's part of the focus ring, as the test editor performs it: the
// hand-over of the focused widget's ring to the ring layer in the UI tick,
// and the render step that hands the painter the ring the frame carries.

#include "engine/handover/QVLDataMover.h"
#include "tests/ui/toolkit/render/PaintHarness.h"
#include "ui/toolkit/core/WMKFocusRing.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace focus_ring_harness
{

using RingPointer = std::shared_ptr<const juce::WMKFocusRing::Data>;

/**
    Message thread, in the UI tick: the focused component's ring (empty for
    one without a ring, or for focus outside the editor) becomes the layer's
    current ring. When that pointer changed, the layer's ring-changed flag is
    raised and, with the focus inside the editor, the layer is placed over
    the focused component grown by 8 on every side. Returns the current ring.
*/
inline RingPointer handOverFocusRing(juce::Component& editor, juce::WMKFocusRingParent& layer)
{
    auto* const focused = juce::Component::getCurrentlyFocusedComponent();
    bool const inside = focused != nullptr && editor.isParentOf(focused);
    RingPointer ring;
    if (inside)
        if (auto const* const owner = dynamic_cast<juce::WMKFocusRing const*>(focused))
            ring = owner->getFocusRing();
    auto const previous = layer.currentRing.exchange(ring, std::memory_order_acq_rel);
    if (previous != ring)
    {
        layer.ringChanged = true;
        if (inside)
        {
            auto const area = layer.getLocalArea(focused, focused->getLocalBounds()) + layer.getPosition();
            layer.setBounds(area.getX() - 8, area.getY() - 8, std::max(area.getWidth() + 16, 0),
                            std::max(area.getHeight() + 16, 0));
        }
    }
    return ring;
}

/**
    Render thread, before compositing: the painter gets a copy of the current
    ring when it is the one the frame carries, otherwise the hidden default;
    a candidate that differs from the one shown last repaints the layer.
*/
inline void updateShownRing(juce::WMKFocusRingParent& layer, RingPointer const& frameRing)
{
    auto const current = layer.currentRing.load(std::memory_order_acquire);
    juce::WMKFocusRing::Data candidate;
    if (current != nullptr && current == frameRing)
        candidate = *current;
    if (!(candidate == layer.shownRing))
    {
        layer.painter->ring = candidate;
        layer.shownRing = candidate;
        layer.scaffold->dirty.store(true);
    }
}

/**
    The test editor with a ring layer on top of its children. tickWithRing
    hands the ring over and publishes it with the tick's node list;
    renderWithRing runs the ring's render step before the frame.
*/
class RingEditor : public paint_harness::TestEditor
{
public:
    RingEditor(paint_harness::TestProcessor& processor, int width, int height)
        : paint_harness::TestEditor(processor, width, height)
    {
        addAndMakeVisible(ringLayer);
    }

    ~RingEditor() override { removeChildComponent(&ringLayer); }

    /** Message thread: the hand-over, then the UI tick. */
    void tickWithRing()
    {
        ringLayer.toFront(false);
        auto const ring = handOverFocusRing(*this, ringLayer);
        // Published before the node list: a frame never sees a newer list with an older ring.
        {
            auto const edit = ringHandOver.write();
            *edit.value = ring;
        }
        tick();
    }

    /** Render thread: the ring's render step, then the frame. */
    void renderWithRing(juce::WMKRenderContext& context, float renderScale, int viewportWidth, int viewportHeight)
    {
        updateShownRing(ringLayer, *ringHandOver.read());
        renderFrame(context, renderScale, viewportWidth, viewportHeight);
    }

    juce::WMKFocusRingParent ringLayer;
    QVLDataMover<RingPointer> ringHandOver;
};

} // namespace focus_ring_harness
