// The toolbars and the task-button strip: which buttons they hold and where,
// the states the editor sets through them, and which clicks step a state.

#include "tests/ui/presets_standins/StandInsTestSupport.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace toolbars_test {

namespace
{

using Buttons = std::map<int, std::shared_ptr<juce::WMKTextButton>>;

/** The areas the editor gives the three strips. */
juce::Rectangle<int> const mainToolbarArea(0, 358, 404, 30);
// Starts where the main toolbar ends, at 358 + 30 = 388, and reaches the window's lower edge at
// 388 + 22 = 410.
juce::Rectangle<int> const bannerArea(0, 388, 404, 22);
// Starts at the toolbars' right edge, 404, and runs the window's full height.
juce::Rectangle<int> const taskStripArea(404, 0, 62, 410);

// The map is sorted by id, so the result is ascending whatever order the buttons were added in;
// expected lists must be ascending too.
std::vector<int> idsOf(Buttons const& buttons)
{
    std::vector<int> ids;
    for (auto const& [id, button] : buttons)
        ids.push_back(id);
    return ids;
}

/** The message of the exception a call throws; empty when it throws none. */
template <typename Exception, typename Call>
std::string thrownText(Call&& call)
{
    // Only the named exception type is caught. Any other passes through to the test framework and
    // fails the test.
    try
    {
        call();
    }
    catch (Exception const& e)
    {
        return e.what();
    }
    return {};
}

// True only for an animation that has started and not yet been stepped: running, with progress
// still exactly 0. Call it straight after the change in question, before any updateAnimations.
bool pressRestarted(juce::WMKTextButton const& button)
{
    auto const& press = button.mPainter->animations.at(0);
    return press.running.load() && press.progress.load() == 0.0f;
}

/** The shown text of a state and its font id. */
struct ShownText
{
    std::string text;
    int fontId = -1;
};

// Reads the first line of the main text of the current state. A state without data, text or lines
// gives an empty text and font id -1, so a caller need not check for null.
ShownText shownText(juce::WMKTextButton const& button)
{
    auto const& data = button.stateData(button.currentState());
    if (data == nullptr || data->text == nullptr || data->text->main.lines.empty())
        return {};
    auto const& line = data->text->main.lines.front();
    return { line.text, line.style.fontId };
}

/** A plain component that counts the mouse-downs reaching it. */
struct CountingPanel : juce::Component
{
    void mouseDown(juce::MouseEvent const&) override { ++downs; }
    int downs = 0;
};

struct PlacementCase
{
    // Names the strip in a failure message only.
    char const* strip;
    // The complete list of ids, in ascending order, while `bounds` below holds only a sample.
    std::vector<int> ids;
    /** A few buttons' rectangles inside their strip. */
    std::map<int, juce::Rectangle<int>> bounds;
};

} // namespace

TEST(ToolbarsTest, eachStripHoldsTheButtonsOfItsRowsAtTheirRectangles)
{
    juce::WMKMainToolbar main(0);
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    main.setBounds(mainToolbarArea);
    banner.setBounds(bannerArea);
    strip.setBounds(taskStripArea);

    // Holds pointers to the strips' own maps, so the strips must outlive the table. The rectangles
    // are relative to the strip: in the task strip, 62 wide, button 0 is centred (11 + 40 + 11)
    // and so is button 2 (4 + 54 + 4).
    std::vector<std::pair<Buttons const*, PlacementCase>> const cases = {
        { &main.mButtons,
          { "main", { 4, 5, 6, 7, 8, 9, 10, 11 },
            { { 4, { 5, 0, 25, 30 } }, { 7, { 85, 0, 230, 30 } }, { 9, { 344, 3, 21, 24 } },
              { 11, { 379, 3, 21, 24 } } } } },
        { &banner.mButtons,
          { "banner", { 12, 13, 14, 15, 16, 17, 18, 19 },
            { { 12, { 86, 0, 19, 22 } }, { 16, { 143, 0, 19, 22 } }, { 17, { 376, 0, 24, 22 } },
              { 18, { 352, 0, 24, 22 } } } } },
        { &strip.mButtons,
          { "task", { 0, 2, 3 }, { { 3, { 0, 0, 62, 62 } }, { 0, { 11, 288, 40, 40 } }, { 2, { 4, 370, 54, 38 } } } } },
    };
    for (auto const& [buttons, expected] : cases)
    {
        SCOPED_TRACE(expected.strip);
        EXPECT_EQ(idsOf(*buttons), expected.ids);
        for (auto const& [id, button] : *buttons)
        {
            EXPECT_EQ(button->buttonId(), static_cast<unsigned>(id));
            // Button 9 alone starts in state 1, because the main toolbar was built with slot 0
            // active.
            EXPECT_EQ(button->currentState(), id == 9 ? 1u : 0u) << id;
            EXPECT_TRUE(button->isVisible()) << id;
            // Asserted, since a button without a parent would not be on the screen and its
            // rectangle would mean nothing.
            ASSERT_NE(button->getParentComponent(), nullptr) << id;
        }
        for (auto const& [id, rectangle] : expected.bounds)
            EXPECT_EQ(buttons->at(id)->getBounds(), rectangle) << id;
    }
    EXPECT_EQ(main.mButtons.at(4)->getParentComponent(), &main);
    EXPECT_EQ(strip.mButtons.at(0)->getParentComponent(), &strip);
}

