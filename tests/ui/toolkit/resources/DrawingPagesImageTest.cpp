// The two pages of the embedded drawing description with their section
// labels, built as drawings (WMDrawingData) and drawn through the 2-D layer
// at scale 2 into JUCE ARGB images (the layer's own pixel layout), headless,
// in both themes. The pictures are saved as PNG under the build folder
// (test-images/) for a person to look at; the probes check that every item
// inks inside its bounds and nothing outside the page, and that each page
// covers its own panel regions and leaves the other page's alone.

#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "definitions/ProductTables.h"

#include "platform/canvas/SkSurface.h"

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures"
#endif

namespace drawing_pages_image_test {

namespace
{

using Json = nlohmann::json;
using juce::WMDrawingData;

constexpr int kPageWidth = 826;
/** The advanced layer: both advanced pages side by side, the second one page and its gap (364) right of the window. */
constexpr int kAdvancedPageWidth = 1190;
constexpr int kPageHeight = 410;
/** Room around the page in the probe pictures, where no ink may land. */
constexpr int kMargin = 24;
/** Device pixels per page unit, as on a display of double density. */
constexpr int kScale = 2;

Json const& description()
{
    static Json const parsed = juce::WMDrawingJSON::parseGzippedJson(
        BinaryData::WMDrawing_json_gz, static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize));
    return parsed;
}

/** A rectangle in page units as device pixels of the probe pictures. */
juce::Rectangle<int> onPicture(juce::Rectangle<int> area)
{
    return (area + juce::Point<int>(kMargin, kMargin)) * kScale;
}

/** A clear picture `pageWidth` wide with `draw` painted onto its pixels through the 2-D layer, in page units. */
juce::Image picture(std::function<void(SkCanvas*)> const& draw, int pageWidth)
{
    int const width = (pageWidth + 2 * kMargin) * kScale;
    int const height = (kPageHeight + 2 * kMargin) * kScale;
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(width, height), pixels.data,
                                               static_cast<std::size_t>(pixels.lineStride));
    if (surface == nullptr)
    {
        ADD_FAILURE() << "no surface";
        return image;
    }
    auto* canvas = surface->getCanvas();
    canvas->scale(kScale, kScale);
    canvas->translate(kMargin, kMargin);
    draw(canvas);
    return image;
}

