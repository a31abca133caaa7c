// Popup-menu rows in our look: their geometry (tick box, submenu arrow,
// icon, text), colours (disabled, highlighted), icons, measuring (separator,
// minimum width, header), the header, hosted-component and drawing rows, and
// a picture of a menu in both themes. Rows are drawn into JUCE images with
// JUCE's software renderer, headless.

#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "tests/ui/toolkit/core/LookAndFeelTestSupport.h"
#include "ui/toolkit/widgets/WMKDrawableCustomComponent.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"
#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace popup_menu_rows_test {

namespace
{

/**
    The bounding box of the ink inside `within`, empty when there is none:
    over a transparent image the pixels whose alpha exceeds a faint edge,
    over a background the pixels that differ from it by more than that.
*/
juce::Rectangle<int> inkBounds(juce::Image const& image, juce::Rectangle<int> within,
                               std::optional<juce::Colour> background = std::nullopt)
{
    // With a background, one channel differing by more than 24 levels is enough to count as ink;
    // without one, alpha alone decides, so a dark and a light glyph count alike.
    auto isInk = [&background](juce::Colour p) {
        if (!background.has_value())
            return p.getAlpha() > 24;
        auto far = [](int a, int b) { return std::abs(a - b) > 24; };
        return far(p.getAlpha(), background->getAlpha()) || far(p.getRed(), background->getRed())
               || far(p.getGreen(), background->getGreen()) || far(p.getBlue(), background->getBlue());
    };
    // Clipping first lets callers pass boxes that reach past the image and keeps the pixel reads
    // in range.
    within = within.getIntersection(image.getBounds());
    // Starts as an inverted box, with the right edge left of the left edge. The first ink pixel
    // sets all four limits; when none is found, or the area is empty, the box stays inverted and
    // the check after the loops returns an empty rectangle.
    int left = within.getRight(), top = within.getBottom(), right = within.getX() - 1, bottom = within.getY() - 1;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (isInk(image.getPixelAt(x, y)))
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < left)
        return {};
    // The limits are inclusive, hence the + 1: ink from x 4 to x 17 is 14 wide.
    return { left, top, right - left + 1, bottom - top + 1 };
}

juce::Rectangle<int> inkBounds(juce::Image const& image)
{
    return inkBounds(image, image.getBounds());
}

/** The most opaque pixel of the image (its text's solid core). */
juce::Colour mostOpaque(juce::Image const& image)
{
    // Starts fully transparent and is replaced on a strictly higher alpha, so a blank image gives
    // transparent black and among equals the first in row order wins.
    juce::Colour best(0u);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt(x, y);
    return best;
}

