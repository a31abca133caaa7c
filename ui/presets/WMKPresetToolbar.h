#pragma once

#include "plugin/state/WMKPresetController.h"
#include "ui/toolkit/core/WMKComponent.h"

#include <memory>

class SkCanvas;

namespace juce
{

/**
    The preset browser's title bar: "Presets" in bold on an opaque band 24
    pixels high, with a soft shadow spilling onto the list below. The preset
    view gives it a taller area than the band so that the shadow has room;
    it takes no clicks, so whatever lies under it (the list below the band,
    the view's title buttons above it) gets them.

    Palette: 0x3000009 the band (made opaque), 0x3000005 the title.

    Message thread, except the painter, which runs on the render thread and
    reads only its scaffold's size and colours.
*/
class WMKPresetToolbar : public juce::WMKComponent
{
public:
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;
    };

    /** The band's height; the rest of the toolbar's area is left to the shadow. */
    static constexpr int kBandHeight = 24;

    explicit WMKPresetToolbar(std::shared_ptr<WMKPresetController> controller);
    ~WMKPresetToolbar() override;

    /** Nothing to lay out: the band follows the width when painted. */
    void resized() override;

    /** Held for the toolbar's lifetime; the title bar reads nothing from it. */
    std::shared_ptr<WMKPresetController> const mPresetController;
    std::shared_ptr<Painter> const mPainter;
};

} // namespace juce
