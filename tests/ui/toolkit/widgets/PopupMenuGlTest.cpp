// Popup menus on a real window (Xvfb): a header row takes a click without
// choosing or closing, and a row hosting a component closes every menu a
// set time after a press on it. Mouse events go through the menu window's
// peer, with the X pointer moved to the same place.

#include "tests/support/MenuClicks.h"
#include "tests/support/RunMessageLoop.h"
#include "tests/support/XvfbAtoms.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace popup_menu_gl_test {

namespace
{

class PopupMenuWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keepWindowManagerAtoms()) << "no X display";
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        lnf = std::make_unique<juce::WMKLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel(lnf.get());

        juce::WMKPopupMenu::addHeader(menu, "Diagnostics");
        auto content = std::make_unique<juce::Component>();
        content->setSize(180, 40);
        // The report lets presses through to its row, so the row itself is pressed.
        content->setInterceptsMouseClicks(false, false);
        auto hosting = std::make_unique<juce::WMKPopupMenu::CustomComponent>(std::move(content), 850);
        row = hosting.get();
        menu.addCustomItem(351, std::move(hosting));
        menu.addItem(1, "Other");
        juce::PopupMenu::MenuItemIterator items(menu);
        items.next();
        header = items.getItem().customComponent.get();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopUntil([] { return false; }, 50);
        menu.clear();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        lnf.reset();
        gui.reset();
    }

    /** Shows the menu and waits until its rows are on screen. */
    void show()
    {
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ 200, 200, 1, 1 }),
                           [this](int result) {
                               chosen = result;
                               closed = true;
                           });
        ASSERT_TRUE(runMessageLoopUntil([this] { return row->isShowing() && header->isShowing(); }, 5000))
            << "the menu did not open";
        ASSERT_TRUE(readyForClicks(*row)) << "the menu got no focus";
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<juce::WMKLookAndFeel> lnf;
    juce::PopupMenu menu;
    juce::PopupMenu::CustomComponent* header = nullptr;
    juce::WMKPopupMenu::CustomComponent* row = nullptr;
    int chosen = -100;
    bool closed = false;
};

TEST_F(PopupMenuWindowTest, ClickingAHeaderNeitherChoosesNorCloses)
{
    show();
    clickThroughPeer(*header);
    runMessageLoopUntil([this] { return closed; }, 400);
    EXPECT_FALSE(closed) << "result " << chosen;
    EXPECT_TRUE(header->isShowing());
}

TEST_F(PopupMenuWindowTest, PressOnAHostingRowClosesTheMenusAfterItsDelay)
{
    show();
    double const pressed = clickThroughPeer(*row);
    // Timers fire late on a loaded machine: note when the menus close rather than look after a fixed wait.
    ASSERT_TRUE(runMessageLoopUntil([this] { return closed; }, 3000)) << "the menus stayed open";
    double const after = juce::Time::getMillisecondCounterHiRes() - pressed;
    EXPECT_GE(after, 800.0);
    EXPECT_LE(after, 1500.0);
    EXPECT_EQ(chosen, 0) << "dismissed, nothing chosen";
    EXPECT_FALSE(row->isShowing());
}

} // namespace

} // namespace popup_menu_gl_test