/** Two colours within 2 levels per channel (JUCE's images keep premultiplied bytes). */
::testing::AssertionResult nearColour(juce::Colour actual, std::uint32_t expected)
{
    juce::Colour const e(expected);
    // Dividing the alpha back out magnifies rounding: at alpha 0x4c (76) one stored step is 255 /
    // 76, about 3.4 levels, and half a step of error stays under 2.
    auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    if (close(actual.getAlpha(), e.getAlpha()) && close(actual.getRed(), e.getRed())
        && close(actual.getGreen(), e.getGreen()) && close(actual.getBlue(), e.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << " is not " << e.toDisplayString(true);
}

/** A submenu holding one item, or only separators. */
std::unique_ptr<juce::PopupMenu> submenu(bool onlySeparators)
{
    auto menu = std::make_unique<juce::PopupMenu>();
    if (onlySeparators)
    {
        // JUCE drops leading separators; a custom separator item keeps them.
        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        menu->addItem(separator);
        menu->addItem(separator);
    }
    else
        menu->addItem(1, "Inner");
    return menu;
}

// An ID of 0 changes when a submenu arrow appears, so the default is 7 and a test that needs 0
// passes it.
juce::PopupMenu::Item row(juce::String text, int id = 7)
{
    juce::PopupMenu::Item item;
    item.text = std::move(text);
    item.itemID = id;
    return item;
}

/** A drawing of two filled rectangles whose bounds span (2, 3) to (40.2, 17.5), and one item without area. */
juce::WMDrawingData twoBoxDrawing(std::uint32_t colour)
{
    juce::WMDrawingData drawing;
    // The third item is 0 wide and sits far out at (100, 100): if sizes counted it, the drawing
    // row would measure wider than the 57 expected further down.
    for (auto const& bounds : { std::array<float, 4>{ 2.0f, 3.0f, 10.0f, 5.0f },
                                std::array<float, 4>{ 20.0f, 10.0f, 20.2f, 7.5f },
                                std::array<float, 4>{ 100.0f, 100.0f, 0.0f, 40.0f } })
    {
        juce::WMDrawingData::Item item;
        item.bounds = bounds;
        item.fillColour = colour;
        item.path.addRect(SkRect::MakeXYWH(bounds[0], bounds[1], bounds[2], bounds[3]));
        drawing.items.push_back(item);
    }
    return drawing;
}

class PopupMenuRowsTest : public MessageThreadSuite
{
protected:
    static void SetUpTestSuite()
    {
        installed_fonts::installFonts();
        // Defining this function hides the base class's version, so that one has to be called by
        // hand; the fonts go in first, before a test lays out text.
        MessageThreadSuite::SetUpTestSuite();
    }

    // gtest builds the fixture anew for each test, so a theme or colour set on this look-and-feel
    // in one test stays on that test's object.
    juce::WMKLookAndFeel lnf;
    juce::PopupMenu::Options const options;

    /** The row drawn through JUCE's entry point into a transparent image of the row's size. */
    juce::Image drawRow(juce::PopupMenu::Item const& item, int width, int height, bool highlighted = false)
    {
        // The software image type keeps the pixels in ordinary memory, and the image starts
        // cleared, so a pixel with alpha is one the row drew.
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        lnf.drawPopupMenuItemWithOptions(g, { 0, 0, width, height }, highlighted, item, options);
        return image;
    }

    /** The laid-out size of a non-header row's text, as measuring truncates it. */
    juce::Point<int> textSize(std::string const& text)
    {
        // Goes through the look-and-feel's own paragraph cache, with the palette's text colour as
        // part of the lookup. The casts drop fractions, so 30.9 counts as 30, and expected sizes
        // must be built from these truncated values.
        auto* const paragraph = juce::WMKLookAndFeel::getCachedParagraph(
            lnf.mMenuParagraphs, text, lnf.mPalette.find(juce::PopupMenu::textColourId).value_or(0));
        return { static_cast<int>(paragraph->mParagraph->getLongestLine()),
                 static_cast<int>(paragraph->mParagraph->getHeight()) };
    }
};

TEST_F(PopupMenuRowsTest, TickArrowAndTextKeepToTheirBoxesInAWideRow)
{
    // 200 × 24: p 5, a 188, l 6, tick box (4, 1)–(18, 23), arrow box (178, 1)–(194, 23), text from x 20.
    auto ticked = row("");
    ticked.isTicked = true;
    // An empty text leaves the tick as the sole ink, so its box can be checked alone; the arrow
    // gets the same treatment below.
    auto const tick = inkBounds(drawRow(ticked, 200, 24));
    ASSERT_FALSE(tick.isEmpty()) << "the tick draws";
    EXPECT_TRUE(juce::Rectangle<int>(4, 1, 14, 22).contains(tick)) << tick.toString();

    auto withSubmenu = row("");
    withSubmenu.subMenu = submenu(false);
    auto const arrow = inkBounds(drawRow(withSubmenu, 200, 24));
    ASSERT_FALSE(arrow.isEmpty()) << "the arrow draws";
    EXPECT_TRUE(juce::Rectangle<int>(178, 1, 16, 22).contains(arrow)) << arrow.toString();

    auto const text = inkBounds(drawRow(row("Oversampling"), 200, 24));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.getX(), 20) << text.toString();
    EXPECT_LE(text.getX(), 22) << "a letter's side bearing at most";
    EXPECT_GE(text.getY(), 2);
    EXPECT_LT(text.getRight(), 178);

    // All three together: nothing strays outside the three boxes.
    auto all = row("Oversampling");
    all.isTicked = true;
    all.subMenu = submenu(false);
    auto const image = drawRow(all, 200, 24);
    // The earlier single drawings serve as the reference: the leftmost ink is still the tick's and
    // the right end still holds exactly the arrow, so the parts do not shift one another.
    EXPECT_EQ(inkBounds(image, { 0, 0, 200, 24 }).getX(), tick.getX());
    EXPECT_EQ(inkBounds(image, { 160, 0, 40, 24 }), arrow);
    EXPECT_TRUE(inkBounds(image, { 0, 0, 4, 24 }).isEmpty());
    EXPECT_TRUE(inkBounds(image, { 194, 0, 6, 24 }).isEmpty());
}

TEST_F(PopupMenuRowsTest, RowGeometry)
{
    struct Case
    {
        char const* name;
        juce::Rectangle<int> area;
        bool header, arrow, icon;
        int padding, available, tickWidth, remaining, textX;
        SkRect tickBox, arrowBox, iconBox;
    };
    // In a 200-wide row, a 1-pixel margin and padding of 5 on both sides leave 188; the tick
    // column takes 14 (174 left) and an arrow 16 more (158 left). At 40 wide, 40 - 2 - 4 = 34, and
    // 34 - 14 - 16 leaves 4 for the icon. The header row starts at y 30 to check that the boxes
    // move with the area.
    Case const kCases[] = {
        { "200 x 24, arrow", { 0, 0, 200, 24 }, false, true, false, 5, 188, 14, 158, 20,
          SkRect::MakeLTRB(4, 1, 18, 23), SkRect::MakeLTRB(178, 1, 194, 23), {} },
        { "200 x 24, icon", { 0, 0, 200, 24 }, false, false, true, 5, 188, 14, 174, 20,
          SkRect::MakeLTRB(4, 1, 18, 23), {}, SkRect::MakeLTRB(164, 1, 194, 23) },
        { "200 x 24, icon beside the arrow", { 0, 0, 200, 24 }, false, true, true, 5, 188, 14, 158, 20,
          SkRect::MakeLTRB(4, 1, 18, 23), SkRect::MakeLTRB(178, 1, 194, 23), SkRect::MakeLTRB(162, 1, 178, 23) },
        { "40 x 20: 4 px left for an icon", { 0, 0, 40, 20 }, false, true, true, 2, 34, 14, 4, 17,
          SkRect::MakeLTRB(1, 1, 15, 19), SkRect::MakeLTRB(21, 1, 37, 19), SkRect::MakeLTRB(17, 1, 21, 19) },
        { "header", { 0, 30, 200, 24 }, true, false, false, 5, 188, 4, 184, 10,
          SkRect::MakeLTRB(4, 31, 8, 53), {}, {} },
        { "too narrow for anything", { 0, 0, 2, 2 }, false, true, true, 0, 0, 0, 0, 1,
          SkRect::MakeLTRB(-1, 1, -1, 1), SkRect::MakeLTRB(1, 1, 1, 1), SkRect::MakeLTRB(1, 1, 1, 1) },
    };
    // Edges are compared exactly, and `{}` in the table stands for a rectangle with all edges 0,
    // expected where a part is absent.
    auto same = [](SkRect a, SkRect b) {
        return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
    };
    for (auto const& c : kCases)
    {
        auto const layout = juce::WMKLookAndFeel::menuRowLayout(c.area, c.header, c.arrow, c.icon);
        EXPECT_EQ(layout.padding, c.padding) << c.name;
        EXPECT_EQ(layout.available, c.available) << c.name;
        EXPECT_EQ(layout.tickWidth, c.tickWidth) << c.name;
        EXPECT_EQ(layout.remaining, c.remaining) << c.name;
        EXPECT_EQ(layout.textX, c.textX) << c.name;
        EXPECT_TRUE(same(layout.tickBox, c.tickBox)) << c.name;
        EXPECT_TRUE(same(layout.arrowBox, c.arrowBox)) << c.name;
        EXPECT_TRUE(same(layout.iconBox, c.iconBox)) << c.name;
    }
}

TEST_F(PopupMenuRowsTest, ArrowOnlyForASubmenuWithItemsOrForItemIdZero)
{
    struct Case
    {
        char const* name;
        bool hasSubmenu;
        bool onlySeparators;
        int id;
        bool arrow;
    };
    constexpr Case kCases[] = {
        { "no submenu", false, false, 5, false },
        { "submenu with an item", true, false, 5, true },
        { "only separators", true, true, 5, false },
        { "only separators, id 0", true, true, 0, true },
    };
    for (auto const& c : kCases)
    {
        auto item = row("", c.id);
        if (c.hasSubmenu)
            item.subMenu = submenu(c.onlySeparators);
        // The empty text brings no icon, so ink in the last 30 pixels can come from the arrow
        // alone.
        EXPECT_EQ(!inkBounds(drawRow(item, 200, 24), { 170, 0, 30, 24 }).isEmpty(), c.arrow) << c.name;
    }
}

TEST_F(PopupMenuRowsTest, DisabledRowsFadeAndOnlyEnabledOnesHighlight)
{
    // The colour is held in two places, the look-and-feel's own palette and JUCE's colour table;
    // setting both keeps them in agreement whichever one the drawing reads.
    lnf.mPalette.store(juce::PopupMenu::highlightedTextColourId, 0xffff0000);
    lnf.setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffff0000));

    auto disabled = row("Disabled");
    disabled.colour = juce::Colour(0xff336699);
    disabled.isEnabled = false;
    for (bool highlighted : { false, true })
    {
        auto const image = drawRow(disabled, 200, 24, highlighted);
        auto const core = mostOpaque(image);
        // Half of 0xff is 127.5, which rounds up to 0x80. The channels below get a tolerance
        // because at half alpha the premultiplied bytes resolve steps of about two levels.
        EXPECT_EQ(core.getAlpha(), 0x80) << highlighted;
        EXPECT_NEAR(core.getRed(), 0x33, 2);
        EXPECT_NEAR(core.getGreen(), 0x66, 2);
        EXPECT_NEAR(core.getBlue(), 0x99, 2);
        // Pixel (2, 12) lies past the 1-pixel margin and left of the tick box at x 4, so a
        // highlight fill would be the one thing to colour it.
        EXPECT_EQ(image.getPixelAt(2, 12).getARGB(), 0u) << "no highlight fill";
    }

    auto enabled = row("Enabled");
    enabled.colour = juce::Colour(0xff336699);
    auto const plain = mostOpaque(drawRow(enabled, 200, 24));
    EXPECT_EQ(plain.getARGB(), 0xff336699) << "the item's own colour when not highlighted";

    auto const image = drawRow(enabled, 200, 24, true);
    EXPECT_TRUE(nearColour(image.getPixelAt(2, 12), 0x4c3388ff)) << "the highlight fill";
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0u) << "a 1-pixel margin around the fill";
    // The text's core is red over the fill: the highlighted text colour, not the item's.
    bool redCore = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 20; x < 120; ++x)
        {
            auto const p = image.getPixelAt(x, y);
            redCore = redCore || (p.getRed() > 240 && p.getGreen() < 16 && p.getBlue() < 16);
            // No solid pixel may keep the item's colour, 0x336699. The alpha limit of 200 spares
            // the fill, whose alpha is 0x4c, or 76.
            EXPECT_FALSE(p.getRed() < 0x40 && p.getGreen() > 0x55 && p.getGreen() < 0x77 && p.getAlpha() > 200);
        }
    EXPECT_TRUE(redCore);
}

