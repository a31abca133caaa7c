/*
 * Turns a component tree into render nodes that copy each component's state, and takes finished
 * nodes and painters back for destruction. collectRenderNodes and makeRenderNode call each other
 * to walk the tree, and each node refers to its component's scaffold, which carries the painter,
 * the palette and the dirty flag. What the render thread has finished with waits in one shared
 * queue until releaseHandedBack drops it on the calling thread.
 */
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <utility>

namespace juce
{

// ---------------------------------------------------------------------------
// Hand-back of node lists from the render thread

void WMKSkiaComponent::HandBack::giveBack(std::vector<RenderNode>&& nodes)
{
    if (nodes.empty())
        return;
    std::lock_guard<std::mutex> const guard(mutex);
    lists.push_back(std::move(nodes));
}

void WMKSkiaComponent::HandBack::giveBack(std::shared_ptr<PainterBase>&& painter)
{
    if (painter == nullptr)
        return;
    std::lock_guard<std::mutex> const guard(mutex);
    painters.push_back(std::move(painter));
}

void WMKSkiaComponent::HandBack::releaseAll()
{
    {
        std::lock_guard<std::mutex> const guard(mutex);
        // Swapping keeps the lock short. The released lists are members emptied after the lock is
        // gone, so only one thread at a time may run releaseAll.
        lists.swap(releasedLists);
        painters.swap(releasedPainters);
    }
    // The references die here, outside the lock: a scaffold's destructor may
    // take other locks (the look-and-feel holder's) and must not wait under ours.
    releasedLists.clear();
    releasedPainters.clear();
}

std::size_t WMKSkiaComponent::HandBack::pending()
{
    std::lock_guard<std::mutex> const guard(mutex);
    // Counts lists, not nodes: two lists of five nodes and one painter give 3.
    return lists.size() + painters.size();
}

WMKSkiaComponent::HandBack& WMKSkiaComponent::handBack()
{
    static HandBack queue;
    return queue;
}

void WMKSkiaComponent::releaseHandedBack()
{
    handBack().releaseAll();
}

// ---------------------------------------------------------------------------
// Scaffold: colours

WMKSkiaComponent::Scaffold::Scaffold() : lookAndFeel(juce::WMKLookAndFeelWrapper::getShared()) {}

std::uint32_t WMKSkiaComponent::Scaffold::findColour(std::int32_t id) const
{
    // The component's own palette wins, then the shared look-and-feel; an id in neither gives 0.
    if (auto const own = palette.load())
        if (auto const colour = own->find(id))
            return *colour;
    if (lookAndFeel != nullptr)
        if (auto const colour = lookAndFeel->lookAndFeel.mPalette.find(id))
            return *colour;
    return 0;
}

void WMKSkiaComponent::Scaffold::setColour(std::int32_t id, std::uint32_t colour)
{
    // Serialises writers only; findColour reads without this mutex.
    std::lock_guard<std::mutex> const guard(mutex);
    auto const current = palette.load();
    if (current != nullptr)
    {
        if (auto const stored = current->find(id))
        {
            if (*stored != colour)
                current->store(id, colour);
            return;
        }
    }
    // An id not yet stored means a new palette: the old entries plus this one are copied and
    // published in a single store, so findColour sees either the old palette or the complete new
    // one.
    auto entries = current != nullptr ? current->entries() : std::vector<std::pair<std::int32_t, std::uint32_t>>{};
    entries.emplace_back(id, colour);
    palette.store(std::make_shared<juce::WMKColorPalette>(entries));
}

// ---------------------------------------------------------------------------
// Painter

WMKSkiaComponent::PainterBase::PainterBase(std::size_t animationCount, Scaffold* owner)
    : animations(animationCount), scaffold(owner)
{
}

WMKSkiaComponent::PainterBase::~PainterBase() = default;

// ---------------------------------------------------------------------------
// Component

WMKSkiaComponent::WMKSkiaComponent() : scaffold(std::make_shared<Scaffold>())
{
    // An opaque component spares JUCE from painting what lies behind it.
    setOpaque(true);
}

WMKSkiaComponent::~WMKSkiaComponent() = default;

void WMKSkiaComponent::setPainter(std::shared_ptr<PainterBase> const& newPainter)
{
    // Stored before the flag goes up, so a reader that sees dirty raised finds the new painter.
    scaffold->painter.store(newPainter);
    scaffold->dirty.exchange(true);
}

void WMKSkiaComponent::visibilityChanged()
{
    scaffold->dirty.exchange(true);
}

void WMKSkiaComponent::alphaChanged()
{
    scaffold->dirty.exchange(true);
}

void WMKSkiaComponent::paint(juce::Graphics&) {}

// ---------------------------------------------------------------------------
// Node collection

void WMKSkiaComponent::collectRenderNodes(std::vector<RenderNode>& out, juce::Component& parent,
                                          QVLChecked<juce::Rectangle<float>>& clip)
{
    // An unset clip starts the walk with the parent's whole area, and the caller's object is
    // filled in with it.
    if (!clip.isValid())
        clip = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(parent.getWidth()),
                                      static_cast<float>(parent.getHeight()));
    juce::Rectangle<float> const parentClip = clip.get();
    for (auto* const child : parent.getChildren())
    {
        juce::Rectangle<float> const r = child->getLocalArea(&parent, parentClip);
        // Intersects the clip with the child in the child's own coordinates: a 100-wide child at x
        // = -10 in a 200-wide parent sees the clip from 10 to 210, so left is 10 and width is 100
        // - 10 = 90.
        float const left = std::max(r.getX(), 0.0f);
        float const top = std::max(r.getY(), 0.0f);
        float const width = std::min(static_cast<float>(child->getWidth()), r.getX() + r.getWidth()) - left;
        float const height = std::min(static_cast<float>(child->getHeight()), r.getY() + r.getHeight()) - top;
        // Skipping here drops the whole subtree, so nothing under a hidden or fully clipped child
        // gets a node.
        if (!child->isVisible() || width <= 0.0f || height <= 0.0f)
            continue;
        juce::Rectangle<float> const visible(left, top, width, height);
        if (auto* const painted = dynamic_cast<WMKSkiaComponent*>(child))
        {
            out.push_back(makeRenderNode(*painted, visible));
        }
        else
        {
            // A plain component gets no node of its own; its painted descendants join the same
            // list, in child order.
            QVLChecked<juce::Rectangle<float>> childClip(visible);
            collectRenderNodes(out, *child, childClip);
        }
    }
}

WMKSkiaComponent::RenderNode WMKSkiaComponent::makeRenderNode(WMKSkiaComponent& component,
                                                              juce::Rectangle<float> clip)
{
    RenderNode node;
    QVLChecked<juce::Rectangle<float>> childClip(clip);
    collectRenderNodes(node.children, component, childClip);

    juce::Point<float> const origin;
    // Relative to the plug-in editor when the component sits inside one, otherwise in screen
    // coordinates.
    if (auto* const editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        node.position = editor->getLocalPoint(&component, origin);
    else
        node.position = component.localPointToGlobal(origin);

    auto* const focused = juce::Component::getCurrentlyFocusedComponent();
    // 1 when the component itself has the focus, 2 when a descendant has it, 0 otherwise.
    node.focusState = focused == &component ? 1 : (focused != nullptr && component.isParentOf(focused) ? 2 : 0);
    node.alpha = component.getAlpha();
    node.visible = component.isVisible();
    node.bounds = component.getBounds();
    node.clip = clip;
    node.scaffold = component.scaffold;
    return node;
}

} // namespace juce
