// The look-and-feel: theme colours in its palette and in JUCE's colour table,
// the accent tints, control colours, the text-button font, the paragraph
// caches' first-in-first-out eviction, tooltip placement (with a stored
// window scale of 0) and tooltip drawing, saved as pictures in both themes.

#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "tests/ui/toolkit/core/LookAndFeelTestSupport.h"
#include "ui/toolkit/core/WMKControlLookAndFeelMethods.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace look_and_feel_test {

namespace
{

// A control as the look-and-feel sees it: only its parameter index.
struct IndexedControl final : juce::WMKControlLookAndFeelMethods::Control
{
    explicit IndexedControl(int indexToReport) : index(indexToReport) {}
    int getParameterIndex() const noexcept override { return index; }
    int index;
};

// Googletest builds a new fixture for each test, so every test starts with a freshly constructed
// look-and-feel, and a theme or scale set in one test can't reach the next.
class LookAndFeelTest : public MessageThreadSuite
{
protected:
    /** Texts in the installed text font, whichever test asked for a typeface first. */
    static void SetUpTestSuite()
    {
        // This static function hides the base class's function of the same name and googletest
        // calls only this one, so the base set-up has to be called by hand, after the fonts are
        // in.
        installed_fonts::installFonts();
        MessageThreadSuite::SetUpTestSuite();
    }

    juce::WMKLookAndFeel lnf;

    /** The colour of id in the palette, and the same in JUCE's colour table. */
    std::uint32_t colourOf(int id)
    {
        // An id missing from the palette is reported and then read as 0, so the caller's own
        // comparison still runs. ASSERT macros can't be used here because the function returns a
        // value.
        auto const inPalette = lnf.mPalette.find(id);
        EXPECT_TRUE(inPalette.has_value()) << std::hex << id;
        // findColour falls back to a default colour for an id nobody set, so presence in JUCE's
        // table is asked for separately.
        EXPECT_TRUE(lnf.isColourSpecified(id)) << std::hex << id;
        EXPECT_EQ(lnf.findColour(id).getARGB(), inPalette.value_or(0)) << std::hex << id;
        return inPalette.value_or(0);
    }
};

// One colour id with its ARGB value in each theme, alpha in the top byte: 0xd9000000 is black at
// alpha 217 of 255.
struct ThemeColour
{
    int id;
    std::uint32_t light;
    std::uint32_t dark;
};

/** Every theme colour, as written out in the design's tables. */
constexpr ThemeColour kThemeColours[] = {
    { 0x3000005, 0xd9000000, 0xd9ffffff },
    { 0x3000006, 0xfff2f2f2, 0xff0d0d0d },
    { 0x300000b, 0xfff7f7f7, 0xff1a1a1a },
    { 0x3000007, 0x8cff99c4, 0x8cff3388 },
    { 0x3000008, 0xfff2f2f2, 0xff393939 },
    { 0x3000009, 0xfff2f2f2, 0xff2a2a2a },
    { juce::PopupMenu::textColourId, 0xd9000000, 0xd9ffffff },
    { juce::PopupMenu::highlightedTextColourId, 0xd9000000, 0xd9ffffff },
    { juce::PopupMenu::highlightedBackgroundColourId, 0x4c3388ff, 0xa6408fff },
    { juce::PopupMenu::backgroundColourId, 0xfff2f2f2, 0xff2a2a2a },
    { juce::TooltipWindow::backgroundColourId, 0xfff2f2f2, 0xff383838 },
    { juce::TooltipWindow::textColourId, 0xd9000000, 0xd9ffffff },
    { juce::ScrollBar::trackColourId, 0x26000000, 0x26ffffff },
    { juce::ScrollBar::thumbColourId, 0xff737373, 0xffa6a6a6 },
};

/** The colours no theme changes. */
constexpr std::pair<int, std::uint32_t> kBaseColours[] = {
    { 0x3000001, 0xffc32266 },
    { 0x3000002, 0xff6c1339 },
    { 0x3000003, 0xf2ffffff },
    { 0x3000004, 0xbfffffff },
    { juce::ToggleButton::tickColourId, 0xffffffff },
    { juce::TextEditor::outlineColourId, 0xffcf4e84 },
    { juce::TextEditor::focusedOutlineColourId, 0xffffffff },
    { juce::TextEditor::textColourId, 0xffffffff },
    { juce::TextEditor::highlightColourId, 0x6642a1c7 },
};

} // namespace