TEST_F(PopupMenuRowsTest, IconsByItemText)
{
    struct Case
    {
        char const* text;
        bool header;
        char const* glyph;
    };
    // The match is case-sensitive and a known word with letters added does not count: "Copy as
    // url" and "Languages" get nothing. Two texts can share one glyph, a header gets none even
    // with a matching text, and an empty string means no icon.
    constexpr Case kCases[] = {
        { "Language", false, "\uE11C" },
        { "MIDI Learn", false, "\uE120" },
        { "Diagnostics", false, "\uE11E" },
        { "Preferences", false, "\uE104" },
        { "Reset Meters", false, "\uE11F" },
        { "Open Manual", false, "\uE11B" },
        { "Manual", false, "\uE11B" },
        { "Copy as URL", false, "\uE11D" },
        { "Copy as URL (short)", false, "\uE11D" },
        { "Language", true, "" },
        { "Open Manual", true, "" },
        { "Languages", false, "" },
        { "Manuals", false, "" },
        { "Copy as url", false, "" },
        { "", false, "" },
    };
    for (auto const& c : kCases)
        EXPECT_EQ(juce::WMKLookAndFeel::getMenuItemIcon(c.text, c.header), c.glyph)
            << '"' << c.text << '"' << (c.header ? " header" : "");
}

