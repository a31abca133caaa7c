#pragma once

#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKToggle.h"
#include "ui/toolkit/resources/WMDrawingData.h"

#include <atomic>
#include <vector>

namespace juce
{

/**
    Draws a toggle: the state labels and the frame of the current state, or
    the power symbol for style 7. Render thread, except construction.
*/
class WMKToggle::ControlPainter : public juce::WMKControl::Painter
{
public:
    /** record belongs to the toggle and outlives the painter. */
    ControlPainter(juce::WMKSkiaComponent& owner, Record const* record, float initialValue);
    ~ControlPainter() override;

    void paintControl(SkCanvas* canvas, Data const& data) override;

    /** Rebuilds mStateLabels for the snapshot's language and theme; none when choice 0 has no label. */
    void loadStateLabels(Data const& snapshot);

    Record const* const mRecord;
    /** The eased frame rectangle, written by the toggle. */
    std::atomic<WMKToggle::Rect> mHandleRect{};
    /** One drawing per state (segmented toggles only). */
    std::vector<juce::WMDrawingData> mStateLabels;

private:
    void paintPowerSymbol(SkCanvas* canvas, Data const& data, WMKToggle::Rect handle, std::uint32_t rgb);
    void paintSegments(SkCanvas* canvas, WMKToggle::Rect handle, std::uint32_t rgb);
};

} // namespace juce
