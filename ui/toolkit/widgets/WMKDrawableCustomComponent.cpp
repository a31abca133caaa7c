/*
 * Measures and paints a popup-menu row whose label is a drawing. The 16 px offset is shared:
 * getIdealSize adds it to the width and paint shifts the drawing by it, so the two must change
 * together. The size comes from the normal drawing alone, so the row measures the same whether
 * highlighted or not.
 */
#include "ui/toolkit/widgets/WMKDrawableCustomComponent.h"

#include "ui/toolkit/core/WMKLookAndFeel.h"
#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"

#include <cmath>
#include <optional>
#include <utility>

namespace juce
{

WMKDrawableCustomComponent::WMKDrawableCustomComponent(juce::PopupMenu::Item item, WMDrawingData drawing,
                                                       WMDrawingData highlightedDrawing)
    : mItem(std::move(item))
    , mDrawing(std::move(drawing))
    , mHighlightedDrawing(std::move(highlightedDrawing))
{
}

WMKDrawableCustomComponent::~WMKDrawableCustomComponent() = default;

void WMKDrawableCustomComponent::getIdealSize(int& width, int& height)
{
    // Starts without a value, so that the first item with an area begins the union. Items at (4,
    // 2) sized 30 x 10 and at (20, 0) sized 25.5 x 12 reach right 45.5 and bottom 12, which gives
    // 62 x 12.
    std::optional<SkRect> extent;
    for (auto const& item : mDrawing.items)
    {
        auto const [x, y, w, h] = item.bounds;
        if (w <= 0.0f || h <= 0.0f)
            continue;
        SkRect const bounds = SkRect::MakeXYWH(x, y, w, h);
        if (extent.has_value())
            extent->join(bounds);
        else
            extent = bounds;
    }
    SkRect const whole = extent.value_or(SkRect::MakeXYWH(0.0f, 0.0f, 0.0f, 0.0f));
    width = static_cast<int>(std::ceil(whole.right())) + 16;
    height = static_cast<int>(std::ceil(whole.bottom()));
}

void WMKDrawableCustomComponent::paint(juce::Graphics& g)
{
    // Every row of the editor's menus has the shared look-and-feel; under another one the row stays blank.
    auto* const lookAndFeel = dynamic_cast<WMKLookAndFeel*>(&getLookAndFeel());
    if (lookAndFeel == nullptr)
        return;
    auto const bounds = getLocalBounds();
    bool const highlighted = isItemHighlighted();
    // Called from JUCE's painting: a row that fails to draw stays blank.
    try
    {
        drawSkiaIntoGraphics(
            g,
            [&](SkCanvas* canvas) {
                lookAndFeel->drawMenuRow(canvas, bounds, highlighted, mItem, juce::PopupMenu::Options(), false);
                // The save and restore confine the shift to the drawing; the menu row before it is
                // drawn from the component's own left edge.
                canvas->save();
                canvas->translate(16.0f, 0.0f);
                (highlighted ? mHighlightedDrawing : mDrawing).draw(canvas);
                canvas->restore();
            },
            bounds.toFloat());
    }
    catch (...)
    {
    }
}

} // namespace juce