TEST_F(PopupMenuRowsTest, IconSitsAtTheRightEndBeforeTheText)
{
    auto const image = drawRow(row("Preferences"), 200, 24);
    // Without an arrow the icon box is 30 wide at the end: (164, 1)–(194, 23).
    auto const icon = inkBounds(image, { 150, 0, 50, 24 });
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_GE(icon.getX(), 164);
    EXPECT_LE(icon.getRight(), 194);

    // The icon is the glyph in the text colour at three quarters of its alpha, size 14, in its box.
    juce::Image expected(juce::Image::ARGB, 200, 24, true, juce::SoftwareImageType());
    {
        juce::Graphics g(expected);
        juce::drawSkiaIntoGraphics(
            g,
            [](SkCanvas* canvas) {
                // 0xa3 is 163, three quarters of alpha 0xd9: 217 × 0.75 = 162.75. Drawing the
                // reference with the same helper, box and size lets the edges be compared pixel
                // for pixel, antialiasing included.
                juce::WMKLookAndFeel::drawTextLine(canvas, "\uE104", 0xa3000000, SkRect::MakeLTRB(164, 1, 194, 23),
                                                   14.0f);
            },
            { 0.0f, 0.0f, 200.0f, 24.0f });
    }
    // The assertion leaves the test at the first mismatch instead of reporting up to 24 × 50 =
    // 1200 pixels.
    for (int y = 0; y < 24; ++y)
        for (int x = 150; x < 200; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getARGB(), expected.getPixelAt(x, y).getARGB()) << x << ", " << y;
}

