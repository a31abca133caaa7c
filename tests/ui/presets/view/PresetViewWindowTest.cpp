// The preset browser in a real window on the test's own X server: its preset
// menu opened by the title bar's menu button and by a right-click on a row,
// chosen from and dismissed; the keyboard focus across rebuilds; and a key
// that travels from the focused list up to the browser.

#include "tests/support/MenuClicks.h"
#include "tests/ui/presets/view/ViewTestSupport.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace preset_view_window_test {

namespace
{

using namespace view_test_support;

// Drives the preset browser with mouse and key events and checks the outcome in the request log
// and the store. The fixture starts a store on two preset files and places the browser, still
// hidden, in a desktop window. A test then sends input through a window peer and runs the message
// loop until the expected menu or log entry turns up. Menus open as desktop windows of their own,
// so findMenu() searches the desktop. JUCE's modifier state is static and outlives a test, so the
// destructor clears it.
std::string const kFactory = presetFile({ section("Factory", { preset("F1", "f1"), preset("F2", "f2") }) }, "f1");
// Entries: A 0, B 1, C 2, F1 3, F2 4.
std::string const kUser = presetFile({ section("Mine", { preset("A", "a"), preset("B", "b"), preset("C", "c") }) });

/** A shown popup menu: its window and its rows in order (row 0 the header). */
struct ShownMenu
{
    juce::Component* window = nullptr;
    std::vector<juce::Component*> rows;
    juce::String header;
};

// Recognises a menu by its structure: a showing desktop window whose first child has a Header as
// its own first child. The test window is passed over because its first child, other, has no
// children. With no match the window is null. The pointers are borrowed and hold only while the
// menu exists.
ShownMenu findMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* const candidate = desktop.getComponent(i);
        if (candidate == nullptr || !candidate->isShowing() || candidate->getNumChildComponents() == 0)
            continue;
        auto* const first = candidate->getChildComponent(0);
        if (first->getNumChildComponents() == 0)
            continue;
        if (auto* const header = dynamic_cast<juce::WMKPopupMenu::Header*>(first->getChildComponent(0)))
        {
            ShownMenu menu{ candidate, {}, header->getName() };
            for (auto* const row : candidate->getChildren())
                menu.rows.push_back(row);
            return menu;
        }
    }
    return {};
}

// Each poll overwrites menu, so after a timeout it is empty.
bool waitForMenu(ShownMenu& menu)
{
    return runMessageLoopUntil([&] { return (menu = findMenu()).window != nullptr; }, 3000);
}

class PresetViewWindowTest : public forms_test_support::FormsTest
{
protected:
    PresetViewWindowTest()
    {
        files.writeUser(kUser);
        files.writeFactory(kFactory);
        files.start();
        view = std::make_shared<juce::WMKPresetView>(files.store);
        requests = std::make_unique<Requests>(*view);

        window.setBounds(40, 40, 466, 410);
        window.addToDesktop(0);
        window.setVisible(true);
        window.addAndMakeVisible(other);
        // Lies to the right of the browser, which ends at x 404, so it covers no row or button.
        other.setBounds(420, 10, 30, 30);
        other.setWantsKeyboardFocus(true);
        view->setBounds(0, 0, 404, 358);
        window.addChildComponent(*view);
    }

    ~PresetViewWindowTest() override
    {
        // Closing a menu can post callbacks, so the queue is drained while the view and the
        // request log still exist.
        juce::PopupMenu::dismissAllActiveMenus();
        drainMessages();
        juce::ModifierKeys::currentModifiers = {};
        window.removeChildComponent(view.get());
        window.removeFromDesktop();
    }

    /** Shows the browser as the editor does, and lets the rebuild that follows run. */
    void show()
    {
        view->setVisible(true);
        ASSERT_TRUE(drainMessages());
    }

    /** Gives c the keyboard focus (the window must take it first). */
    static bool focus(juce::Component& c)
    {
        // The grab is repeated on each poll, since the X server may give the window the focus only
        // later.
        return runMessageLoopUntil(
            [&] {
                c.grabKeyboardFocus();
                return c.hasKeyboardFocus(false);
            },
            3000);
    }

    /** A right-button press and release at the component's centre, through the window's peer. */
    void rightClick(juce::Component& target)
    {
        auto* const peer = window.getPeer();
        auto const global = target.localPointToGlobal(target.getLocalBounds().getCentre());
        juce::Desktop::setMousePosition(global);
        auto const local = peer->globalToLocal(global.toFloat());
        // JUCE derives press and release from the change in buttons between events: none to right
        // is the press, right to none the release. The first event only brings the pointer to the
        // spot.
        for (auto const mods : { juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
                                 juce::ModifierKeys() })
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   time += 100);
            // The condition is never true, so the loop runs for the full 50 and handles what one
            // event posted before the next is sent.
            runMessageLoopUntil([] { return false; }, 50);
        }
    }

    /** Marks the title buttons hovered and settled, to see whether something resets them. */
    void hoverButtons()
    {
        // Plants a state the mouse did not cause. A later reset then shows as hover off or a new
        // pending repaint, which is what buttonsHovered() looks for.
        for (auto const& record : view->mTitleButtons)
        {
            record.button->mPainter->mData.write().value->hover = true;
            record.button->mRepaintPending = false;
        }
    }

    bool buttonsHovered() const
    {
        for (auto const& record : view->mTitleButtons)
            if (!record.button->mPainter->mData.staged().hover || record.button->mRepaintPending)
                return false;
        return true;
    }

    PresetStoreFixture files;
    std::shared_ptr<juce::WMKPresetView> view;
    std::unique_ptr<Requests> requests;
    juce::Component window;
    juce::Component other;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace

