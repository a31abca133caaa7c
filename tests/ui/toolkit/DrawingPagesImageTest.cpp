// The two pages of the embedded drawing description drawn with JUCE's
// software renderer, headless, in both themes: paths filled and stroked,
// gradients as linear gradients, shadows as plain fills inside their clip
// rectangle. The pictures are saved as PNG under the build folder
// (test-images/) for a person to look at; the probes check that every item
// inks inside its bounds and nothing outside the page, and that each page
// covers its own panel regions and leaves the other page's alone.

#include "ui/toolkit/WMDrawingJSON.h"

#include "product/definitions/ProductTables.h"

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#ifndef VARN_TEST_IMAGE_DIR
#error "VARN_TEST_IMAGE_DIR must name the folder for the pictures"
#endif

namespace drawing_pages_image_test {

namespace
{

using Json = nlohmann::json;

constexpr int kPageWidth = 826;
constexpr int kPageHeight = 410;
/** Room around the page in the probe pictures, where no ink may land. */
constexpr int kMargin = 24;

Json const& description()
{
    static Json const parsed = juce::WMDrawingJSON::parseGzippedJson(
        BinaryData::WMDrawing_json_gz, static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize));
    return parsed;
}

juce::Colour colourOf(Json const& argb)
{
    return juce::Colour(argb.get<std::uint32_t>());
}

juce::Path pathOf(Json const& item)
{
    juce::Path path;
    auto const& pts = item.at("sk_pts");
    std::size_t p = 0;
    auto const point = [&pts, &p] {
        auto const& xy = pts.at(p++);
        return juce::Point<float>(xy.at(0).get<float>(), xy.at(1).get<float>());
    };
    for (auto const& verb : item.at("sk_verbs"))
    {
        switch (verb.get<int>())
        {
            case 0: path.startNewSubPath(point()); break;
            case 1: path.lineTo(point()); break;
            case 2: { auto const c = point(); path.quadraticTo(c, point()); break; }
            case 4: { auto const c1 = point(); auto const c2 = point(); path.cubicTo(c1, c2, point()); break; }
            case 5: path.closeSubPath(); break;
            default: ADD_FAILURE() << "verb " << verb; break;
        }
    }
    return path;
}

/** One item in one theme (its "default" style when it has none for the theme). */
void drawItem(juce::Graphics& g, Json const& item, std::string const& theme)
{
    auto const path = pathOf(item);
    auto const& style = item.contains(theme) ? item.at(theme) : item.at("default");
    if (style.contains("shadow"))
    {
        auto const& shadow = style.at("shadow");
        auto const& clip = shadow.at(2);
        juce::Graphics::ScopedSaveState const saved(g);
        g.reduceClipRegion(clip.at(0).get<int>(), clip.at(1).get<int>(), clip.at(2).get<int>(), clip.at(3).get<int>());
        auto const opacity = juce::jlimit(0.0f, 1.0f, shadow.at(1).get<float>());
        g.setColour(colourOf(shadow.at(3)).withAlpha(static_cast<std::uint8_t>(std::lround(opacity * 255.0f))));
        g.fillPath(path);
    }
    else if (style.contains("fill"))
    {
        auto const& fill = style.at("fill");
        if (fill.at(0) == "f")
            g.setColour(colourOf(fill.at(1)));
        else
        {
            auto const& a = fill.at(1).at(0);
            auto const& b = fill.at(1).at(1);
            g.setGradientFill(juce::ColourGradient(colourOf(a.at(0)), a.at(1).at(0).get<float>(), a.at(1).at(1).get<float>(),
                                                   colourOf(b.at(0)), b.at(1).at(0).get<float>(), b.at(1).at(1).get<float>(),
                                                   false));
        }
        g.fillPath(path);
    }
    if (style.contains("stroke"))
    {
        g.setColour(colourOf(style.at("stroke").at(0)));
        g.strokePath(path, juce::PathStrokeType(style.at("stroke").at(1).get<float>()));
    }
}

juce::Image blankPicture(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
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
    // The main page lies over the advanced one, so it must leave the advanced pane clear.
    juce::Rectangle<int> const mainColumn(0, 0, static_cast<int>(advancedPaneBounds.x), kPageHeight);
    return {
        {"bg", "clump-labels",
         {areaOf(mainPanelBounds), areaOf(toolbarBounds), areaOf(lowerToolbarBounds), areaOf(sidebarBounds)},
         juce::Rectangle<int>(kPageWidth, kPageHeight).withTrimmedLeft(mainColumn.getRight())},
        {"bg-adv", "clump-labels-adv", {areaOf(advancedPaneBounds), areaOf(advancedFooterBounds)}, mainColumn},
    };
}

class DrawingPage : public testing::TestWithParam<Page>
{
};

TEST_P(DrawingPage, everyItemInksInsideItsBoundsAndNothingOutsideThePage)
{
    auto const& page = GetParam();
    ASSERT_TRUE(description().is_object());
    juce::Rectangle<int> const pageArea(kMargin, kMargin, kPageWidth, kPageHeight);
    for (const char* theme : {"default", "dark"})
    {
        Json items = description().at(page.background);
        for (auto const& label : description().at(page.labels).at("en"))
            items.push_back(label);
        for (auto const& item : items)
        {
            SCOPED_TRACE(std::string(theme) + " " + item.value("tag", "") + " " + item.at("sk_pts").dump().substr(0, 60));
            auto picture = blankPicture(kPageWidth + 2 * kMargin, kPageHeight + 2 * kMargin);
            {
                juce::Graphics g(picture);
                g.setOrigin(kMargin, kMargin);
                drawItem(g, item, theme);
            }
            auto const& b = item.at("bounds");
            juce::Rectangle<int> const bounds(kMargin + b.at(0).get<int>(), kMargin + b.at(1).get<int>(),
                                              b.at(2).get<int>(), b.at(3).get<int>());
            EXPECT_GT(inkedPixels(picture, bounds), 0) << "no ink inside the item's bounds";
            EXPECT_EQ(inkedPixels(picture, picture.getBounds()), inkedPixels(picture, pageArea))
                << "ink outside the page";
        }
    }
}

/** A page in one theme, background and labels, drawn with kMargin of room on every side. */
juce::Image drawPage(Page const& page, const char* theme, bool withLabels)
{
    auto picture = blankPicture(kPageWidth + 2 * kMargin, kPageHeight + 2 * kMargin);
    juce::Graphics g(picture);
    g.setOrigin(kMargin, kMargin);
    for (auto const& item : description().at(page.background))
        drawItem(g, item, theme);
    if (withLabels)
        for (auto const& item : description().at(page.labels).at("en"))
            drawItem(g, item, theme);
    return picture;
}

TEST_P(DrawingPage, bothThemesCoverTheirRegionsAndAreSavedAsPictures)
{
    auto const& page = GetParam();
    juce::File const folder(VARN_TEST_IMAGE_DIR);
    ASSERT_TRUE(folder.createDirectory());
    for (const char* theme : {"default", "dark"})
    {
        SCOPED_TRACE(theme);
        auto const picture = drawPage(page, theme, true);
        auto const backgroundOnly = drawPage(page, theme, false);
        for (auto const& region : page.covers)
            EXPECT_EQ(opaquePixels(picture, region.translated(kMargin, kMargin)), region.getWidth() * region.getHeight())
                << "region " << region.toString() << " not fully covered";
        EXPECT_EQ(inkedPixels(picture, page.leaves.translated(kMargin, kMargin)), 0) << "ink over the other page";

        // The labels show: each changes pixels of the page where it is drawn.
        juce::Image::BitmapData const withLabels(picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData const without(backgroundOnly, juce::Image::BitmapData::readOnly);
        for (auto const& label : description().at(page.labels).at("en"))
        {
            auto const area = pathOf(label).getBounds().getSmallestIntegerContainer().translated(kMargin, kMargin);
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
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(
            picture.getClippedImage({kMargin, kMargin, kPageWidth, kPageHeight}), stream));
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DrawingPage, testing::ValuesIn(pages()),
                         [](auto const& info) { return info.index == 0 ? std::string("main") : std::string("advanced"); });

} // namespace

} // namespace drawing_pages_image_test
