// How every toolbar and task button looks and behaves by its id: content,
// font, colours per state, palette, shape, flags, in both themes; that each
// glyph has a drawing of its own in its font; and the painters' ink in
// rasters where the colours matter most.

#include "tests/ui/presets/toolbars/ToolbarsTestSupport.h"
#include "tests/platform/canvas/TextPixels.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace toolbar_styling_test {

namespace
{

using namespace toolbars_test_support;

/** A colour of the styling table: fixed, or the theme's F with its own or another alpha. */
struct Tone
{
    // Says how value is read: as a finished colour, not at all, or as an alpha to lay on the
    // theme's foreground.
    enum Kind
    {
        fixed,
        foreground,
        foregroundAlpha
    } kind;
    // An ARGB colour for fixed, an alpha from 0 to 0xff for foregroundAlpha; foreground leaves it
    // unread.
    std::uint32_t value;

    // Resolves the tone against f, the foreground of the theme under test. The tables keep
    // unresolved tones, so one table serves both themes.
    std::uint32_t in(std::uint32_t f) const
    {
        return kind == fixed ? value : kind == foreground ? f : withAlpha(f, value);
    }
};

constexpr Tone argb(std::uint32_t colour) { return { Tone::fixed, colour }; }
// The 0 is only a filler: in() returns f itself for this kind.
constexpr Tone F{ Tone::foreground, 0 };
constexpr Tone fAt(std::uint32_t alpha) { return { Tone::foregroundAlpha, alpha }; }
// Transparent white, not the same value as argb(0), transparent black. Both are invisible, but the
// palette check compares whole colours, so one cannot stand in for the other in a table.
constexpr Tone clear = argb(0x00ffffff);
constexpr Tone white = argb(0xffffffff);
// Alpha 0xf2 is 242 of 255, so about 95 % opaque white, in both themes alike.
constexpr Tone bannerInk = argb(0xf2ffffff);
using Palette = std::array<Tone, 6>;
/** The text button's own colours: no fill, a dark fill and outline when on (two states only), a light hover tint. */
constexpr Palette twoStateDefaults = { argb(0), argb(0), argb(0x66000000), argb(0x40000000), argb(0x1a000000), argb(0) };
// Differs from twoStateDefaults in entries 2 and 3 only: with no second state there is no fill or
// outline for being on.
constexpr Palette oneStateDefaults = { argb(0), argb(0), argb(0), argb(0), argb(0x1a000000), argb(0) };

// What one button is expected to be. The tables fill it by position, so a new field belongs at the
// end with a default, or each row has to be changed.
struct StyleRow
{
    int id;
    /** Empty: no content in any state. */
    std::optional<std::string> content;
    int fontId;
    float size;
    // Content colour in state 0 and in state 1. A one-state button is checked against off alone.
    Tone off, on;
    // Indexed by colour id, 0 to 5, as findColour is asked for them.
    Palette palette;
    std::int32_t shape;
    bool outline;
    bool cycles;
    // When set, the button must not intercept clicks in state 0 but must in its other state.
    bool ignoresClicksInStateZero;
    // The toolbar rows leave this and hand at their defaults; the one-state task buttons spell out
    // both.
    unsigned states = 2;
    bool hand = false;
};

// The expected styles of ids 4 to 19, for the main and the banner toolbar together; the caller
// picks the toolbar by id.
std::vector<StyleRow> toolbarRows()
{
    // State 1 means that the command is possible, not that something is switched on, so entry 2,
    // the fill when on, is clear here instead of the default dark 0x66000000.
    Palette const undoRedo = { clear, argb(0), clear, argb(0x40000000), argb(0x1a000000), argb(0) };
    // The defaults with one change: the hover tint, entry 4, is the theme's foreground at alpha
    // 0x26 instead of black at 0x1a.
    Palette const stepping = { argb(0), argb(0), argb(0x66000000), argb(0x40000000), fAt(0x26), argb(0) };
    Palette const name = { clear, clear, fAt(0x26), clear, fAt(0x26), clear };
    // Entries 1 and 3 are the outline when off and when on. Off is the foreground at alpha 0, so
    // nothing shows; on is the same colour at 0x80, about half opaque. The painter test below
    // looks for both at the button's left edge.
    Palette const letter = { clear, fAt(0x00), clear, fAt(0x80), fAt(0x26), argb(0) };
    Palette const windowSize = undoRedo;
    // White at alpha 0x3f, 63 of 255 or about a quarter, for a window size that cannot be chosen.
    Tone const bannerDimmed = argb(0x3fffffff);
    return {
        { 4, glyph(0xE110), 3, 14, fAt(0x59), fAt(0xff), undoRedo, 3, false, false, true },
        { 5, glyph(0xE111), 3, 14, fAt(0x59), fAt(0xff), undoRedo, 3, false, false, true },
        { 6, glyph(0xE80A), 3, 18, F, F, stepping, 3, false, false, false },
        { 7, "", 0, 14, F, F, name, 3, false, true, false },
        { 8, glyph(0xE80B), 3, 18, F, F, stepping, 3, false, false, false },
        { 9, "A", 3, 15, fAt(0x59), F, letter, 1, true, false, false },
        { 10, std::nullopt, 0, 0, F, F, twoStateDefaults, 1, false, false, false },
        { 11, "B", 3, 15, fAt(0x59), F, letter, 1, true, false, false },
        { 12, glyph(0xE104), 3, 14, bannerInk, bannerInk, twoStateDefaults, 1, false, true, false },
        { 13, glyph(0xE11E), 3, 14, bannerInk, bannerInk, twoStateDefaults, 1, false, true, false },
        { 14, glyph(0xE11B), 3, 14, bannerInk, bannerInk, twoStateDefaults, 1, false, false, false },
        { 15, glyph(0xE11C), 3, 14, bannerInk, bannerInk, twoStateDefaults, 1, false, true, false },
        { 16, glyph(0xE11D), 3, 14, bannerInk, bannerInk, twoStateDefaults, 1, false, false, false },
        { 17, glyph(0xE23B), 3, 14, bannerDimmed, bannerInk, windowSize, 1, false, false, true },
        { 18, glyph(0xE23A), 3, 14, bannerDimmed, bannerInk, windowSize, 1, false, false, true },
        { 19, glyph(0xE120), 3, 14, bannerInk, bannerInk, twoStateDefaults, 1, false, true, false },
    };
}

// The expected styles of the strip's buttons; there is no id 1. The letters have one state, so
// their second tone is not looked at.
std::vector<StyleRow> taskRows()
{
    return {
        { 0, glyph(0xE118), 3, 26, white, white, twoStateDefaults, 0, false, true, false },
        { 2, "D", 6, 46, white, white, oneStateDefaults, 1, false, false, false, 1, true },
        { 3, "A", 6, 62, white, white, oneStateDefaults, 1, false, false, false, 1, true },
    };
}

// Checks one button against its row, with f resolving the theme's tones. A failed ASSERT leaves
// only this function, so the caller goes on to the next button. The button is handed back in the
// state it came in.
void expectStyled(juce::WMKTextButton& button, StyleRow const& row, std::uint32_t f)
{
    SCOPED_TRACE("button " + std::to_string(row.id));
    ASSERT_EQ(button.numStates(), row.states);
    for (unsigned state = 0; state < row.states; ++state)
    {
        SCOPED_TRACE("state " + std::to_string(state));
        Shown const shown = shownIn(button, state);
        // Must stop on a mismatch, because the lines below dereference the optional. Button 10 has
        // no content and is skipped; button 7 has content that is the empty string and is
        // compared.
        ASSERT_EQ(shown.present, row.content.has_value());
        if (!shown.present)
            continue;
        EXPECT_EQ(shown.text, *row.content);
        EXPECT_EQ(shown.fontId, row.fontId);
        EXPECT_EQ(shown.size, row.size);
        EXPECT_EQ(shown.colour, (state == 0 ? row.off : row.on).in(f));
        EXPECT_EQ(button.stateData(state)->text->main.lines.front().style.justification, 1);
    }
    // Compared exactly and per id, so a wrong but equally invisible colour fails too.
    for (std::int32_t colourId = 0; colourId < 6; ++colourId)
        EXPECT_EQ(button.scaffold->findColour(colourId), row.palette[static_cast<std::size_t>(colourId)].in(f))
            << "palette " << colourId;
    // The painter's data can be read as staged by the UI side, so nothing has to be painted first.
    auto const& data = button.mPainter->mData.staged();
    EXPECT_EQ(data.shape, row.shape);
    EXPECT_EQ(data.outline, row.outline);
    EXPECT_FALSE(data.shadow);
    EXPECT_EQ(button.mCycleOnClick, row.cycles);
    EXPECT_EQ(button.mHandCursor, row.hand);
    EXPECT_FALSE(button.getWantsKeyboardFocus());

    // The loop below steps through the states, so the current one is kept and set again at the
    // end.
    unsigned const before = button.currentState();
    for (unsigned state = 0; state < row.states; ++state)
    {
        button.setState(state, false);
        bool clicks = false, children = false;
        button.getInterceptsMouseClicks(clicks, children);
        // Button 4 must give false in state 0 and true in state 1; button 7 gives true in both.
        // Whether children take clicks is not checked.
        EXPECT_EQ(clicks, !(state == 0 && row.ignoresClicksInStateZero)) << "takes clicks in state " << state;
    }
    button.setState(before, false);
}

/** The glyph ids a shaped line draws, provided every run is in the typeface of fontId (no fallback). */
std::vector<SkGlyphID> glyphsIn(juce::WMKShapedText const& line, int fontId)
{
    std::vector<SkGlyphID> glyphs;
    for (auto const& run : text_style_test_support::runsOf(line))
    {
        // Glyph ids mean something only within one typeface. A character taken from a fallback
        // font would give an id that compares with the wrong drawings, so the typeface is compared
        // by identity.
        EXPECT_EQ(run.fFont.getTypeface(), typefaceForFontId(fontId).get()) << "a run from another typeface";
        glyphs.insert(glyphs.end(), run.fGlyphIndices, run.fGlyphIndices + run.fGlyphCount);
    }
    return glyphs;
}

// Returns 0 unless the text shapes to exactly one glyph. As 0 is also the id of .notdef, a caller
// that rules out 0 covers both failures.
SkGlyphID onlyGlyph(std::string const& text, int fontId)
{
    auto const glyphs = glyphsIn(text_style_test_support::shaped(text, text_style_test_support::styleOf(fontId, 14)),
                                 fontId);
    return glyphs.size() == 1 ? glyphs.front() : 0;
}

/** Summed alpha inside the button, clear of an outline along its edges. */
double innerInk(Raster const& raster)
{
    // Leaves out two pixels on each side, so the B or A outline does not count as ink of the
    // letter.
    return textsupport::ink(raster, 2, 2, raster.width() - 2, raster.height() - 2);
}

/** The colour of the most opaque pixel, unpremultiplied, at full alpha. */
std::uint32_t opaqueColourOfInk(Raster const& raster)
{
    // Starts fully transparent: a blank raster leaves it at alpha 0, and among equally opaque
    // pixels the first one met stays.
    canvas_test_support::Pixel best{ 0, 0, 0, 0 };
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.alpha(x, y) > best.a)
                best = raster.at(x, y);
    // Undoes the premultiplication, rounding to nearest: alpha 128 with a channel of 64 gives (64
    // * 255 + 64) / 128 = 128. A blank raster divides by nothing and yields black.
    auto const channel = [&](int c) { return static_cast<std::uint32_t>(best.a > 0 ? (c * 255 + best.a / 2) / best.a : 0); };
    return 0xff000000u | channel(best.r) << 16 | channel(best.g) << 8 | channel(best.b);
}