TEST_F(PresetViewWindowTest, TheMenuButtonOpensTheCurrentPresetsMenuUnderItAndAnItemActs)
{
    show();
    ASSERT_TRUE(files.store->selectPresetByUuid("b"));
    auto& button = *view->mTitleButtons[1].button;
    clickThroughPeer(button);

    ShownMenu menu;
    ASSERT_TRUE(waitForMenu(menu)) << "no menu";
    EXPECT_EQ(requests->menus, std::vector<bool>{ true });
    EXPECT_EQ(menu.header, juce::WMKHelpers::quoted("B"));
    ASSERT_EQ(menu.rows.size(), 5u) << "header, Make Default, Edit, Update, Delete";
    auto const buttonArea = button.getScreenBounds();
    auto const menuArea = menu.window->getScreenBounds();
    EXPECT_GE(menuArea.getY(), buttonArea.getBottom() - 1) << "below the button";
    EXPECT_LE(std::abs(menuArea.getX() - buttonArea.getX()), 8) << "at the button";

    // Planted once the menu is open, so the last check covers what happens from the choice on.
    hoverButtons();
    ASSERT_TRUE(readyForClicks(*menu.rows[2])) << "the menu got no focus";
    clickThroughPeer(*menu.rows[2]);
    ASSERT_TRUE(runMessageLoopUntil([&] { return requests->menus.size() == 2; }, 3000));
    EXPECT_EQ(requests->menus, (std::vector<bool>{ true, false }));
    // Reads as dismissible 1, key 0 (the dialog kind) 2 and key 3 (the preset) b. There is no
    // further wait, so the request must be logged by the time the menu reports closed.
    EXPECT_EQ(requests->dialogs, std::vector<std::string>{ "1 | 0:2 3:b" }) << "Edit of the recorded preset";
    EXPECT_FALSE(view->mTitleButtons[0].button->mPainter->mData.staged().hover) << "the buttons were reset";
}

TEST_F(PresetViewWindowTest, ARightClickOnARowShowsItsMenuAndDismissingLeavesTheButtonsAlone)
{
    show();
    // B, entry 1, is current while the click goes to C, entry 2: the header must name the clicked
    // row and the store must still say 1.
    ASSERT_TRUE(files.store->selectPresetByUuid("b"));
    auto* const row = rowOf(*view->mList, 2);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->isShowing());
    rightClick(*row);

    ShownMenu menu;
    ASSERT_TRUE(waitForMenu(menu)) << "no menu";
    EXPECT_EQ(menu.header, juce::WMKHelpers::quoted("C"));
    EXPECT_EQ(menu.rows.size(), 5u);
    auto const click = row->localPointToGlobal(row->getLocalBounds().getCentre());
    EXPECT_LE(menu.window->getScreenBounds().getTopLeft().getDistanceFrom(click), 8.0f) << "at the mouse";
    EXPECT_EQ(files.store->getCurrentPreset().get(), 1u) << "a right-click selects nothing";

    hoverButtons();
    // Dismissal logs the same closing false as a choice, but no dialog, and here the planted hover
    // must survive.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(runMessageLoopUntil([&] { return requests->menus.size() == 2; }, 3000));
    EXPECT_EQ(requests->menus, (std::vector<bool>{ true, false }));
    EXPECT_TRUE(requests->dialogs.empty());
    EXPECT_TRUE(buttonsHovered());
}

TEST_F(PresetViewWindowTest, ARebuildWhileHiddenLeavesTheFocusAndShowingGivesItToTheList)
{
    ASSERT_TRUE(focus(other));
    // The browser has not been shown yet. A direct rebuild and a reload, with the queue drained,
    // would expose a rebuild that takes the focus from other.
    view->rebuild(false);
    files.store->loadPresets();
    ASSERT_TRUE(drainMessages());
    EXPECT_TRUE(other.hasKeyboardFocus(false));

    show();
    EXPECT_TRUE(view->mList->hasKeyboardFocus(false));

    // A key the list does not use goes up to the browser.
    ASSERT_TRUE(files.store->selectPresetByUuid("c"));
    window.getPeer()->handleKeyPress(juce::KeyPress('u', juce::ModifierKeys(), 'u'));
    EXPECT_EQ(requests->dialogs, std::vector<std::string>{ "1 | 0:1 3:c" });
    // The list handles this key itself and moves from C, entry 2, up to B, entry 1.
    window.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(files.store->getCurrentPreset().get(), 1u) << "the list's own key";
}

} // namespace preset_view_window_test