TEST_F(LookAndFeelTest, themesSetTheirColoursInPaletteAndJuceAndLeaveTheBaseColours)
{
    EXPECT_EQ(lnf.mTheme.load(), 2);
    EXPECT_EQ(lnf.mScalePercent.load(), 100);
    // The loop below finds every listed id, so an equal count also means that the palette holds no
    // id missing from the two tables. A colour added to the palette needs a row in one of them.
    EXPECT_EQ(lnf.mPalette.entries().size(), std::size(kThemeColours) + std::size(kBaseColours));

    // Constructed light, then dark, back to light by 0 and by 2, dark again.
    for (int const theme : { -1, 1, 0, 1, 2 })
    {
        // The pass with -1 sets nothing and so checks the constructor's colours. A dark pass comes
        // before both 0 and 2, so the light values must really be written again and can't be left
        // over.
        if (theme >= 0)
            lnf.setTheme(theme);
        SCOPED_TRACE(theme);
        // Only 1 is dark; 0 and 2 both give the light column.
        bool const dark = theme == 1;
        for (auto const& expected : kThemeColours)
            EXPECT_EQ(colourOf(expected.id), dark ? expected.dark : expected.light) << std::hex << expected.id;
        // Read again after every switch, so a theme that overwrites one of these colours fails
        // here.
        for (auto const& [id, colour] : kBaseColours)
            EXPECT_EQ(colourOf(id), colour) << std::hex << id;
    }
    // The theme is kept as the number passed in: 2 is not folded into 0, although both look the
    // same.
    EXPECT_EQ(lnf.mTheme.load(), 2);
}

TEST_F(LookAndFeelTest, accentTintsComeFromTheAccentHueWithCappedSaturation)
{
    // Both tints have alpha 0x8c, full brightness and a hue near 335 degrees, and differ in
    // saturation: (255 - 153) / 255 = 0.4 for light and (255 - 51) / 255 = 0.8 for dark. They
    // equal the palette's entry 0x3000007.
    EXPECT_EQ(juce::WMKLookAndFeel::accentTint(0), 0x8cff99c4u);
    EXPECT_EQ(juce::WMKLookAndFeel::accentTint(1), 0x8cff3388u);
}

TEST_F(LookAndFeelTest, controlColoursAreTheParameterAccentOfTheTheme)
{
    struct Case
    {
        float red, green, blue;
        // Opaque ARGB. In the third case 0.002 × 255 = 0.51 gives 1, 0.998 × 255 = 254.49 gives
        // 254 and 0.25 × 255 = 63.75 gives 64, so plain truncation would fail.
        std::uint32_t argb;
    };
    // Clamped at both ends; 0.5 × 255 = 127.5 rounds to the even 128, 0.7 × 255 = 178.5 to 178.
    for (auto const& c : { Case{ 1.2f, -0.1f, 0.5f, 0xffff0080 }, Case{ 0.0f, 1.0f, 0.7f, 0xff00ffb2 },
                           Case{ 0.002f, 0.998f, 0.25f, 0xff01fe40 } })
        EXPECT_EQ(juce::WMKLookAndFeel::controlColourFromComponents(c.red, c.green, c.blue), c.argb)
            << c.red << ", " << c.green << ", " << c.blue;

    // Parameter 1's accent is (195, 34, 102) light and (172, 57, 106) dark, also as the controls ask for it.
    juce::WMKControlLookAndFeelMethods const& methods = lnf;
    // Looks an index up directly and through the controls' interface, where the control supplies
    // nothing but its index, and requires the same answer under the theme set at the time of the
    // call.
    auto both = [&](int index) {
        std::uint32_t const direct = lnf.getControlColour(index);
        EXPECT_EQ(methods.getControlColour(IndexedControl{ index }), direct) << index;
        return direct;
    };
    EXPECT_EQ(both(1), 0xffc32266u);
    lnf.setTheme(1);
    EXPECT_EQ(both(1), 0xffac396au);
    EXPECT_EQ(both(11), 0xffa1456bu);
    // Going back to light must bring the first colour back, so the answer follows the current
    // theme and not the first look-up.
    lnf.setTheme(0);
    EXPECT_EQ(both(1), 0xffc32266u);

    // 47 is the last index accepted; the loop below takes the nearest index outside the range on
    // each side.
    EXPECT_NO_THROW(both(47));
    for (int const outside : { 48, -1 })
    {
        for (bool const throughControl : { false, true })
        {
            // A plain try block, because the message is checked as well as the type. An exception
            // of another type leaves the test and fails it.
            try
            {
                if (throughControl)
                    methods.getControlColour(IndexedControl{ outside });
                else
                    lnf.getControlColour(outside);
                ADD_FAILURE() << "index " << outside << " was accepted";
            }
            catch (std::out_of_range const& e)
            {
                // The C++ standard does not fix the text of a failed at(), so a change to how the
                // range is checked must keep this exact wording.
                EXPECT_STREQ(e.what(), "array::at");
            }
        }
    }
}

