/*
 * Lets Skia draw into a JUCE image's own pixels and then draws that image into the component's
 * Graphics. paint renews the image and surface when size or scale changes, clears them and calls
 * paintSkia, which does nothing by default. The layout component draws two layers, a background
 * and its labels, built from a shared JSON description. Its setters write into dataMover and ask
 * for a repaint; paintSkia reads the values there and rebuilds a layer only when its inputs have
 * changed or it is empty.
 */
#include "ui/toolkit/widgets/WMKLayoutComponent.h"

#include "platform/canvas/SkBlendMode.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKLanguage.h"

#include <cmath>
#include <string>
#include <utility>

namespace juce
{

namespace layout_component_detail
{

/** The member `name` of the document, or null when it is absent or the document is not an object. */
nlohmann::json const& memberOrNull(nlohmann::json const& document, std::string const& name)
{
    // Static because a reference to it is returned; a local would be gone by the time the caller
    // reads it.
    static nlohmann::json const none;
    if (!document.is_object())
        return none;
    auto const found = document.find(name);
    return found == document.end() ? none : *found;
}

std::string themeName(std::int32_t theme)
{
    // Every theme number other than 1 selects "default".
    return theme == 1 ? "dark" : "default";
}

} // namespace layout_component_detail

// ---- WMKSkiaJuceComponent ----------------------------------------------------------

WMKSkiaJuceComponent::WMKSkiaJuceComponent() = default;

WMKSkiaJuceComponent::~WMKSkiaJuceComponent() = default;

void WMKSkiaJuceComponent::paint(juce::Graphics& g)
{
    auto const s = g.getInternalContext().getPhysicalPixelScaleFactor();
    int const w = getWidth();
    int const h = getHeight();
    // The image and surface are kept between paints and made again only when the size or the
    // display scale differs, or when no valid image exists.
    if (w != width || h != height || !image.isValid() || s != scale)
    {
        width = w;
        height = h;
        // The surface goes first, since it draws into memory that belongs to the image.
        surface.reset();
        image = {};
        if (w == 0 || h == 0)
        {
            scale = 1.0f;
            return;
        }
        // Rounded up so that a fractional edge still gets a pixel: a width of 101 at scale 1.5 is
        // 151.5 and takes 152 pixels.
        int const imageWidth = static_cast<int>(std::ceil(static_cast<float>(w) * s));
        int const imageHeight = static_cast<int>(std::ceil(static_cast<float>(h) * s));
        // Every pixel is cleared before each paint, so the new image is not.
        image = juce::Image(juce::Image::ARGB, imageWidth, imageHeight, false, juce::NativeImageType());
        scale = s;
        // A software image (JUCE's native type on Linux) keeps its pixels where
        // the bitmap data points for as long as the image lives.
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
        // JUCE's ARGB pixels are the canvas's own layout: premultiplied B, G, R, A in memory.
        surface = SkSurface::MakeRasterDirect(
            SkImageInfo::Make(imageWidth, imageHeight, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data,
            static_cast<size_t>(imageWidth) * 4);
        if (surface == nullptr || surface->getCanvas() == nullptr)
        {
            // Made again at the next change of size or scale.
            surface.reset();
            return;
        }
        // Set once per surface, outside the save below, so that it persists across paints and
        // paintSkia can work in the component's own units.
        surface->getCanvas()->scale(s, s);
    }
    if (surface == nullptr)
        return;

    auto* const canvas = surface->getCanvas();
    int const saveCount = canvas->save();
    // kSrc replaces the old pixels with transparent ones; blending transparent over them would
    // leave the previous frame in place.
    canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    paintSkia(canvas);
    // The canvas wrote to the pixels without JUCE knowing, so whoever caches this image has to be
    // told that it changed.
    image.getPixelData()->sendDataChangeMessage();
    {
        juce::Graphics::ScopedSaveState const saved(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        // Dividing by the scale maps each image pixel to one physical pixel: 152 pixels at 1.5 are
        // drawn 101.33 wide rather than squeezed into 101.
        g.drawImage(image,
                    {0.0f, 0.0f, static_cast<float>(image.getWidth()) / scale,
                     static_cast<float>(image.getHeight()) / scale},
                    juce::RectanglePlacement::stretchToFit, false);
    }
    canvas->restoreToCount(saveCount);
}

void WMKSkiaJuceComponent::paintSkia(SkCanvas*) {}

// ---- WMKTempJuceSkiaComponent ------------------------------------------------------

WMKTempJuceSkiaComponent::WMKTempJuceSkiaComponent() = default;

WMKTempJuceSkiaComponent::~WMKTempJuceSkiaComponent() = default;

void WMKTempJuceSkiaComponent::mouseDown(juce::MouseEvent const& e)
{
    juce::WMKComponent::passMouseDownToParent(*this, e);
}

void WMKTempJuceSkiaComponent::enablementChanged()
{
    juce::WMKComponent::interceptClicksWhileEnabled(*this);
    enablementChangedSignal.emit();
}

void WMKTempJuceSkiaComponent::resetInteraction() {}

bool WMKTempJuceSkiaComponent::updateAnimations(bool)
{
    return false;
}

// ---- WMKLayoutComponent ------------------------------------------------------------

WMKLayoutComponent::WMKLayoutComponent(int languageIndex, int theme, int page)
    : WMKLayoutComponent(languageIndex, theme, page, juce::WMDrawingJSON::getShared())
{
}

// `drawn` and the data mover start with the same values; the first paint still builds both layers
// because they hold no items yet.
WMKLayoutComponent::WMKLayoutComponent(int languageIndex, int theme, int pageIndex,
                                       std::shared_ptr<juce::WMDrawingJSON> sharedDescription)
    : page(static_cast<std::uint8_t>(pageIndex)),
      drawn{languageIndex, theme, {}},
      description(std::move(sharedDescription))
{
    {
        auto const edit = dataMover.write();
        *edit.value = drawn;
    }
    // Neither this component nor its children take clicks, so the mouse reaches whatever lies
    // behind the layout.
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
}

WMKLayoutComponent::~WMKLayoutComponent() = default;

void WMKLayoutComponent::setVisibleParameters(std::set<unsigned> const& hiddenParameters)
{
    {
        // The inner scope ends the edit before repaint asks for a paint that will read it.
        auto const edit = dataMover.write();
        edit.value->hiddenParameters = hiddenParameters;
    }
    repaint();
}

void WMKLayoutComponent::setLanguage(int languageIndex)
{
    {
        auto const edit = dataMover.write();
        edit.value->language = languageIndex;
    }
    repaint();
}

void WMKLayoutComponent::setTheme(int theme)
{
    {
        auto const edit = dataMover.write();
        edit.value->theme = theme;
    }
    repaint();
}

void WMKLayoutComponent::paintSkia(SkCanvas* canvas)
{
    using layout_component_detail::memberOrNull;
    using layout_component_detail::themeName;
    Data const& d = *dataMover.read();
    // Theme and hidden parameters affect both layers, the language only the labels: switching
    // language rebuilds the labels and keeps the background.
    bool const sameLook = d.theme == drawn.theme && d.hiddenParameters == drawn.hiddenParameters;

    if (description != nullptr && !(sameLook && d.language == drawn.language && !labels.items.empty()))
    {
        // Merged before the snapshot is taken, so that the labels are looked up in the document as
        // it stands afterwards.
        description->mergeTranslationsFor(d.language);
        auto const code = WMKLanguage::code(static_cast<WMKLanguage::Language>(d.language));
        // Held in a local because byLanguage may refer into the document, which has to outlive the
        // building of the labels.
        auto const document = description->snapshot();
        auto const& byLanguage = memberOrNull(*document, page == 1 ? "clump-labels-adv" : "clump-labels");
        labels = juce::WMDrawingData(memberOrNull(byLanguage, code), themeName(d.theme), d.hiddenParameters);
    }
    if (description != nullptr && !(sameLook && !background.items.empty()))
    {
        auto const document = description->snapshot();
        background = juce::WMDrawingData(memberOrNull(*document, page == 1 ? "bg-adv" : "bg"), themeName(d.theme),
                                         d.hiddenParameters);
    }
    // The background goes first so that the labels lie on top of it.
    background.draw(canvas);
    labels.draw(canvas);
    // Recorded last, because the checks above compare the new values with those of the previous
    // paint.
    drawn = d;
}

} // namespace juce