/** How many pixels of the rectangle have any ink (alpha above 0). */
int inkedPixels(juce::Image const& picture, juce::Rectangle<int> area)
{
    juce::Image::BitmapData const pixels(picture, juce::Image::BitmapData::readOnly);
    area = area.getIntersection(picture.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += reinterpret_cast<juce::PixelARGB const*>(pixels.getPixelPointer(x, y))->getAlpha() > 0 ? 1 : 0;
    return count;
}

/** How many pixels of the rectangle are fully opaque. */
int opaquePixels(juce::Image const& picture, juce::Rectangle<int> area)
{
    juce::Image::BitmapData const pixels(picture, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += reinterpret_cast<juce::PixelARGB const*>(pixels.getPixelPointer(x, y))->getAlpha() == 255 ? 1 : 0;
    return count;
}

juce::Rectangle<int> areaOf(WMKDisplayDefinition::Bounds const& b)
{
    return {static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.width), static_cast<int>(b.height)};
}

struct Page
{
    const char* background;
    const char* labels;
    int width;
    /** The panel regions the page covers, and the part of the window it leaves to the other page. */
    std::vector<juce::Rectangle<int>> covers;
    juce::Rectangle<int> leaves;
};

void PrintTo(Page const& page, std::ostream* os)
{
    *os << page.background;
}

std::vector<Page> pages()
{
    juce::Point<int> const kSecondPage(kAdvancedPageWidth - kPageWidth, 0);
    // The main page lies over the advanced one, so it must leave the advanced pane clear.
    juce::Rectangle<int> const mainColumn(0, 0, static_cast<int>(advancedPaneBounds.x), kPageHeight);
    return {
        {"bg", "clump-labels", kPageWidth,
         {areaOf(mainPanelBounds), areaOf(toolbarBounds), areaOf(lowerToolbarBounds), areaOf(sidebarBounds)},
         juce::Rectangle<int>(kPageWidth, kPageHeight).withTrimmedLeft(mainColumn.getRight())},
        {"bg-adv", "clump-labels-adv", kAdvancedPageWidth,
         {areaOf(advancedPaneBounds), areaOf(advancedFooterBounds), areaOf(advancedPaneBounds) + kSecondPage,
          areaOf(advancedFooterBounds) + kSecondPage},
         mainColumn},
    };
}

class DrawingPage : public testing::TestWithParam<Page>
{
};

/** A page's background with its English section labels (the labels last), as one list. */
Json pageList(Page const& page)
{
    Json items = description().at(page.background);
    for (auto const& label : description().at(page.labels).at("en"))
        items.push_back(label);
    return items;
}

TEST_P(DrawingPage, everyItemInksInsideItsBoundsAndNothingOutsideThePage)
{
    auto const& page = GetParam();
    ASSERT_TRUE(description().is_object());
    auto const pageArea = onPicture({page.width, kPageHeight});
    for (const char* theme : {"default", "dark"})
    {
        WMDrawingData const drawing(pageList(page), theme, {});
        ASSERT_FALSE(drawing.items.empty());
        for (std::size_t i = 0; i < drawing.items.size(); ++i)
        {
            auto const& item = drawing.items[i];
            SCOPED_TRACE(std::string(theme) + " item " + std::to_string(i));
            auto const image = picture([&item](SkCanvas* canvas) { item.draw(canvas); }, page.width);
            auto const& b = item.bounds;
            auto const bounds = onPicture(juce::Rectangle<float>(b[0], b[1], b[2], b[3]).toNearestInt());
            EXPECT_GT(inkedPixels(image, bounds), 0) << "no ink inside the item's bounds";
            EXPECT_EQ(inkedPixels(image, image.getBounds()), inkedPixels(image, pageArea)) << "ink outside the page";
        }
    }
}

/** A page in one theme, background and (with labels) its section labels, with kMargin of room on every side. */
juce::Image drawPage(Page const& page, const char* theme, bool withLabels)
{
    WMDrawingData const drawing(withLabels ? pageList(page) : description().at(page.background), theme, {});
    return picture([&drawing](SkCanvas* canvas) { drawing.draw(canvas); }, page.width);
}

TEST_P(DrawingPage, bothThemesCoverTheirRegionsAndAreSavedAsPictures)
{
    auto const& page = GetParam();
    juce::File const folder(VARN_TEST_IMAGES_DIR);
    ASSERT_TRUE(folder.createDirectory());
    for (const char* theme : {"default", "dark"})
    {
        SCOPED_TRACE(theme);
        auto const image = drawPage(page, theme, true);
        auto const backgroundOnly = drawPage(page, theme, false);
        for (auto const& region : page.covers)
            EXPECT_EQ(opaquePixels(image, onPicture(region)), onPicture(region).getWidth() * onPicture(region).getHeight())
                << "region " << region.toString() << " not fully covered";
        EXPECT_EQ(inkedPixels(image, onPicture(page.leaves)), 0) << "ink over the other page";

        // The labels show: each changes pixels of the page where it is drawn.
        juce::Image::BitmapData const withLabels(image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData const without(backgroundOnly, juce::Image::BitmapData::readOnly);
        WMDrawingData const labels(description().at(page.labels).at("en"), theme, {});
        ASSERT_FALSE(labels.items.empty());
        for (auto const& label : labels.items)
        {
            auto const outline = label.path.getBounds();
            auto const area = onPicture(juce::Rectangle<float>::leftTopRightBottom(outline.fLeft, outline.fTop,
                                                                                   outline.fRight, outline.fBottom)
                                            .getSmallestIntegerContainer());
            int changed = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    changed += withLabels.getPixelColour(x, y) != without.getPixelColour(x, y) ? 1 : 0;
            EXPECT_GT(changed, area.getWidth() * area.getHeight() / 8) << "label at " << area.toString();
        }

        auto const file = folder.getChildFile(juce::String("drawing-") + page.background + "-" + theme + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image.getClippedImage(onPicture({page.width, kPageHeight})),
                                                              stream));
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DrawingPage, testing::ValuesIn(pages()),
                         [](auto const& info) { return info.index == 0 ? std::string("main") : std::string("advanced"); });

} // namespace

} // namespace drawing_pages_image_test