TEST_F(PopupMenuRowsTest, Measuring)
{
    // -1 is no valid size, so a measurement that left an output alone would show up.
    int width = -1, height = -1;
    lnf.getIdealPopupMenuItemSizeWithOptions("anything at all", true, 24, width, height, options);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 8);

    auto const gain = textSize("Gain");
    lnf.getIdealPopupMenuItemSizeWithOptions("Gain", false, 24, width, height, options);
    EXPECT_EQ(width, gain.x + 34);
    EXPECT_EQ(height, gain.y + 4);
    // Guards against text that lays out to nothing: with a zero width the sums above would pass
    // without measuring a glyph.
    EXPECT_GT(gain.x, 0);

    // The minimum width is added to the row's own width and does not act as a lower limit: the
    // text width plus 34 plus 120.
    auto const wide = options.withMinimumWidth(120);
    lnf.getIdealPopupMenuItemSizeWithOptions("Gain", false, 24, width, height, wide);
    EXPECT_EQ(width, gain.x + 34 + 120);

    // For an icon row the 30 takes the place of the minimum width, so both option sets give the
    // same result.
    auto const language = textSize("Language");
    for (auto const* o : { &options, &wide })
    {
        lnf.getIdealPopupMenuItemSizeWithOptions("Language", false, 24, width, height, *o);
        EXPECT_EQ(width, language.x + 34 + 30) << "an icon row adds 30 whatever the minimum width";
    }

    // Fetches the paragraph with the header's own style, since the cache lookup depends on style
    // as well as text. A header adds 7 to the paragraph's height, against 4 for a plain row.
    auto* const header = lnf.mMenuParagraphs.get("Gain", juce::WMKTextStyle(2, 0xd9000000, 0, 0xff111111, 0, 14.0f));
    lnf.measureMenuRow("Gain", false, -1, width, height, options, true);
    EXPECT_EQ(width, static_cast<int>(header->mParagraph->getLongestLine()) + 34);
    EXPECT_EQ(height, static_cast<int>(header->mParagraph->getHeight()) + 7);

    // Empty text leaves the bare additions, 34 by 4; the standard height of 24 does not serve as a
    // floor.
    lnf.getIdealPopupMenuItemSizeWithOptions("", false, 24, width, height, options);
    EXPECT_EQ(width, 34);
    EXPECT_EQ(height, 4);
}

