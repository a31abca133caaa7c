// Clicks on the three rows in a real window, sent through the window's peer:
// which buttons step their state, which ignore a click in state 0, the Ctrl
// (command), Alt and right clicks, and the task buttons' states.

#include "tests/ui/presets/toolbars/ToolbarsTestSupport.h"
#include "tests/ui/presets_standins/StandInWindow.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace toolbar_clicks_window_test {

namespace
{

using namespace toolbars_test_support;

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;

/** The three rows where the editor puts them, every button's signals written to one log. */
struct Rows
{
    Rows()
    {
        banner.setBounds(0, 388, 404, 22);
        strip.setBounds(404, 0, 62, 410);
        window.window.addAndMakeVisible(banner);
        window.window.addAndMakeVisible(strip);
        for (auto* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
            for (auto const& [id, button] : *buttons)
            {
                button->mClicked.connect(
                    [this](unsigned state, unsigned id) { log.push_back("clicked " + std::to_string(state) + " " + std::to_string(id)); },
                    &receiver);
                button->mAltClicked.connect([this](unsigned id) { log.push_back("alt " + std::to_string(id)); }, &receiver);
                button->mCommandClicked.connect([this](unsigned id) { log.push_back("command " + std::to_string(id)); },
                                                &receiver);
            }
        // Undo, redo and both window sizes possible: all four in state 1.
        main.setUndoRedoEnabled(true, true);
        banner.updateWindowSizeButtons(100, 100, 2000, 466);
    }

    juce::WMKTextButton& button(int id)
    {
        return *(id < 4 ? strip.mButtons : id <= 11 ? main.mButtons : banner.mButtons).at(id);
    }

    void click(int id, int modifiers = 0) { window.click(window.centreOf(button(id)), modifiers); }

    juce::WMKMainToolbar main{ 0 };
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    StandInWindow window{ main, { 0, 358, 404, 30 } };
    WMKSignals::Trackable receiver;
    std::vector<std::string> log;
};

bool pressRestarted(juce::WMKTextButton const& button)
{
    auto const& press = button.mPainter->animations.at(0);
    return press.running.load() && press.progress.load() == 0.0f;
}

struct ClickCase
{
    int id;
    unsigned before;
    int modifiers;
    int clicks;
    unsigned after;
    std::vector<std::string> log;
};

class ToolbarClicksWindowTest : public ToolbarsTest
{
};

} // namespace

TEST_F(ToolbarClicksWindowTest, ClicksFollowEachButtonsRow)
{
    ClickCase const cases[] = {
        // The preset name shows the browser open or closed.
        { 7, 0, 0, 2, 0, { "clicked 1 7", "clicked 0 7" } },
        // Menu buttons show their menu open.
        { 12, 0, 0, 1, 1, { "clicked 1 12" } },
        { 13, 0, 0, 1, 1, { "clicked 1 13" } },
        { 15, 0, 0, 1, 1, { "clicked 1 15" } },
        { 19, 0, 0, 1, 1, { "clicked 1 19" } },
        { 14, 0, 0, 1, 0, { "clicked 0 14" } },
        { 16, 0, 0, 1, 0, { "clicked 0 16" } },
        // Nothing to undo, redo or resize to: the click is not the button's.
        { 4, 0, 0, 1, 0, {} },
        { 5, 0, 0, 1, 0, {} },
        { 17, 0, 0, 1, 0, {} },
        { 18, 0, 0, 1, 0, {} },
        { 4, 1, 0, 1, 1, { "clicked 1 4" } },
        { 18, 1, 0, 1, 1, { "clicked 1 18" } },
        // The letters keep their state: the editor's A/B command sets both.
        { 9, 0, 0, 1, 0, { "clicked 0 9" } },
        { 9, 1, 0, 1, 1, { "clicked 1 9" } },
        { 11, 0, 0, 1, 0, { "clicked 0 11" } },
        { 11, 1, 0, 1, 1, { "clicked 1 11" } },
        // Ctrl is the command key on Linux.
        { 16, 0, ctrl, 1, 0, { "command 16" } },
        { 16, 1, ctrl, 1, 1, { "command 16" } },
        { 17, 1, ctrl, 1, 1, { "command 17" } },
        { 18, 1, ctrl, 1, 1, { "command 18" } },
        // In state 0 a window-size button takes no press at all, with Ctrl neither.
        { 17, 0, ctrl, 1, 0, {} },
        { 7, 0, alt, 1, 0, { "alt 7" } },
        { 7, 1, alt, 1, 1, { "alt 7" } },
        // The pane button steps; the one-state task buttons report state 0.
        { 0, 0, 0, 2, 0, { "clicked 1 0", "clicked 0 0" } },
        { 2, 0, 0, 1, 0, { "clicked 0 2" } },
        { 3, 0, 0, 1, 0, { "clicked 0 3" } },
    };
    Rows rows;
    for (auto const& c : cases)
    {
        SCOPED_TRACE("button " + std::to_string(c.id) + " in state " + std::to_string(c.before) + " modifiers "
                     + std::to_string(c.modifiers));
        auto& button = rows.button(c.id);
        button.setState(c.before, false);
        rows.log.clear();
        for (int n = 0; n < c.clicks; ++n)
            rows.click(c.id, c.modifiers);
        EXPECT_EQ(button.currentState(), c.after);
        EXPECT_EQ(rows.log, c.log);
    }
}

TEST_F(ToolbarClicksWindowTest, ResetMenuButtonsClosesTheMenusClickedOpenWithoutAPress)
{
    Rows rows;
    rows.banner.updateAnimations(false);
    for (int id : { 12, 13, 15, 19 })
        rows.click(id);
    for (int id : { 12, 13, 15, 19 })
    {
        ASSERT_EQ(rows.button(id).currentState(), 1u) << id;
        rows.button(id).mPainter->animations.at(0).running.store(false);
    }
    rows.banner.resetMenuButtons();
    for (int id : { 12, 13, 15, 19 })
    {
        EXPECT_EQ(rows.button(id).currentState(), 0u) << id;
        EXPECT_FALSE(pressRestarted(rows.button(id))) << id;
    }
}

TEST_F(ToolbarClicksWindowTest, ARightClickGoesToTheParentAndChangesNothing)
{
    Rows rows;
    for (auto* buttons : { &rows.main.mButtons, &rows.banner.mButtons, &rows.strip.mButtons })
        for (auto const& [id, button] : *buttons)
            for (unsigned state : { 0u, 1u })
            {
                if (state >= button->numStates())
                    continue;
                SCOPED_TRACE("button " + std::to_string(id) + " in state " + std::to_string(state));
                button->setState(state, false);
                rows.log.clear();
                int const downs = rows.window.window.downs;
                rows.click(id, right);
                EXPECT_EQ(rows.window.window.downs, downs + 1);
                EXPECT_EQ(button->currentState(), state);
                EXPECT_TRUE(rows.log.empty());
            }
}

} // namespace toolbar_clicks_window_test