TEST_F(LookAndFeelTest, textButtonFontIsSevenTenthsOfTheButtonHeight)
{
    // The button never gets a size, so the font height can only come from the argument: 20 × 0.7 =
    // 14 and 30 × 0.7 = 21.
    juce::TextButton button;
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 20).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ(lnf.getTextButtonFont(button, 30).getHeight(), 21.0f);
}

TEST_F(LookAndFeelTest, paragraphCachesEvictFirstInFirstOut)
{
    auto const cached = [](juce::WMKParagraphCache& cache, std::string const& text, std::uint32_t colour) {
        return juce::WMKLookAndFeel::getCachedParagraph(cache, text, colour);
    };
    // The style under which entries made with colour 0 are found, so the contains checks below
    // speak of those entries only.
    juce::WMKTextStyle const style(0, 0, 0, 0xff111111, 0, 14.0f);
    auto& tips = lnf.mTooltipParagraphs;

    // The pointer is compared while its entry is still cached; the entry goes when "three" comes
    // in.
    juce::WMKParagraph* const one = cached(tips, "one", 0);
    cached(tips, "two", 0);
    EXPECT_EQ(cached(tips, "one", 0), one) << "a hit is the same entry";
    cached(tips, "three", 0);
    EXPECT_FALSE(tips.contains("one", style)) << "the oldest goes even though it was just used";
    EXPECT_TRUE(tips.contains("two", style));
    EXPECT_TRUE(tips.contains("three", style));

    // The colour is part of the key: the measured and the drawn tip are two entries.
    cached(tips, "three", 0xd9000000);
    // The cache holds two entries, so the coloured "three" pushes out "two". If the colour were
    // ignored, this would have been a hit and "two" would still be there.
    EXPECT_TRUE(tips.contains("three", style));
    EXPECT_FALSE(tips.contains("two", style));

    auto& menu = lnf.mMenuParagraphs;
    for (int i = 0; i < 20; ++i)
        cached(menu, "item " + std::to_string(i), 0);
    // Twenty entries fill the menu cache exactly, with nothing evicted yet.
    EXPECT_EQ(menu.size(), 20);
    EXPECT_TRUE(menu.contains("item 0", style));
    // This hit must not renew the entry. With least-recently-used eviction "item 20" would push
    // out "item 1" instead of "item 0".
    cached(menu, "item 0", 0);
    cached(menu, "item 20", 0);
    EXPECT_EQ(menu.size(), 20);
    EXPECT_FALSE(menu.contains("item 0", style));
    EXPECT_TRUE(menu.contains("item 1", style));
    EXPECT_TRUE(menu.contains("item 20", style));
}