/**
    The ink a button's current state draws, as a fraction of the ink of the
    same content drawn opaque by a plain button of the same size: the alpha
    of the colour the content is drawn in, however thin the glyph's strokes.
*/
double inkAlpha(juce::WMKTextButton& button)
{
    // Needs a current state that has content, and one without a visible fill, since a fill would
    // be counted as ink as well.
    auto const& line = button.stateData(button.currentState())->text->main.lines.front();
    // Same font, size and hue as the button's own text; only the alpha is raised to full. The
    // antialiased coverage is then equal in both pictures and cancels out in the quotient, leaving
    // 89 / 255 = 0.349 for a colour at alpha 0x59.
    juce::WMKTextStyle opaque = line.style;
    opaque.colour |= 0xff000000u;
    juce::WMKTextButton reference(99, 1);
    reference.setText(line.text, opaque, false);
    // The same size puts the glyph at the same place, so both sums cover the same pixels.
    reference.setBounds(button.getLocalBounds());
    return innerInk(paintOnce(button)) / innerInk(paintOnce(reference));
}

/** colour premultiplied, as the raster stores it. */
canvas_test_support::Pixel premultiplied(std::uint32_t colour)
{
    int const a = static_cast<int>(colour >> 24);
    // Rounds down: 0x80 at alpha 0x80 is 128 * 128 / 255 = 64.25, stored as 64. The tolerance of
    // near() takes up a rasterizer that rounds differently.
    auto const channel = [&](int shift) { return static_cast<int>(((colour >> shift) & 0xffu) * a / 255u); };
    return { channel(0), channel(8), channel(16), a };
}