TEST_F(PopupMenuRowsTest, HeaderIsAnUntriggeredRowMeasuredAsAHeader)
{
    juce::PopupMenu menu;
    juce::WMKPopupMenu::addHeader(menu, "Language");
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    auto& item = items.getItem();
    EXPECT_EQ(item.itemID, -1);
    EXPECT_EQ(item.text, "Language");
    EXPECT_EQ(item.subMenu, nullptr);
    ASSERT_NE(item.customComponent, nullptr);
    EXPECT_FALSE(item.customComponent->isTriggeredAutomatically()) << "a click neither chooses nor closes";
    EXPECT_EQ(item.customComponent->getName(), "Language");

    auto& header = *item.customComponent;
    // Used outside a menu window, the header has no parent to inherit a look from, so it is set by
    // hand.
    header.setLookAndFeel(&lnf);
    int width = -1, height = -1;
    header.getIdealSize(width, height);
    int expectedWidth = 0, expectedHeight = 0;
    lnf.measureMenuRow("Language", false, -1, expectedWidth, expectedHeight, options, true);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    int rowWidth = 0, rowHeight = 0;
    // With the header flag off, "Language" gains the 30 pixels of its icon, so a header measured
    // as a plain row would be caught.
    lnf.measureMenuRow("Language", false, -1, rowWidth, rowHeight, options, false);
    EXPECT_NE(width, rowWidth) << "a header has no icon and a heavier font";

    // Under another look-and-feel a header reports nothing and draws nothing.
    juce::LookAndFeel_V4 other;
    header.setLookAndFeel(&other);
    // Arbitrary values: finding them unchanged afterwards shows that the header did not write its
    // outputs.
    width = 11;
    height = 13;
    header.getIdealSize(width, height);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 13);
    // `other` is destroyed before `menu`, which holds the header; JUCE asserts when a
    // look-and-feel dies while a component still uses it, so the header is detached first.
    header.setLookAndFeel(nullptr);
}

TEST_F(PopupMenuRowsTest, HeaderDrawsItsTextAfterANarrowTickBox)
{
    juce::PopupMenu menu;
    juce::WMKPopupMenu::addHeader(menu, "Section");
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    auto& header = *items.getItem().customComponent;
    // Nothing lays the component out here and `paint` is called directly, so without these bounds
    // the header would have no area to draw in.
    header.setBounds(0, 0, 200, 24);

    juce::Image image(juce::Image::ARGB, 200, 24, true, juce::SoftwareImageType());
    header.setLookAndFeel(&lnf);
    {
        juce::Graphics g(image);
        header.paint(g);
    }
    auto const ink = inkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    // l 6, k 4: the text starts at 10, 4 px down.
    EXPECT_GE(ink.getX(), 10);
    EXPECT_LE(ink.getX(), 12);
    EXPECT_GE(ink.getY(), 4);

    juce::LookAndFeel_V4 other;
    header.setLookAndFeel(&other);
    // The image is reused, so ink from the first pass has to go or the emptiness check would see
    // it.
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        header.paint(g);
    }
    EXPECT_TRUE(inkBounds(image).isEmpty());
    header.setLookAndFeel(nullptr);
}

