/*
 * Paints the browser's title bar in three layers, each covering part of the one before: a blurred
 * shadow, an opaque band and the title text. The component itself only installs the painter and
 * gives up mouse clicks; the band's width is taken from the scaffold at each paint.
 */
#include "ui/presets/WMKPresetToolbar.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPaint.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <utility>

namespace juce
{

namespace WMKPresetToolbarDetail
{

constexpr int kBandColourId = 0x3000009;
constexpr int kTitleColourId = 0x3000005;
constexpr int kBoldFontId = 2;
constexpr float kTitleSize = 15.0f;
constexpr SkColor kShadowColour = 0xbf000000;
constexpr float kShadowRadius = 5.0f;
/** The shadow's rectangle lies this far inside the band on every side. */
constexpr float kShadowInset = 2.0f;

} // namespace WMKPresetToolbarDetail

WMKPresetToolbar::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKPresetToolbar::Painter::~Painter() = default;

void WMKPresetToolbar::Painter::paint(SkCanvas* canvas)
{
    using namespace WMKPresetToolbarDetail;
    auto const width = static_cast<float>(scaffold->bounds.getWidth());
    auto const band = SkRect::MakeWH(width, static_cast<float>(kBandHeight));

    // The shadow goes first so that the band hides its middle. Its rectangle runs from 2 to 22
    // vertically, inside the band's 0 to 24, so only the blur that spreads past 24 shows below.
    SkPaint shadow;
    shadow.setAntiAlias(true);
    shadow.setColor(kShadowColour);
    shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(kShadowRadius)));
    canvas->drawRect(band.makeInset(kShadowInset, kShadowInset), shadow);

    SkPaint fill;
    // Alpha is forced to 0xff because a translucent palette colour would let the shadow show
    // through the band.
    fill.setColor(SkColorSetA(scaffold->findColour(kBandColourId), 0xff));
    canvas->drawRect(band, fill);

    juce::WMKTextStyle const style(kBoldFontId, scaffold->findColour(kTitleColourId), 1, 0xff111111, 0, kTitleSize);
    juce::WMKHelpers::drawTextInRect(canvas, "Presets", style, 1, band);
}

WMKPresetToolbar::WMKPresetToolbar(std::shared_ptr<WMKPresetController> controller)
    : mPresetController(std::move(controller)), mPainter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(mPainter);
    // The second false covers child components as well.
    setInterceptsMouseClicks(false, false);
}

WMKPresetToolbar::~WMKPresetToolbar() = default;

void WMKPresetToolbar::resized() {}

} // namespace juce