TEST(ToolbarsTest, buttonsCarryTheirTooltipsAndTheStripItsLabels)
{
    juce::WMKMainToolbar main(0);
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    // The three strips share no id, so one table serves them all. A button without an entry makes
    // at() throw and fails the test. Buttons 17 and 18 carry plain "Zoom" only until
    // updateWindowSizeButtons gives them a size.
    std::map<int, juce::String> const expected = {
        { 4, "Undo" },          { 5, "Redo" },        { 6, "Prev Preset" }, { 7, "Presets" },
        { 8, "Next Preset" },   { 9, "Toggle A/B" },  { 10, "Copy A to B" },           { 11, "Toggle A/B" },
        { 12, "Preferences" },  { 13, "Diagnostics" }, { 14, "Manual" },    { 15, "Language" },
        { 16, "Settings URL" }, { 17, "Zoom" },       { 18, "Zoom" },       { 19, "MIDI Learn" },
        { 0, "Advanced Controls" }, { 2, "Show Plugin Options" }, { 3, "Get Current Settings" },
    };
    for (auto const* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
        for (auto const& [id, button] : *buttons)
            EXPECT_EQ(button->mTooltipText, expected.at(id)) << id;
    EXPECT_EQ(juce::WMKToolbar::tooltipForButton(20), "");
    EXPECT_EQ(juce::WMKTaskButtons::label(5), "");
    EXPECT_EQ(juce::WMKTaskButtons::label(20), "");
}

TEST(ToolbarsTest, theCompareLetterInStateOneIsTheActiveSlot)
{
    juce::WMKMainToolbar startingOnA(0);
    juce::WMKMainToolbar startingOnB(1);
    // Steps the animations once, as the reset test below does, so that the later check for a
    // restarted press is made on a toolbar past its first step.
    startingOnA.updateAnimations(false);
    // Gives the states of buttons 9 and 11 as a pair, so (1, 0) means A is active and (0, 1) means
    // B.
    auto letters = [](juce::WMKMainToolbar const& toolbar) {
        return std::make_pair(toolbar.mButtons.at(9)->currentState(), toolbar.mButtons.at(11)->currentState());
    };
    EXPECT_EQ(letters(startingOnA), std::make_pair(1u, 0u));
    EXPECT_EQ(letters(startingOnB), std::make_pair(0u, 1u));
    EXPECT_EQ(shownText(*startingOnA.mButtons.at(9)).text, "A");
    EXPECT_EQ(shownText(*startingOnA.mButtons.at(11)).text, "B");

    startingOnA.setCompareState(true);
    EXPECT_EQ(letters(startingOnA), std::make_pair(0u, 1u));
    // The letter changed state without its press animation starting, as the change came from the
    // editor and not from a click.
    EXPECT_FALSE(pressRestarted(*startingOnA.mButtons.at(11)));
    startingOnA.setCompareState(false);
    EXPECT_EQ(letters(startingOnA), std::make_pair(1u, 0u));
}

TEST(ToolbarsTest, undoAndRedoFollowWhatTheHistoryAllows)
{
    juce::WMKMainToolbar toolbar(0);
    // References to the buttons, not to map entries. Once entry 5 is erased below, `redo` may
    // refer to a destroyed button and must not be used.
    auto& undo = *toolbar.mButtons.at(4);
    auto& redo = *toolbar.mButtons.at(5);
    EXPECT_EQ(undo.currentState(), 0u);
    EXPECT_EQ(redo.currentState(), 0u);

    struct Case
    {
        bool canUndo, canRedo;
    };
    // The rows cover all four combinations and switch both buttons on and off, so neither can
    // merely follow the other.
    for (auto const c : { Case{ true, false }, Case{ false, true }, Case{ true, true }, Case{ false, false } })
    {
        toolbar.setUndoRedoEnabled(c.canUndo, c.canRedo);
        EXPECT_EQ(undo.currentState(), c.canUndo ? 1u : 0u);
        EXPECT_EQ(redo.currentState(), c.canRedo ? 1u : 0u);
        // In state 0 they take no clicks.
        bool undoClicks = false, undoChildren = false, redoClicks = false, redoChildren = false;
        // JUCE returns two answers, for the component and for its children; only the first is
        // checked.
        undo.getInterceptsMouseClicks(undoClicks, undoChildren);
        redo.getInterceptsMouseClicks(redoClicks, redoChildren);
        EXPECT_EQ(undoClicks, c.canUndo);
        EXPECT_EQ(redoClicks, c.canRedo);
    }

    // Both buttons are required: with one gone, the call throws instead of skipping it. The
    // message is compared exactly, with its two spaces.
    toolbar.mButtons.erase(5);
    EXPECT_EQ(thrownText<std::out_of_range>([&] { toolbar.setUndoRedoEnabled(true, true); }),
              "map::at:  key not found");
}

TEST(ToolbarsTest, resetMenuButtonsPutsTheMenuButtonsBackWithoutAnimation)
{
    juce::WMKBannerToolbar banner;
    // The first animation step clears the records' skip, as the editor's first tick does.
    banner.updateAnimations(false);
    // Also puts 14 and 16 in state 1, so that the reset can be seen to pass them by.
    for (int id : { 12, 13, 14, 15, 16, 19 })
        banner.mButtons.at(id)->setState(1, false);
    banner.resetMenuButtons();
    // The four buttons the reset covers. Each must be back in state 0 with no press animation
    // started.
    for (int id : { 12, 13, 15, 19 })
    {
        EXPECT_EQ(banner.mButtons.at(id)->currentState(), 0u) << id;
        EXPECT_FALSE(pressRestarted(*banner.mButtons.at(id))) << id;
    }
    // 14 and 16 are no menu buttons.
    EXPECT_EQ(banner.mButtons.at(14)->currentState(), 1u);
    EXPECT_EQ(banner.mButtons.at(16)->currentState(), 1u);

    // 15 may be missing; 12, 13 and 19 may not.
    banner.mButtons.erase(15);
    // Button 12 was already reset, so it is set again; otherwise its state 0 below would not show
    // that the call still works without 15.
    banner.mButtons.at(12)->setState(1, false);
    banner.resetMenuButtons();
    EXPECT_EQ(banner.mButtons.at(12)->currentState(), 0u);

    juce::WMKMainToolbar main(0);
    // The main toolbar holds ids 4 to 11 and so none of the menu buttons, which makes the first
    // required lookup throw.
    EXPECT_EQ(thrownText<std::out_of_range>([&] { main.resetMenuButtons(); }), "map::at:  key not found");
}

TEST(ToolbarsTest, windowSizeButtonsFollowTheSizesThatFit)
{
    struct Case
    {
        // The current size in percent, the permitted range of widths, and the width at 100
        // percent.
        int percent, minimum, maximum, base;
        // The expected states of buttons 17 and 18: 1 when there is a size to go to, 0 when there
        // is none.
        unsigned grow, shrink;
        char const* largerTip;
        char const* smallerTip;
    };
    // In row two, 80 percent of 466 is 372.8, below 453, so 100 is the smallest that fits and the
    // smaller tip names the current size. In row three, 200 percent of 826 is 1652, above 1511, so
    // the closest that fits is 140: it cannot grow, and the next one down is 120. In row five
    // nothing fits, and both tips stay at 1.0x.
    Case const cases[] = {
        { 100, 100, 2000, 466, 1, 1, "Zoom: 1.2x", "Zoom: 0.8x" },
        { 100, 453, 1511, 466, 1, 0, "Zoom: 1.2x", "Zoom: 1.0x" },
        { 200, 453, 1511, 826, 0, 1, "Zoom: 1.4x", "Zoom: 1.2x" },
        { 140, 100, 2000, 466, 1, 1, "Zoom: 2.0x", "Zoom: 1.2x" },
        { 100, 5000, 6000, 466, 0, 0, "Zoom: 1.0x", "Zoom: 1.0x" },
    };
    // One toolbar serves all rows, so each call must also undo the states and tips left by the row
    // before.
    juce::WMKBannerToolbar banner;
    auto& larger = *banner.mButtons.at(17);
    auto& smaller = *banner.mButtons.at(18);
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.percent);
        SCOPED_TRACE(c.base);
        banner.updateWindowSizeButtons(c.percent, c.minimum, c.maximum, c.base);
        EXPECT_EQ(larger.currentState(), c.grow);
        EXPECT_EQ(smaller.currentState(), c.shrink);
        EXPECT_EQ(larger.mTooltipText, c.largerTip);
        EXPECT_EQ(smaller.mTooltipText, c.smallerTip);
        bool clicks = false, children = false;
        larger.getInterceptsMouseClicks(clicks, children);
        EXPECT_EQ(clicks, c.grow == 1);
    }

    // Without the two buttons nothing changes.
    juce::WMKMainToolbar main(0);
    // The main toolbar has neither 17 nor 18. Unlike setUndoRedoEnabled, this call tolerates
    // missing buttons and does not throw.
    main.updateWindowSizeButtons(100, 100, 2000, 466);
    EXPECT_EQ(main.mButtons.at(7)->mTooltipText, "Presets");
}