TEST_F(LookAndFeelTest, cachedParagraphsWrapAt300)
{
    std::string const text = "A long tooltip that explains a control in more words than one line of three hundred "
                             "pixels can hold, so it wraps onto further lines.";
    auto const* paragraph = juce::WMKLookAndFeel::getCachedParagraph(lnf.mTooltipParagraphs, text, 0);
    // A single line, used as the measure of line height. The two entries fill the tooltip cache,
    // so looking up a third here would evict the paragraph still used below.
    auto const* word = juce::WMKLookAndFeel::getCachedParagraph(lnf.mTooltipParagraphs, "A", 0);
    ASSERT_NE(paragraph->mParagraph, nullptr);
    EXPECT_LE(paragraph->mParagraph->getLongestLine(), 300.0f);
    // Two lines would be about 2.0 times the height of one, so passing 2.5 takes at least three.
    EXPECT_GT(paragraph->mParagraph->getHeight(), 2.5f * word->mParagraph->getHeight());

    auto const bounds = lnf.getTooltipBounds(text, { 0, 0 }, { 0, 0, 2000, 2000 });
    // The box follows the longest wrapped line, not the wrap width, plus 10 across and 2 down. The
    // cast drops the fraction: 287.6 would give 297.
    EXPECT_EQ(bounds.getWidth(), static_cast<int>(paragraph->mParagraph->getLongestLine() + 10.0f));
    EXPECT_EQ(bounds.getHeight(), static_cast<int>(paragraph->mParagraph->getHeight() + 2.0f));
}

TEST_F(LookAndFeelTest, tooltipsGoBelowRightOfThePointerInsideTheScaledParentArea)
{
    struct Case
    {
        char const* what;
        // Divides the edges of the parent area only; pointer and size are used as they are. At 200
        // the 800 x 600 area becomes 400 x 300.
        int scalePercent;
        juce::Rectangle<int> parentArea;
        juce::Point<int> pointer;
        juce::Point<int> size;
        juce::Rectangle<int> expected;
    };
    // At scale 1 the far edges would be 100000000 × 100 = 10^10, beyond the range of int, so they
    // have to be clamped to it.
    constexpr int kHuge = 100000000;
    // The tip starts 8 right of and 18 below the pointer. An axis that would pass the edge flips
    // to 8 before the pointer: 390 + 8 + 100 = 498 is over 400, so x is 390 - 8 - 100 = 282. A
    // pointer outside the area is first moved to its edge: (-50, 0) becomes (20, 30), which gives
    // (28, 48).
    Case const cases[] = {
        { "halved area: passes its right edge", 200, { 0, 0, 800, 600 }, { 390, 100 }, { 100, 20 }, { 282, 118, 100, 20 } },
        { "room below right", 100, { 0, 0, 800, 600 }, { 390, 100 }, { 100, 20 }, { 398, 118, 100, 20 } },
        { "passes the bottom: above the pointer", 100, { 0, 0, 800, 600 }, { 100, 590 }, { 100, 20 }, { 108, 562, 100, 20 } },
        { "both edges", 100, { 0, 0, 800, 600 }, { 750, 590 }, { 100, 20 }, { 642, 562, 100, 20 } },
        { "pointer before the area", 100, { 20, 30, 800, 600 }, { -50, 0 }, { 100, 20 }, { 28, 48, 100, 20 } },
        { "pointer beyond the area", 100, { 0, 0, 800, 600 }, { 1000, 700 }, { 100, 20 }, { 692, 572, 100, 20 } },
        { "edges rounded outwards", 400, { 7, 7, 394, 294 }, { 0, 0 }, { 92, 57 }, { 9, 19, 92, 57 } },
        { "scale 0 counts as 100", 0, { 0, 0, 800, 600 }, { 390, 100 }, { 100, 20 }, { 398, 118, 100, 20 } },
        { "negative scale counts as 100", -50, { 0, 0, 800, 600 }, { 0, 0 }, { 10, 2 }, { 8, 18, 10, 2 } },
        { "scaled edges saturate", 1, { 0, 0, kHuge, kHuge }, { 5, 5 }, { 10, 2 }, { 13, 23, 10, 2 } },
    };
    // In the rounding case the edges 7, 401 and 301 divided by 4 become 1, 101 and 76. The tip
    // then ends at 9 + 92 = 101 and 19 + 57 = 76, and touching the edge still counts as fitting.
    for (auto const& c : cases)
        EXPECT_EQ(juce::WMKLookAndFeel::placeTooltip(c.size, c.pointer, c.parentArea, c.scalePercent), c.expected)
            << c.what;
}

