#include "ui/toolkit/widgets/WMKTooltipWindow.h"

#include <algorithm>

namespace juce
{

WMKTooltipWindow::WMKTooltipWindow()
    : juce::TooltipWindow(nullptr, 700)
{
}

WMKTooltipWindow::~WMKTooltipWindow() = default;

bool WMKTooltipWindow::hitTest(int x, int y)
{
    constexpr int kEdge = 12;
    juce::Rectangle<int> const inner(kEdge, kEdge, std::max(getWidth() - 2 * kEdge, 0),
                                     std::max(getHeight() - 2 * kEdge, 0));
    if (!inner.contains(x, y))
        return false;
    // TooltipWindow adds no hit test of its own: this is Component's.
    return juce::Component::hitTest(x, y);
}

} // namespace juce
