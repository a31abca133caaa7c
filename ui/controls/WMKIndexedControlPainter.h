#pragma once

#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/text/WMKParagraph.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class SkCanvas;

namespace juce
{

/**
    Draws an indexed control: the previous and next arrows of kinds 3 and 13
    (fading and growing while hovered), the box in the record's style (lit by
    the value, popping on a step) and the current choice's drawn label, or
    its short label as text when the description has no drawing.

    Threads: the control writes mHoverZone (message thread); every other
    member of this class belongs to the render thread.
*/
class WMKIndexedControl::ControlPainter : public juce::WMKControl::Painter
{
public:
    ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition, float initialValue);
    ~ControlPainter() override;

    void paintControl(SkCanvas* canvas, Data const& data) override;

    /** 0 none, 1 previous arrow, 2 next arrow. */
    std::atomic<std::int32_t> mHoverZone{0};
    WMKIndexedControl::Zone mActiveRect;
    /** Eased hover amount of each arrow (keys 1 and 2). */
    std::map<int, float> mZoneHover{{1, 0.0f}, {2, 0.0f}};
    /** The drawn label of the current choice. */
    juce::WMDrawingData mChoiceLabel;
    /**
        The current choice's short label where no drawing serves, shaped once
        and kept until its text, colour or box width changes.
    */
    juce::WMKParagraph mLabelText;
    /** How often mLabelText was shaped. */
    std::uint32_t mLabelShapings = 0;

    /** The lit amount L of the box for a current choice and the press pop's progress d. */
    static float litAmount(bool momentary, int current, float d) noexcept;

private:
    /** What mLabelText was shaped from; `shaped` is false until the first shaping succeeds. */
    struct LabelSource
    {
        std::string text;
        std::uint32_t colour = 0;
        float width = 0.0f;
        bool shaped = false;
    };

    void paintArrows(SkCanvas* canvas, std::uint32_t rgb);
    void paintBox(SkCanvas* canvas, std::uint32_t rgb, float pop, float lit);
    void paintLabel(SkCanvas* canvas, Data const& data, int current, std::uint32_t rgb, float pop);

    LabelSource mLabelSource;
};

} // namespace juce