// Each channel, alpha included, may differ by up to and including the tolerance.
bool near(canvas_test_support::Pixel p, canvas_test_support::Pixel q, int tolerance = 3)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance
           && std::abs(p.a - q.a) <= tolerance;
}

std::string describe(canvas_test_support::Pixel p)
{
    return "argb " + std::to_string(p.a) + " " + std::to_string(p.r) + " " + std::to_string(p.g) + " "
           + std::to_string(p.b);
}

class ToolbarStylingTest : public ToolbarsTest
{
};

} // namespace

TEST_F(ToolbarStylingTest, ButtonsAreTheRowsChildrenInAscendingIdOrder)
{
    juce::WMKToolbar main(1);
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    EXPECT_EQ(childButtonIds(main), (std::vector<int>{ 4, 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ(childButtonIds(banner), (std::vector<int>{ 12, 13, 14, 15, 16, 17, 18, 19 }));
    EXPECT_EQ(childButtonIds(strip), (std::vector<int>{ 0, 2, 3 }));
    // Together with the id lists, these counts show that the rows have no children besides the
    // buttons.
    EXPECT_EQ(main.getNumChildComponents(), 8);
    EXPECT_EQ(banner.getNumChildComponents(), 8);
    EXPECT_EQ(strip.getNumChildComponents(), 3);
}

TEST_F(ToolbarStylingTest, EveryButtonIsStyledByItsIdInBothThemes)
{
    for (int const theme : { kLightTheme, kDarkTheme })
    {
        SCOPED_TRACE(theme == kDarkTheme ? "dark" : "light");
        // Set before the rows are built, so this covers the colours taken at construction, not a
        // theme change on a living toolbar.
        useTheme(theme);
        std::uint32_t const f = foregroundOf(theme);
        juce::WMKToolbar main(1);
        juce::WMKBannerToolbar banner;
        juce::WMKTaskButtons strip;
        // With a wrong foreground each tone derived from it would fail too, so the test stops here
        // with the one cause.
        ASSERT_EQ(main.foregroundColour(), f);

        for (auto const& row : toolbarRows())
        {
            auto& buttons = row.id <= 11 ? main.mButtons : banner.mButtons;
            expectStyled(*buttons.at(row.id), row, f);
        }
        for (auto const& row : taskRows())
            expectStyled(*strip.mButtons.at(row.id), row, f);
    }
}

TEST_F(ToolbarStylingTest, EachGlyphHasADrawingOfItsOwnInItsFont)
{
    // Characters the fonts map to the generator's neutral mark: a symbol slot without a drawing, a letter without one.
    std::map<int, SkGlyphID> const neutralMark = { { 3, onlyGlyph(glyph(0xE100), 3) }, { 6, onlyGlyph("B", 6) } };
    // A mark of 0 would mean that the lookup failed, and the comparisons with it below would then
    // pass without proving anything.
    for (auto const& [fontId, mark] : neutralMark)
        ASSERT_NE(mark, 0) << "font " << fontId;

    // The main toolbar itself, not the plain WMKToolbar of the styling test: there button 10 has
    // no content, and the check below reads its text unconditionally.
    juce::WMKMainToolbar main(0);
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    // Font id to glyph id to the first button seen drawing it. Kept apart by font, because equal
    // ids in two fonts are different drawings.
    std::map<int, std::map<SkGlyphID, int>> drawnBy;
    // An ASSERT in here ends only this call, so the remaining buttons are still checked.
    auto const expectOwnDrawing = [&](int id, juce::WMKTextButton const& button) {
        auto const& line = button.stateData(0)->text->main.lines.front();
        int const fontId = line.style.fontId;
        auto const glyphs = glyphsIn(line, fontId);
        ASSERT_EQ(glyphs.size(), 1u) << id;
        EXPECT_NE(glyphs.front(), 0) << id << ": .notdef";
        EXPECT_NE(glyphs.front(), neutralMark.at(fontId)) << id << ": the neutral mark";
        // No two buttons share a drawing.
        auto const [other, fresh] = drawnBy[fontId].emplace(glyphs.front(), id);
        // emplace leaves an existing entry alone, so on a clash other still names the button that
        // came first.
        EXPECT_TRUE(fresh) << id << " draws the glyph of " << other->second;
    };
    // Button 7 is left out: it shows the preset name, which is empty here, and no glyph.
    for (auto const* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
        for (auto const& [id, button] : *buttons)
            if (id != 7)
                expectOwnDrawing(id, *button);
    // The copy button's other direction (the first was A to B) has a drawing of its own too.
    main.setCompareState(true);
    // Button 10 is already entered with its first glyph, so this passes only if the new direction
    // draws a different one.
    expectOwnDrawing(10, *main.mButtons.at(10));
}

TEST_F(ToolbarStylingTest, PaintersDrawTheTableColoursInBothThemes)
{
    struct InkCase
    {
        int id;
        unsigned state;
        Tone ink;
    };
    // Only states whose fill is invisible are listed, since inkAlpha would count a fill as ink.
    // That is why button 0 appears in state 0 only: its fill when on has alpha 0x66.
    InkCase const cases[] = {
        { 4, 0, fAt(0x59) },         { 4, 1, fAt(0xff) },         { 6, 0, F },
        { 9, 0, fAt(0x59) },         { 9, 1, F },                 { 12, 0, argb(0xf2ffffff) },
        { 17, 0, argb(0x3fffffff) }, { 17, 1, argb(0xf2ffffff) }, { 19, 0, argb(0xf2ffffff) },
        { 0, 0, white },             { 2, 0, white },             { 3, 0, white },
    };
    for (int const theme : { kLightTheme, kDarkTheme })
    {
        bool const dark = theme == kDarkTheme;
        SCOPED_TRACE(dark ? "dark" : "light");
        useTheme(theme);
        std::uint32_t const f = foregroundOf(theme);
        juce::WMKToolbar main(1);
        juce::WMKBannerToolbar banner;
        juce::WMKTaskButtons strip;
        // The buttons get their sizes from their row, so this has to come before anything is
        // painted. The three areas fill the 466 by 410 sheet below: 404 + 62 wide, 388 + 22 high.
        main.setBounds(0, 358, 404, 30);
        banner.setBounds(0, 388, 404, 22);
        strip.setBounds(404, 0, 62, 410);
        // The id ranges decide the row; at() throws for an id that the row lacks, such as 1.
        auto const buttonOf = [&](int id) -> juce::WMKTextButton& {
            return *(id < 4 ? strip.mButtons : id <= 11 ? main.mButtons : banner.mButtons).at(id);
        };

        for (auto const& c : cases)
        {
            SCOPED_TRACE("button " + std::to_string(c.id) + " state " + std::to_string(c.state));
            auto& button = buttonOf(c.id);
            button.setState(c.state, false);
            std::uint32_t const colour = c.ink.in(f);
            // Checks the alpha only. The reference is drawn in the button's own hue, so a wrong
            // hue would not show in the quotient; the channels are compared below for that.
            EXPECT_NEAR(inkAlpha(button), (colour >> 24) / 255.0, 0.02);
            std::uint32_t const seen = opaqueColourOfInk(paintOnce(button));
            // At alpha 0x3f one premultiplied level is 255 / 63, about 4 levels of the real
            // colour, so rounding alone can shift a channel by 2.
            for (int shift : { 16, 8, 0 })
                EXPECT_NEAR(static_cast<int>(seen >> shift & 0xffu), static_cast<int>(colour >> shift & 0xffu), 3)
                    << std::hex << seen;
        }

        // The three rows as the editor places them, over mid grey, to be looked at.
        Raster sheet(466, 410);
        sheet.canvas()->drawColor(0xff808080, SkBlendMode::kSrc);
        for (auto const* row : { static_cast<juce::Component*>(&main), static_cast<juce::Component*>(&banner),
                                 static_cast<juce::Component*>(&strip) })
            for (auto* child : row->getChildren())
            {
                // The cast to a reference throws if a row ever gets a child that is no text
                // button, so such a child fails the test instead of being left out of the picture.
                auto& button = dynamic_cast<juce::WMKTextButton&>(*child);
                // A child's bounds are relative to its row: one at (0, 0) in the strip belongs at
                // (404, 0) on the sheet.
                auto const at = button.getBounds() + row->getPosition();
                // The painter is called directly here, so its bounds are set by hand. They are
                // local, as the translation below does the placing.
                button.scaffold->bounds = button.getLocalBounds();
                // Without the save and restore the translations would add up from button to
                // button.
                sheet.canvas()->save();
                sheet.canvas()->translate(static_cast<float>(at.getX()), static_cast<float>(at.getY()));
                button.mPainter->paint(sheet.canvas());
                sheet.canvas()->restore();
            }
        // Written to be looked at; nothing compares it.
        text_style_test_support::savePng(sheet, dark ? "presets-toolbar-buttons-dark" : "presets-toolbar-buttons-light");

        // 11 active: its outline in F/80 down its left edge, the inactive 9 without one.
        auto& a = buttonOf(9);
        auto& b = buttonOf(11);
        // The cases above left button 9 in state 1, so both letters are put into the state wanted
        // here.
        a.setState(0, false);
        b.setState(1, false);
        Raster const active = paintOnce(b);
        Raster const inactive = paintOnce(a);
        text_style_test_support::savePng(active, dark ? "presets-toolbar-letter-b-dark" : "presets-toolbar-letter-b");
        // Half-way down, the leftmost column meets the straight part of the outline, clear of the
        // corners.
        int const mid = b.getHeight() / 2;
        EXPECT_TRUE(near(active.at(0, mid), premultiplied(withAlpha(f, 0x80)))) << describe(active.at(0, mid));
        // Exactly 0, without tolerance: the outline when off has alpha 0 and there is no fill.
        EXPECT_EQ(inactive.at(0, mid).a, 0);

        // The pane button when on: its dark circle around the glyph.
        auto& pane = buttonOf(0);
        pane.setState(1, false);
        Raster const open = paintOnce(pane);
        // A point inside the circle but left of the glyph. Black at alpha 0x66 premultiplies to
        // colour channels of 0 with alpha 102.
        EXPECT_TRUE(near(open.at(3, 20), premultiplied(0x66000000))) << describe(open.at(3, 20));
    }
}

} // namespace toolbar_styling_test