TEST_F(LookAndFeelTest, tooltipBoundsAreTheTextSizePlacedAtTheWindowScale)
{
    juce::String const text = "Drive";
    auto const* paragraph = juce::WMKLookAndFeel::getCachedParagraph(lnf.mTooltipParagraphs, text.toStdString(), 0);
    juce::Point<int> const size{ static_cast<int>(paragraph->mParagraph->getLongestLine() + 10.0f),
                                 static_cast<int>(paragraph->mParagraph->getHeight() + 2.0f) };
    // A paragraph without any extent would measure exactly 10 by 2, so these two checks prove that
    // text was laid out.
    EXPECT_GT(size.x, 10);
    EXPECT_GT(size.y, 2);

    juce::Rectangle<int> const parent{ 0, 0, 800, 600 };
    for (int const scale : { 100, 200, 0 })
    {
        lnf.mScalePercent = scale;
        // This pointer makes the scale matter: at 200 the area ends at y 300, so the pointer's 590
        // is pulled up to 300 before the tip is placed.
        EXPECT_EQ(lnf.getTooltipBounds(text, { 390, 590 }, parent),
                  juce::WMKLookAndFeel::placeTooltip(size, { 390, 590 }, parent, scale))
            << scale;
    }
    // Written out as numbers, so that this check does not lean on placeTooltip: 390 + 8 = 398 and
    // 100 + 18 = 118.
    lnf.mScalePercent = 0;
    EXPECT_EQ(lnf.getTooltipBounds(text, { 390, 100 }, parent), juce::Rectangle<int>(398, 118, size.x, size.y));
}

TEST_F(LookAndFeelTest, tooltipIsTheThemeBackgroundWithTheTextFromFiveOne)
{
    struct Case
    {
        int theme;
        std::uint32_t background;
        char const* name;
    };
    juce::String const text = "Drive: how hard the tape is pushed";
    for (auto const& c : { Case{ 0, 0xfff2f2f2, "tooltip-light" }, Case{ 1, 0xff383838, "tooltip-dark" } })
    {
        SCOPED_TRACE(c.name);
        lnf.setTheme(c.theme);
        auto const bounds = lnf.getTooltipBounds(text, { 0, 0 }, { 0, 0, 1000, 1000 });
        int const width = bounds.getWidth();
        int const height = bounds.getHeight();
        // Cleared to transparent and exactly as large as the tip, so a corner that drawTooltip
        // leaves unpainted differs from the background.
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            // The graphics context ends with this block, before any pixel is read.
            juce::Graphics g(image);
            lnf.drawTooltip(g, text, width, height);
        }

        for (auto const& [x, y] : { std::pair{ 0, 0 }, { width - 1, 0 }, { 0, height - 1 }, { width - 1, height - 1 } })
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(), c.background) << x << ", " << y;

        // The bounds start inside out. If no pixel differs from the background, inkLeft stays at
        // width and inkRight at -1, and the checks below fail.
        int inkLeft = width, inkTop = height, inkRight = -1, inkBottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt(x, y).getARGB() != c.background)
                {
                    inkLeft = std::min(inkLeft, x);
                    inkTop = std::min(inkTop, y);
                    inkRight = std::max(inkRight, x);
                    inkBottom = std::max(inkBottom, y);
                }
        // The first letter's side bearing and the line's space above the capitals.
        EXPECT_GE(inkLeft, 5);
        EXPECT_LE(inkLeft, 7);
        EXPECT_GE(inkTop, 1);
        EXPECT_LE(inkTop, 6);
        EXPECT_GT(inkRight, width / 2) << "the whole text is drawn";

        auto const folder = std::filesystem::path(VARN_TEST_IMAGES_DIR);
        std::filesystem::create_directories(folder);
        juce::File const png(juce::String((folder / (std::string(c.name) + ".png")).string()));
        // JUCE's FileOutputStream appends to an existing file, so the picture of an earlier run
        // has to go first.
        png.deleteFile();
        juce::FileOutputStream out(png);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        std::cout << "[ tooltip ] " << png.getFullPathName() << " ink " << inkLeft << ", " << inkTop << " to "
                  << inkRight << ", " << inkBottom << " in " << width << " x " << height << std::endl;
    }
}

} // namespace look_and_feel_test