TEST(ToolbarsTest, aClickStepsOnlyTheButtonsThatShowAnOpenState)
{
    juce::WMKMainToolbar main(1);
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    // Undo and redo take no clicks in state 0, and neither does the larger-size button. This call
    // and the next enable them, or the count of 19 clicks below could not be reached.
    main.setUndoRedoEnabled(true, true);
    banner.updateWindowSizeButtons(100, 100, 2000, 466);

    StandInWindow window(main, mainToolbarArea);
    CountingPanel behindStrip;
    // Added before the strip and with the same bounds, so it lies directly behind it and receives
    // whatever the strip lets through.
    window.window.addAndMakeVisible(behindStrip);
    behindStrip.setBounds(taskStripArea);
    window.window.addAndMakeVisible(banner);
    banner.setBounds(bannerArea);
    window.window.addAndMakeVisible(strip);
    strip.setBounds(taskStripArea);

    WMKSignals::Trackable receiver;
    std::vector<std::pair<unsigned, unsigned>> clicks;
    // Taken before the first click. The toolbar starts on slot B, so 9 begins at 0 and 11 at 1,
    // and the check covers buttons that keep either state.
    std::map<int, unsigned> statesBefore;
    for (auto const* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
        for (auto const& [id, button] : *buttons)
        {
            statesBefore[id] = button->currentState();
            button->mClicked.connect([&clicks](unsigned state, unsigned id) { clicks.emplace_back(state, id); },
                                     &receiver);
        }

    // Clicks each button once at its centre. The states are compared only after the last click, so
    // a click that changed some other button would show as well.
    for (auto const* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
        for (auto const& [id, button] : *buttons)
            window.click(window.centreOf(*button));

    // The preset name, the menus and the pane button show "open"; the others keep their state.
    std::set<int> const stepping = { 0, 7, 12, 13, 15, 19 };
    // A stepping button flips between 0 and 1: the preset name, 7, goes from 0 to 1. The rest stay
    // put: 4, enabled above, remains 1.
    auto const after = [&](int id) { return stepping.count(id) != 0 ? 1u - statesBefore.at(id) : statesBefore.at(id); };
    for (auto const* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
        for (auto const& [id, button] : *buttons)
            EXPECT_EQ(button->currentState(), after(id)) << id;
    // Every button took its click and reported its new state.
    ASSERT_EQ(clicks.size(), 19u);
    // The signal passes the state first and the id second. The state reported is the one after the
    // step, not the one the click found.
    for (auto const& [state, id] : clicks)
        EXPECT_EQ(state, after(static_cast<int>(id))) << id;

    // The strip itself takes no clicks: its empty parts belong to what is behind it.
    window.click({ 404 + 31, 200 });
    // The point is half the strip's width in and at height 200, between button 3, which ends at
    // 62, and button 0, which starts at 288. A count of exactly 1 also shows that none of the
    // earlier clicks on the strip's buttons fell through.
    EXPECT_EQ(behindStrip.downs, 1);
}

} // namespace toolbars_test