TEST_F(PopupMenuRowsTest, HostingRowTakesItsContentsSizeAndFillsOnlyWhileHighlighted)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize(180, 60);
    // The raw pointer stays usable after the move because the row owns the content and outlives
    // each use here.
    auto* const contentPointer = content.get();
    juce::WMKPopupMenu::CustomComponent hosting(std::move(content), 850);
    EXPECT_EQ(hosting.mContent.get(), contentPointer);
    EXPECT_EQ(contentPointer->getParentComponent(), &hosting);
    EXPECT_TRUE(contentPointer->isVisible());
    EXPECT_FALSE(hosting.isTriggeredAutomatically());
    EXPECT_TRUE(hosting.isTimerRunning());
    // The timer already runs before a press, at an interval of 1000 that differs from the 850
    // passed to the constructor.
    EXPECT_EQ(hosting.getTimerInterval(), 1000);
    // Shrinking the content after construction leaves the row's ideal size at 180 by 60: the size
    // is taken when the row is built.
    contentPointer->setSize(10, 10);
    int width = 0, height = 0;
    hosting.getIdealSize(width, height);
    EXPECT_EQ(width, 180);
    EXPECT_EQ(height, 60);

    hosting.setLookAndFeel(&lnf);
    hosting.setBounds(0, 0, 40, 20);
    for (bool highlighted : { false, true })
    {
        hosting.setHighlighted(highlighted);
        juce::Image image(juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            hosting.paint(g);
        }
        auto const fill = highlighted ? 0x4c3388ffu : 0u;
        // (1, 1) and (38, 18) are the outermost corners of the fill in a 40 × 20 row with a
        // 1-pixel margin, so a fill too small by one pixel fails.
        EXPECT_TRUE(nearColour(image.getPixelAt(1, 1), fill)) << highlighted;
        EXPECT_TRUE(nearColour(image.getPixelAt(38, 18), fill)) << highlighted;
        EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0u);
        for (auto const& [x, y] : { std::pair{ 39, 10 }, std::pair{ 20, 19 }, std::pair{ 0, 10 }, std::pair{ 20, 0 } })
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(), 0u) << "the 1-pixel margin at " << x << ", " << y;
    }
    hosting.setLookAndFeel(nullptr);
}

