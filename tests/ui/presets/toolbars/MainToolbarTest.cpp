// The main toolbar without a message loop: when the preset name shows and in
// which face, the press animation of a new name, a long name cut with "…",
// the A/B letters and the copy button, undo and redo, and what a theme change
// draws again. Pixels come from the buttons' painters drawn into rasters.

#include "tests/ui/presets/toolbars/MainToolbarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace main_toolbar_test
{

namespace
{

using namespace main_toolbar_test_support;

/** The name's box inside button 7: 10 px kept free on each side. */
constexpr int kNameLeft = 10;
constexpr int kNameRight = 220;

/** The message of the exception a call throws; empty when it throws none. */
template <typename Call>
std::string thrownText(Call&& call)
{
    try
    {
        call();
    }
    catch (std::exception const& e)
    {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(MainToolbarTest, TheNameShowsOnceFlagAndNameAreKnownInTheFaceOfTheFlag)
{
    struct Step
    {
        char const* what;
        std::function<void(juce::WMKMainToolbar&)> call;
        bool shown;
        bool italic;
    };
    struct Case
    {
        char const* name;
        std::vector<Step> steps;
    };
    auto name = [](char const* text) { return [text](juce::WMKMainToolbar& t) { t.setPresetName(text, false); }; };
    auto flag = [](bool modified) { return [modified](juce::WMKMainToolbar& t) { t.setModified(modified); }; };
    Case const cases[] = {
        { "flag first, then the name: italic at once",
          { { "modified", flag(true), false, false }, { "name", name("X"), true, true } } },
        { "a name before the flag is kept and shown when the flag arrives",
          { { "name", name("X"), false, false }, { "modified", flag(true), true, true } } },
        { "the editor's order with an unmodified preset",
          { { "unmodified", flag(false), false, false }, { "name", name("X"), true, false } } },
        { "a preset that becomes unmodified turns regular at once",
          { { "modified", flag(true), false, false },
            { "name", name("X"), true, true },
            { "unmodified", flag(false), true, false } } },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto const fresh = std::make_shared<juce::WMKMainToolbar>(0);
        fresh->setBounds(kToolbarArea);
        for (auto const& step : c.steps)
        {
            SCOPED_TRACE(step.what);
            EXPECT_EQ(thrownText([&] { step.call(*fresh); }), "");
            EXPECT_EQ(fresh->presetShown(), step.shown);
            auto const raster = paintOnce(*fresh->mButtons.at(kNameButton));
            EXPECT_EQ(text_style_test_support::inkBox(raster).any, step.shown) << "ink only once shown";
            if (step.shown)
            {
                EXPECT_EQ(fresh->shownPresetName(), "X");
                EXPECT_EQ(fresh->shownPresetModified(), step.italic);
            }
        }
        EXPECT_FALSE(fresh->presetRefreshPending()) << "no name was shown before the flag turned true";
    }
}

TEST_F(MainToolbarTest, AModifiedNameLeansAndAnUnmodifiedOneStandsUpright)
{
    // A preset that is modified before its name shows turns italic at once.
    toolbar->setModified(true);
    toolbar->setPresetName("I", false);
    double const italic = leanOf(paint(kNameButton));

    auto const upright = std::make_shared<juce::WMKMainToolbar>(0);
    upright->setBounds(kToolbarArea);
    upright->setModified(false);
    upright->setPresetName("I", false);
    double const regular = leanOf(paintOnce(*upright->mButtons.at(kNameButton)));

    EXPECT_GT(italic, 1.0) << "the italic face leans forward";
    EXPECT_LT(std::abs(regular), 0.5) << "the regular face stands upright";
}

TEST_F(MainToolbarTest, ANewNameRestartsThePressOnlyWithForceAndTheSameNameChangesNothing)
{
    auto& nameButton = button(kNameButton);
    // The first animation step clears the records' skip, as the editor's first tick does.
    toolbar->updateAnimations(false);
    toolbar->setModified(false);
    toolbar->setPresetName("Warm Bus", false);
    EXPECT_FALSE(pressRestarted(nameButton));

    auto const* before = nameButton.stateData(0).get();
    toolbar->setPresetName("Warm Bus", true);
    EXPECT_EQ(nameButton.stateData(0).get(), before) << "the same name, even with force, draws nothing";
    EXPECT_FALSE(pressRestarted(nameButton));

    toolbar->setPresetName("None", true);
    EXPECT_EQ(toolbar->shownPresetName(), "None");
    EXPECT_TRUE(pressRestarted(nameButton));
    // Both states show the same paragraph, so a click on the name keeps it.
    EXPECT_EQ(nameButton.stateData(0), nameButton.stateData(1));
    ASSERT_NE(nameButton.stateData(0), nullptr);
    EXPECT_NE(nameButton.stateData(0)->paragraph, nullptr);

    nameButton.mPainter->animations.at(0).running.store(false);
    toolbar->setPresetName("Dry", false);
    EXPECT_EQ(toolbar->shownPresetName(), "Dry");
    EXPECT_FALSE(pressRestarted(nameButton));
}

TEST_F(MainToolbarTest, ANameWiderThanItsBoxEndsInAnEllipsisOnOneLine)
{
    std::string const longName = "Saturated Analogue Tape Bus With A Very Long Name";
    ASSERT_GT(text_style_test_support::advanceOf(longName, 0, 14.0f), 210.0f) << "the fixture's name must not fit";

    struct Case
    {
        char const* name;
        bool cut;
    };
    for (auto const& c : { Case{ "Warm Bus", false }, Case{ longName.c_str(), true } })
    {
        SCOPED_TRACE(c.name);
        toolbar->setModified(false);
        toolbar->setPresetName(c.name, false);
        auto const raster = paint(kNameButton);
        text_style_test_support::savePng(raster, c.cut ? "presets-toolbar-name-cut" : "presets-toolbar-name");
        auto const box = text_style_test_support::inkBox(raster);
        ASSERT_TRUE(box.any);
        EXPECT_GE(box.left, kNameLeft - 1);
        EXPECT_LE(box.right, kNameRight + 1);
        EXPECT_LT(box.bottom - box.top, 20) << "one line";
        // The name keeps its text: the cut is drawn, not stored.
        EXPECT_EQ(toolbar->shownPresetName(), juce::String(c.name));

        // A cut name reaches into the last 12 px of the box and ends in the
        // "…": its last 6 px of ink are dots low on the line, not letters.
        EXPECT_EQ(text_style_test_support::inkBox(raster, kNameRight - 12, kNameRight).any, c.cut);
        if (c.cut)
        {
            auto const end = text_style_test_support::inkBox(raster, box.right - 6, box.right);
            EXPECT_GT(end.top, (box.top + box.bottom) / 2) << "dots, not letters";
        }
    }
}

TEST_F(MainToolbarTest, TheCopyButtonShowsAndNamesTheCopyFromTheActiveSlot)
{
    struct Case
    {
        bool bActive;
        unsigned a, b;
        char const* glyph;
        char const* tooltip;
    };
    Case const cases[] = {
        { true, 0, 1, "\xee\x88\x88", "Copy B to A" },
        { false, 1, 0, "\xee\x88\x87", "Copy A to B" },
        { true, 0, 1, "\xee\x88\x88", "Copy B to A" },
    };
    toolbar->updateAnimations(false);
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.tooltip);
        toolbar->setCompareState(c.bActive);
        EXPECT_EQ(button(9).currentState(), c.a);
        EXPECT_EQ(button(11).currentState(), c.b);
        auto const glyph = shownText(button(10));
        EXPECT_EQ(glyph.text, c.glyph);
        EXPECT_EQ(glyph.fontId, 3);
        EXPECT_EQ(glyph.size, 17.0f);
        EXPECT_EQ(glyph.colour, foreground());
        EXPECT_EQ(button(10).stateData(0), button(10).stateData(1)) << "the same glyph in both states";
        EXPECT_EQ(button(10).mTooltipText, c.tooltip);
        for (int id : { 9, 10, 11 })
            EXPECT_FALSE(pressRestarted(button(id))) << id;
    }

    // The constructor's letter: 0 is A, anything else B.
    for (auto const& [letter, tooltip] : { std::pair{ 0, "Copy A to B" }, std::pair{ 1, "Copy B to A" },
                                           std::pair{ 2, "Copy B to A" } })
    {
        juce::WMKMainToolbar const made(letter);
        EXPECT_EQ(made.mButtons.at(10)->mTooltipText, tooltip) << letter;
        EXPECT_EQ(made.mButtons.at(11)->currentState(), letter != 0 ? 1u : 0u) << letter;
    }
}

TEST_F(MainToolbarTest, UndoAndRedoDrawTheirGlyphsDimmedWhenNotPossibleInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        SCOPED_TRACE(theme == 1 ? "dark" : "light");
        applyTheme(theme);
        toolbar->setUndoRedoEnabled(false, true);
        std::uint32_t const f = foreground() & 0x00ffffffu;
        std::uint32_t const undo = strongestInk(paint(4));
        std::uint32_t const redo = strongestInk(paint(5));
        EXPECT_EQ(undo & 0x00ffffffu, f) << std::hex << undo;
        EXPECT_EQ(redo & 0x00ffffffu, f) << std::hex << redo;
        // The glyphs' strokes cover no pixel whole, so the alphas compare as a ratio.
        double const full = static_cast<double>(redo >> 24);
        EXPECT_GT(full, 0xf0) << "F/FF";
        EXPECT_NEAR(static_cast<double>(undo >> 24) / full, 0x59 / 255.0, 0.02) << "F/59";

        toolbar->setUndoRedoEnabled(true, false);
        EXPECT_GT(strongestInk(paint(4)) >> 24, 0xf0u) << "full colour once undo is possible";
        EXPECT_LT(strongestInk(paint(5)) >> 24, 0x60u) << "dimmed once redo is not";
    }
}

TEST_F(MainToolbarTest, AThemeChangeKeepsTheActiveSlotAndDrawsTheNameInTheNewColour)
{
    toolbar->setCompareState(true);
    toolbar->setModified(false);
    toolbar->setPresetName("Warm Bus", false);
    std::uint32_t const light = strongestInk(paint(kNameButton));
    EXPECT_EQ(light & 0x00ffffffu, foreground() & 0x00ffffffu) << std::hex << light;

    applyTheme(1);
    EXPECT_EQ(foreground(), 0xd9ffffffu);
    EXPECT_EQ(button(9).currentState(), 0u);
    EXPECT_EQ(button(11).currentState(), 1u);
    EXPECT_EQ(button(10).mTooltipText, "Copy B to A");
    EXPECT_EQ(shownText(button(10)).colour, foreground());
    EXPECT_TRUE(toolbar->presetShown());
    EXPECT_EQ(toolbar->shownPresetName(), "Warm Bus");
    std::uint32_t const dark = strongestInk(paint(kNameButton));
    EXPECT_EQ(dark & 0x00ffffffu, 0x00ffffffu) << std::hex << dark;

    applyTheme(2);
    EXPECT_EQ(strongestInk(paint(kNameButton)) & 0x00ffffffu, 0u);
    EXPECT_EQ(button(11).currentState(), 1u);
}

TEST_F(MainToolbarTest, AThemeChangeBeforeFlagAndNameDrawsNothingAndThrowsNothing)
{
    toolbar->setPresetName("Warm Bus", false);
    EXPECT_EQ(thrownText([&] { applyTheme(1); }), "");
    EXPECT_FALSE(toolbar->presetShown());
    EXPECT_FALSE(text_style_test_support::inkBox(paint(kNameButton)).any);

    // The flag then shows the kept name, in the theme now in force.
    toolbar->setModified(false);
    EXPECT_EQ(toolbar->shownPresetName(), "Warm Bus");
    EXPECT_EQ(strongestInk(paint(kNameButton)) & 0x00ffffffu, 0x00ffffffu);
}

} // namespace main_toolbar_test