TEST_F(PopupMenuRowsTest, DrawingRowSizesToItsDrawingAndNeedsOurLook)
{
    auto item = row("Tape");
    item.isTicked = true;
    juce::WMKDrawableCustomComponent drawable(item, twoBoxDrawing(0xff00aa00), twoBoxDrawing(0xffaa0000));
    EXPECT_TRUE(drawable.isTriggeredAutomatically());
    int width = 0, height = 0;
    drawable.getIdealSize(width, height);
    // The drawing is moved right by 16 and sizes round up: 16 + 40.2 = 56.2 gives 57, and 17.5
    // gives 18. Both run from the origin, not from the drawing's left and top at (2, 3).
    EXPECT_EQ(width, 57);
    EXPECT_EQ(height, 18);

    juce::WMKDrawableCustomComponent empty(item, {}, {});
    empty.getIdealSize(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 0);

    drawable.setBounds(0, 0, 80, 24);
    auto paint = [&drawable] {
        juce::Image image(juce::Image::ARGB, 80, 24, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        drawable.paint(g);
        return image;
    };
    drawable.setLookAndFeel(&lnf);
    for (bool highlighted : { false, true })
    {
        drawable.setHighlighted(highlighted);
        auto const image = paint();
        // The drawing moved 16 right: its first box covers (18, 3)–(28, 8).
        auto const expected = highlighted ? 0xffaa0000u : 0xff00aa00u;
        EXPECT_EQ(image.getPixelAt(22, 5).getARGB(), expected) << highlighted;
        EXPECT_EQ(image.getPixelAt(6, 5).getARGB() != expected, true);
        EXPECT_FALSE(inkBounds(image, { 0, 0, 18, 24 }).isEmpty()) << "the row's tick";
    }

    juce::LookAndFeel_V4 other;
    drawable.setLookAndFeel(&other);
    EXPECT_TRUE(inkBounds(paint()).isEmpty());
    drawable.setLookAndFeel(nullptr);
}

/** A menu as JUCE would stack it: a header, a ticked row with a submenu, a disabled row, a drawing row, a separator. */
TEST_F(PopupMenuRowsTest, MenuPicturesInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        lnf.setTheme(theme);
        constexpr int kWidth = 220;
        // Five rows of 24 and a separator of 8 make 128. The tops are 0 for the header, 24 ticked,
        // 48 disabled, 72 "Open Manual", 96 separator and 104 drawing; the checks at the end rely
        // on this order.
        juce::Image image(juce::Image::ARGB, kWidth, 24 * 5 + 8, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.fillAll(lnf.findColour(juce::PopupMenu::backgroundColourId));
        int y = 0;
        // Moves the origin to the next free row and clips to it, so a row that draws outside its
        // height cannot mark its neighbours; then advances `y`.
        auto paintRow = [&](juce::PopupMenu::Item const& item, int height, bool highlighted) {
            g.saveState();
            g.setOrigin(0, y);
            g.reduceClipRegion(0, 0, kWidth, height);
            lnf.drawPopupMenuItemWithOptions(g, { 0, 0, kWidth, height }, highlighted, item, options);
            g.restoreState();
            y += height;
        };
        auto paintComponent = [&](juce::Component& component) {
            component.setLookAndFeel(&lnf);
            component.setBounds(0, 0, kWidth, 24);
            g.saveState();
            g.setOrigin(0, y);
            g.reduceClipRegion(0, 0, kWidth, 24);
            component.paint(g);
            g.restoreState();
            component.setLookAndFeel(nullptr);
            y += 24;
        };

        juce::PopupMenu menu;
        juce::WMKPopupMenu::addHeader(menu, "Oversampling");
        juce::PopupMenu::MenuItemIterator items(menu);
        ASSERT_TRUE(items.next());
        paintComponent(*items.getItem().customComponent);

        auto ticked = row("Twice");
        ticked.isTicked = true;
        ticked.subMenu = submenu(false);
        paintRow(ticked, 24, true);

        auto disabled = row("Four times");
        disabled.isEnabled = false;
        paintRow(disabled, 24, false);
        paintRow(row("Open Manual"), 24, false);

        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        paintRow(separator, 8, false);

        auto drawnItem = row("");
        drawnItem.isTicked = true;
        std::uint32_t const drawn = lnf.mPalette.find(0x3000005).value_or(0);
        juce::WMKDrawableCustomComponent drawable(drawnItem, twoBoxDrawing(drawn), twoBoxDrawing(drawn));
        paintComponent(drawable);

        // Ink inside each row's text box, from the header (text at 10) to the row with the icon.
        auto const background = lnf.findColour(juce::PopupMenu::backgroundColourId);
        // The ticked row is drawn highlighted, so its ink has to be told from the fill blended
        // over the background; against the plain background the fill itself could count as ink.
        auto const highlight = lnf.findColour(juce::PopupMenu::backgroundColourId)
                                   .overlaidWith(lnf.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        EXPECT_FALSE(inkBounds(image, { 10, 4, 100, 20 }, background).isEmpty()) << "header, theme " << theme;
        EXPECT_FALSE(inkBounds(image, { 20, 26, 100, 20 }, highlight).isEmpty()) << "ticked row, theme " << theme;
        for (int rowTop : { 48, 72 })
            EXPECT_FALSE(inkBounds(image, { 20, rowTop + 2, 100, 20 }, background).isEmpty())
                << "row at " << rowTop << ", theme " << theme;
        // In a 220-wide row an icon would sit between x 184 and 214, and the area checked on the
        // disabled row runs up to x 210.
        EXPECT_TRUE(inkBounds(image, { 120, 50, 90, 20 }, background).isEmpty()) << "no icon on a plain row";

        auto const folder = std::filesystem::path(VARN_TEST_IMAGES_DIR);
        std::filesystem::create_directories(folder);
        std::string const name = std::string("menu-rows-") + (theme == 1 ? "dark" : "light") + ".png";
        juce::File const png(juce::String((folder / name).string()));
        // JUCE's file stream appends to an existing file, so a picture left by an earlier run must
        // go first.
        png.deleteFile();
        juce::FileOutputStream out(png);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        std::cout << "[ menu ] " << png.getFullPathName() << std::endl;
    }
}

} // namespace

} // namespace popup_menu_rows_test
