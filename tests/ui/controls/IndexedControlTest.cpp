// The indexed control over the real processor's choice parameters, in a
// window on the test display: stepping clicks and arrow zones, Return and
// arrow keys, the choice menu (its items, its real window, the reset by a
// quick dismissal and the re-show on a value change that must not reset),
// momentary records and selectors with outer arrows from synthetic records.

#include "tests/support/RunMessageLoop.h"
#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/controls/WMKIndexedControlPainter.h"
#include "ui/toolkit/widgets/WMKDrawableCustomComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace indexed_control_test {

namespace
{

// Registered while globals are initialised, so it is set up before the first test. GoogleTest
// takes over the pointer and deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

// Plain values copied out of a menu, so a test can go on checking them after the menu itself is
// gone.
struct MenuItem
{
    int id = 0;
    bool enabled = false;
    bool ticked = false;
    bool drawn = false;
};

std::vector<MenuItem> itemsOf(juce::PopupMenu const& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto const& item = it.getItem();
        // A custom component on an item is what marks its label as drawn; a text item has none.
        items.push_back({item.itemID, item.isEnabled, item.isTicked, item.customComponent != nullptr});
    }
    return items;
}

/**
    The control rig's window, processor, clocks and gesture listener with an
    indexed control in place of the rig's own control (hidden, same bounds),
    so the rig's event helpers reach the indexed control. Menu signals are
    recorded in order.
*/
struct IndexedRig
{
    // The rig is built first because the control takes its parameter, clocks and bounds from it. A
    // test that changes a definition has to do so before this point.
    explicit IndexedRig(std::uint32_t index) : rig(index)
    {
        rig.control->setVisible(false);
        control = std::make_unique<juce::WMKIndexedControl>(rig.parameter, index, rig.clocks.environment());
        control->setBounds(rig.control->getBounds());
        rig.editor.addAndMakeVisible(*control);
        control->updateAnimations(true);
        // Building and showing the control may start animations. Ending them here means that a run
        // seen later was started by the test's own action.
        settleAnimations();
        control->mMenuSignal.connect([this](bool open) { menuSignals.push_back(open); }, &receiver);
    }

    // The order matters. Menu callbacks arrive through the message loop, so the menus are closed
    // and the loop is run until none is counted as open, for at most 2 seconds. Only then is the
    // control deleted, while the rig and menuSignals, which its signal writes to, still exist.
    ~IndexedRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopUntil([this] { return control->openMenus() == 0; }, 2000);
        control.reset();
    }

    /** Ends every painter run, so a restart shows as a running record. */
    void settleAnimations()
    {
        auto& painter = control->getIndexedPainter();
        // 200 rounds are over 3 seconds at 60 frames a second, far longer than the 250 ms fades.
        for (int frame = 0; frame < 200; ++frame)
            for (auto& record : painter.animations)
                record.advance();
        control->updateAnimations(true);
    }

    juce::WMKAnimatedFloat& animation(std::size_t i) { return control->getIndexedPainter().animations.at(i); }

    /** Sets the parameter's plain value and hands it to the control, as the editor's tick does. */
    void show(float plain)
    {
        // The value takes the way through the parameter and is read back from it, so the control
        // sees what the parameter really holds, not the number passed in.
        rig.parameter->setValue(parameterToNormalised(control->getParameterIndex(), plain));
        control->setDisplayedValue(rig.parameter->getValue());
    }

    /** A press and release at (x, y) of the control, the release 30 ms later. */
    void clickAt(float x, float y, int keys = 0)
    {
        auto const p = rig.at(x, y);
        // The pointer first arrives without a button, 600 ms after the last event, which keeps
        // this press well apart from an earlier click.
        rig.mouse(p, keys, 600);
        rig.mouse(p, keys | juce::ModifierKeys::leftButtonModifier);
        rig.mouse(p, keys, 30);
        // JUCE keeps the current modifiers in a static, so a key or button left there would show
        // up in the next test.
        juce::ModifierKeys::currentModifiers = {};
        refresh();
    }

    /** Hands the parameter's value to the control, as the editor's tick does. */
    void refresh() { control->setDisplayedValue(rig.parameter->getValue()); }

    /** A click on the middle of the active rectangle. */
    void clickMiddle()
    {
        // Worked out from the record, not from the component's bounds: Tube Mode's box at (3, 3)
        // with 107 x 24 gives (56.5, 15), between its two arrow zones.
        auto const& track = parameterDefinitions[control->getParameterIndex()].trackSize;
        auto const& origin = parameterDefinitions[control->getParameterIndex()].trackOrigin;
        clickAt(origin.x + track.width * 0.5f, origin.y + track.height * 0.5f);
    }

    void focus()
    {
        control->grabKeyboardFocus();
        // An ASSERT leaves only this function, which is why it returns void. The test itself runs
        // on, with the failure recorded.
        ASSERT_TRUE(control->hasKeyboardFocus(true));
    }

    bool press(int keyCode)
    {
        // The key is marked as down before the handler runs, so a handler asking the rig's clocks
        // sees it held.
        rig.clocks.keysDown.insert(keyCode);
        // Naming the base class picks the handler's own keyPressed out of the inherited ones and
        // calls it directly, without virtual dispatch.
        return control->juce::WMKKeyHandler::keyPressed(juce::KeyPress(keyCode), control.get());
    }
    bool release(int keyCode)
    {
        // Comes before the call below: the handler learns of a release by finding that the key is
        // no longer down.
        rig.clocks.keysDown.erase(keyCode);
        bool const handled = control->juce::WMKKeyHandler::keyStateChanged(false, control.get());
        refresh();
        return handled;
    }

    /** The user closes the open menus without a choice, and their callbacks run. */
    void dismissMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissing only asks the menus to close. Their callbacks, which may reset the value, run
        // in the message loop, so tests may check values and signals only after this wait.
        EXPECT_TRUE(runMessageLoopUntil([this] { return control->openMenus() == 0; }, 2000)) << "a menu callback never ran";
    }

    float plain() const { return rig.plain(); }

    ControlRig rig;
    std::unique_ptr<juce::WMKIndexedControl> control;
    WMKSignals::Trackable receiver;
    std::vector<bool> menuSignals;
};

} // namespace

TEST(IndexedControlTest, ClicksOnASwitchStepByTheClickedHalfAndWrap)
{
    IndexedRig r(parameterNamed("Tube On/Off"));
    r.show(1.0f);
    // The box reaches from x = 3 to 33 with its middle at 18, so 28 falls in the right half and 6,
    // used below, in the left.
    r.clickAt(28.0f, 12.0f);
    EXPECT_EQ(r.plain(), 0.0f) << "the right half steps up, wrapping from On to Off";
    r.clickAt(6.0f, 12.0f);
    EXPECT_EQ(r.plain(), 1.0f) << "the left half steps down, wrapping from Off to On";
    // Two clicks give two begins and two ends: each step is one closed gesture.
    EXPECT_EQ(r.rig.listener.begins, 2);
    EXPECT_EQ(r.rig.listener.ends, 2);
    EXPECT_EQ(r.rig.openGestures(), 0);
}

TEST(IndexedControlTest, ChoiceMenuListsTheVisibleChoicesWithTheCurrentOneTickedAndSelected)
{
    IndexedRig r(parameterNamed("Tube Mode"));
    r.show(4.0f);
    std::vector<MenuItem> items;
    // publishes() reports whether the action wrote to the painter's data. The menu may be built
    // while the painter runs, so it must only read.
    EXPECT_FALSE(publishes(r.control->getPainter()->mDataMover, [&] { items = itemsOf(r.control->buildChoiceMenu()); }))
        << "building the menu only reads the painter's data";
    ASSERT_EQ(items.size(), 9u) << "choices 9 to 31 are hidden";
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // Item ids are the choice plus 1, because JUCE reports 0 when a menu closes without a
        // choice. The current choice 4 is therefore item 5 below.
        EXPECT_EQ(items[i].id, static_cast<int>(i) + 1);
        EXPECT_TRUE(items[i].enabled);
        EXPECT_EQ(items[i].ticked, i == 4);
    }
    auto const options = r.control->choiceMenuOptions();
    EXPECT_EQ(options.getInitiallySelectedItemId(), 5);
    EXPECT_EQ(options.getTargetComponent(), r.control.get());
    EXPECT_EQ(options.getTargetScreenArea(), r.control->getMenuAnchor().getScreenBounds());
    // The menu is at least as wide as the box, whose track width is 107.
    EXPECT_EQ(options.getMinimumWidth(), 107);
    EXPECT_EQ(options.getMaximumNumColumns(), 1);
    EXPECT_EQ(options.getStandardItemHeight(), 22);
    // The product draws these labels: every item shows its drawing in the menu-label colour of the palette.
    std::uint32_t const labelColour = r.control->scaffold->findColour(juce::WMKIndexedControl::menuLabelColourId);
    // Kept in a variable because the iterator and the row pointers below refer to the menu's own
    // items.
    auto const drawnMenu = r.control->buildChoiceMenu();
    for (juce::PopupMenu::MenuItemIterator it(drawnMenu); it.next();)
    {
        auto const* row = dynamic_cast<juce::WMKDrawableCustomComponent const*>(it.getItem().customComponent.get());
        ASSERT_NE(row, nullptr) << "item " << it.getItem().itemID << " has no drawn label";
        EXPECT_EQ(row->mItem.itemID, it.getItem().itemID);
        ASSERT_FALSE(row->mDrawing.items.empty());
        for (auto const& item : row->mDrawing.items)
        {
            // A fill colour of 0 stands for an item without a fill. Anything else has to be the
            // single label colour, with no shader left over from the artwork.
            EXPECT_TRUE(item.fillColour == 0 || item.fillColour == labelColour);
            EXPECT_EQ(item.shader, nullptr);
            if (item.stroke)
            {
                EXPECT_EQ(item.stroke->colour, labelColour);
            }
        }
    }
    // The anchor reaches 6 pixels beyond the box above and below.
    EXPECT_EQ(r.control->getMenuAnchor().getBounds(), juce::Rectangle<int>(3, -3, 107, 36));
}

TEST(IndexedControlTest, RefusedValuesAreGreyedAndTextItemsServeWhereNoLabelIsDrawn)
{
    // Declared before the rig and so destroyed after it: the control never outlives the changed
    // definition it was built from.
    ScopedDefinitionTables tables;
    auto const index = parameterNamed("Opto Position");
    tables.definition(index).tintedMenu = false;
    IndexedRig r(index);
    // Plain value 1 is choice 1, which is item id 2, the only one expected to be greyed.
    r.rig.parameter->excludedValues.insert(1.0f);
    auto const menu = r.control->buildChoiceMenu();
    auto const items = itemsOf(menu);
    ASSERT_EQ(items.size(), 4u);
    for (auto const& item : items)
    {
        EXPECT_EQ(item.enabled, item.id != 2) << "item " << item.id;
        EXPECT_FALSE(item.drawn) << "without drawn menu labels every item is text";
    }
    r.rig.parameter->excludedValues.clear();
}

TEST(IndexedControlTest, AClickOnTheMiddleOfASelectorShowsTheMenuAndTheUsersDismissalClosesIt)
{
    auto const shared = juce::WMKLookAndFeelWrapper::getShared();
    juce::LookAndFeel::setDefaultLookAndFeel(&shared->lookAndFeel);
    // Stands between shared and the rig on purpose. On leaving, the rig first closes its menu
    // windows, then the default look is cleared, and only then may the shared look go away.
    struct Restore
    {
        ~Restore() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    } const restore;
    IndexedRig r(parameterNamed("Tube Mode"));
    r.show(2.0f);
    r.clickMiddle();
    EXPECT_EQ(r.control->openMenus(), 1);
    EXPECT_EQ(r.menuSignals, std::vector<bool>{true});
    // The control counts its menu as open at once, but the window is waited for in the message
    // loop.
    EXPECT_TRUE(runMessageLoopUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 2000))
        << "no menu window appeared";
    EXPECT_EQ(r.rig.listener.begins, 0) << "opening the menu changes nothing";
    if (auto* window = juce::Component::getCurrentlyModalComponent())
    {
        // A picture of the menu window to look at: the drawn labels in their rows.
        auto const picture = window->createComponentSnapshot(window->getLocalBounds());
        juce::File const folder(VARN_TEST_IMAGES_DIR);
        folder.createDirectory();
        auto const file = folder.getChildFile("indexed-tube-mode-menu.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(picture, out);
    }

    // Five seconds after the click is far past the 500 ms in which a dismissal counts as quick, so
    // the value has to stay.
    r.rig.clocks.wallMs = r.rig.time + 5000;
    r.dismissMenus();
    EXPECT_EQ(r.menuSignals, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.plain(), 2.0f) << "a late dismissal keeps the value";
}

TEST(IndexedControlTest, TheMenusChoiceSetsItsValueInOneMouseGesture)
{
    IndexedRig r(parameterNamed("Tube Mode"));
    r.clickMiddle();
    // Stands in for the menu's own callback. Result 7 is the item id, so choice 6 is set.
    juce::WMKIndexedControl::choiceMenuFinished(7, r.control.get());
    EXPECT_EQ(r.plain(), 6.0f);
    EXPECT_EQ(r.rig.listener.begins, 1);
    EXPECT_EQ(r.rig.listener.ends, 1);
    // A deleted control's callback does nothing.
    juce::WMKIndexedControl::choiceMenuFinished(3, nullptr);
}

TEST(IndexedControlTest, AQuickDismissalResetsOnlyInSingleClickFocusMode)
{
    struct Case
    {
        int focusMode;
        int elapsedMs;
        float expected;
    };
    // The limit itself is already too late: 499 ms resets to 0 and 500 ms keeps 3. The last case
    // is quick as well but has the other focus mode. The time counts from the press, which clickAt
    // sends 30 ms before its release; hence the 30 taken off rig.time below.
    for (auto const c : {Case{0, 300, 0.0f}, Case{0, 499, 0.0f}, Case{0, 500, 3.0f}, Case{1, 300, 3.0f}})
    {
        IndexedRig r(parameterNamed("Tube Mode"));
        r.control->mKeyFocusMode = c.focusMode;
        r.show(3.0f);
        r.clickMiddle();
        ASSERT_EQ(r.control->openMenus(), 1);
        // The press's event time is where the menu's 500 ms start.
        r.rig.clocks.wallMs = r.rig.time - 30 + c.elapsedMs;
        r.dismissMenus();
        EXPECT_EQ(r.plain(), c.expected) << "focus mode " << c.focusMode << ", " << c.elapsedMs << " ms";
        EXPECT_EQ(r.rig.openGestures(), 0);
    }
}

TEST(IndexedControlTest, AValueChangeWhileTheMenuIsOpenShowsItAgainAndNeverResets)
{
    IndexedRig r(parameterNamed("Tube Mode"));
    r.show(3.0f);
    r.clickMiddle();
    // Holds the wall clock 30 ms after the press, so each dismissal in this test falls inside the
    // quick half second. Only the control's own bookkeeping can then keep the replaced menu from
    // resetting the value.
    r.rig.clocks.wallMs = r.rig.time;
    // Automation moves the mode within the first half second.
    r.show(5.0f);
    // Two for a moment: the new menu is counted already, while the replaced one still waits for
    // its callback.
    EXPECT_EQ(r.control->openMenus(), 2);
    EXPECT_TRUE(runMessageLoopUntil([&] { return r.control->openMenus() == 1; }, 2000)) << "the replaced menu never finished";
    EXPECT_EQ(r.plain(), 5.0f) << "the re-show's dismissal must not reset to the default";
    EXPECT_EQ(r.rig.listener.begins, 0);
    EXPECT_EQ(r.menuSignals, (std::vector<bool>{true, true})) << "no false while a menu stays open";
    auto const items = itemsOf(r.control->buildChoiceMenu());
    // The menu is built afresh from the current value, so the tick has moved from choice 3 to
    // choice 5.
    EXPECT_TRUE(items.at(5).ticked);
    EXPECT_FALSE(items.at(3).ticked);

    // The user's own quick dismissal of the new menu still resets.
    r.dismissMenus();
    EXPECT_EQ(r.plain(), 0.0f);
    EXPECT_EQ(r.menuSignals, (std::vector<bool>{true, true, false}));
}

TEST(IndexedControlTest, ClicksInTheArrowZonesStepAndWrapOverHiddenChoices)
{
    IndexedRig r(parameterNamed("Tube Mode"));
    r.show(0.0f);
    // One step down from 0 wraps to 31, and every hidden choice from there to 9 is passed over,
    // which ends at 8.
    r.clickAt(10.0f, 15.0f);
    EXPECT_EQ(r.plain(), 8.0f) << "the wrap lands on 31 and stepping down skips the hidden 31 to 9";
    // The way back: up from 8 passes the hidden 9 to 31 and wraps to 0.
    r.clickAt(100.0f, 15.0f);
    EXPECT_EQ(r.plain(), 0.0f);
    EXPECT_EQ(r.control->openMenus(), 0);
    // The zones' edges: the previous zone ends before 25, the next zone starts at 88.
    EXPECT_EQ(r.control->getPreviousZone().w, 25.0f);
    EXPECT_EQ(r.control->getNextZone().x, 88.0f);
}

TEST(IndexedControlTest, ReturnTogglesASwitchInOneKeyboardGestureThatEndsAtRelease)
{
    IndexedRig r(parameterNamed("Master On/Off"));
    r.show(1.0f);
    r.focus();
    EXPECT_TRUE(r.press(juce::KeyPress::returnKey));
    EXPECT_EQ(r.plain(), 0.0f);
    // Slot 1 counts open keyboard gestures, slot 0 those of the mouse. The value changes at the
    // press, but the gesture has to stay open until the key comes up.
    EXPECT_EQ(r.rig.parameter->gestureCounts[1], 1) << "the gesture lasts while the key is held";
    EXPECT_TRUE(r.release(juce::KeyPress::returnKey));
    EXPECT_EQ(r.rig.parameter->gestureCounts[1], 0);
    EXPECT_EQ(r.rig.listener.begins, 1);
    EXPECT_EQ(r.rig.listener.ends, 1);
    EXPECT_EQ(r.control->openMenus(), 0);
}

TEST(IndexedControlTest, ReturnOpensASelectorsMenuOnceWhileItIsOpen)
{
    IndexedRig r(parameterNamed("Tube Mode"));
    r.focus();
    EXPECT_TRUE(r.press(juce::KeyPress::returnKey));
    // Lets go of the key first, so the next Return is a new press and not a repeat of a held one.
    r.release(juce::KeyPress::returnKey);
    EXPECT_EQ(r.control->openMenus(), 1);
    // Calls keyDown itself, past the key handler and its focus. The HeldKey is a temporary that
    // lives until the end of this statement.
    r.control->juce::WMKIndexedControl::keyDown(*std::make_unique<juce::WMKKeyHandler::HeldKey>(
        juce::WMKKeyHandler::HeldKey{juce::KeyPress(juce::KeyPress::returnKey)}));
    EXPECT_EQ(r.control->openMenus(), 1) << "a second Return while the menu is open does nothing";
    EXPECT_EQ(r.menuSignals, std::vector<bool>{true});
    EXPECT_EQ(r.rig.listener.begins, 0);
}

TEST(IndexedControlTest, UpGoesToThePreviousChoiceAndDownToTheNext)
{
    IndexedRig r(parameterNamed("Opto Position"));
    // Starts at 2 so that no step wraps: Up gives 1, Down gives 2 again, and Left gives 1 as Up
    // does.
    r.show(2.0f);
    r.focus();
    r.press(juce::KeyPress::upKey);
    r.release(juce::KeyPress::upKey);
    EXPECT_EQ(r.plain(), 1.0f);
    r.press(juce::KeyPress::downKey);
    r.release(juce::KeyPress::downKey);
    EXPECT_EQ(r.plain(), 2.0f);
    r.press(juce::KeyPress::leftKey);
    r.release(juce::KeyPress::leftKey);
    EXPECT_EQ(r.plain(), 1.0f);
    // Three presses, three closed gestures: steps by separate key presses are not joined.
    EXPECT_EQ(r.rig.listener.begins, 3);
    EXPECT_EQ(r.rig.listener.ends, 3);
}

TEST(IndexedControlTest, AKeyHeldLongerThan250MsPopsTheBoxOnceMoreAtRelease)
{
    // One time on each side of the 250 ms limit.
    for (int const heldMs : {100, 300})
    {
        IndexedRig r(parameterNamed("Tube On/Off"));
        r.focus();
        r.press(juce::KeyPress::returnKey);
        EXPECT_TRUE(r.animation(juce::WMKControl::typeAheadAnimation).running.load()) << "the step pops the box";
        // Ends the run started by the press. Without this the check after the release could not
        // tell a second pop from the first one.
        r.settleAnimations();
        ASSERT_FALSE(r.animation(juce::WMKControl::typeAheadAnimation).running.load());
        // Only the rig's clock moves, so the test does not really wait.
        r.rig.clocks.advance(heldMs);
        r.release(juce::KeyPress::returnKey);
        EXPECT_EQ(r.animation(juce::WMKControl::typeAheadAnimation).running.load(), heldMs > 250)
            << "held " << heldMs << " ms";
    }
}

TEST(IndexedControlTest, HoveringAnArrowZoneSetsThePaintersZoneAndTheTooltipNamesTheChoice)
{
    IndexedRig r(parameterNamed("Tape Mode"));
    auto& painter = r.control->getIndexedPainter();
    // Moves the pointer without a button: 8 is in the previous zone, 105 in the next one and 50
    // between them, which gives zones 1, 2 and 0.
    r.rig.mouse(r.rig.at(8.0f, 15.0f), 0);
    EXPECT_EQ(painter.mHoverZone.load(), 1);
    EXPECT_TRUE(r.animation(juce::WMKIndexedControl::zoneHoverAnimation).running.load());
    EXPECT_EQ(r.control->mTooltipText, juce::String::fromUTF8(parameterDefinitions[8].longLabels[0]));
    r.rig.mouse(r.rig.at(105.0f, 15.0f), 0);
    EXPECT_EQ(painter.mHoverZone.load(), 2);
    r.rig.mouse(r.rig.at(50.0f, 15.0f), 0);
    EXPECT_EQ(painter.mHoverZone.load(), 0);
    r.rig.mouse(r.rig.at(50.0f, 1.0f), 0);
    EXPECT_EQ(r.control->mTooltipText, "Tape Mode") << "outside the box the tooltip is the name";
}

TEST(IndexedControlTest, SyntheticKind3StepsByItsArrowZonesOutsideTheBox)
{
    ScopedDefinitionTables tables;
    auto const index = parameterNamed("Tube Mode");
    // A kind set by number through a cast, put in before the rig is built so that the control lays
    // out its zones from it.
    tables.definition(index).controlKind = static_cast<ControlKind>(3);
    IndexedRig r(index);
    // The zones are narrower than for the plain selector: the previous one ends at 15 instead of
    // 25 and the next one starts at 98 instead of 88. A click at 60 lies between them and opens
    // the menu.
    EXPECT_EQ(r.control->getPreviousZone().w, 15.0f);
    EXPECT_EQ(r.control->getNextZone().x, 98.0f);
    r.show(2.0f);
    r.clickAt(5.0f, 15.0f);
    EXPECT_EQ(r.plain(), 1.0f);
    r.clickAt(105.0f, 15.0f);
    EXPECT_EQ(r.plain(), 2.0f);
    r.clickAt(60.0f, 15.0f);
    EXPECT_EQ(r.control->openMenus(), 1);
}

TEST(IndexedControlTest, AMomentarySwitchFallsBackToItsDefaultWhenThePressEnds)
{
    ScopedDefinitionTables tables;
    auto const index = parameterNamed("Tube On/Off");
    // A value mode of 1 makes the switch momentary. The control then offers no value entry, as the
    // check below shows.
    tables.definition(index).valueMode = 1;
    IndexedRig r(index);
    EXPECT_EQ(r.control->getOptions().entryMode, juce::WMKControl::entryNone);
    r.show(1.0f);
    auto const p = r.rig.at(28.0f, 12.0f);
    r.rig.mouse(p, 0, 600);
    // The press is sent alone, not through clickAt, so the value and the open gesture can be
    // checked before the release.
    r.rig.mouse(p, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(r.plain(), 0.0f) << "pressed";
    // Slot 0 is the mouse gesture, still open. Press and fall-back belong to the same one, so the
    // host sees a single begin and end.
    EXPECT_EQ(r.rig.parameter->gestureCounts[0], 1);
    r.rig.mouse(p, 0, 300);
    EXPECT_EQ(r.plain(), 1.0f) << "released";
    EXPECT_EQ(r.rig.listener.begins, 1);
    EXPECT_EQ(r.rig.listener.ends, 1);
    EXPECT_TRUE(r.animation(juce::WMKControl::typeAheadAnimation).running.load());
}

TEST(IndexedControlTest, ALinkedSwitchPassesAShiftOrCtrlPressToItsParentAfterStepping)
{
    /** Stands between the window and the control and counts the presses handed to it. */
    struct Parent : juce::Component
    {
        void mouseDown(juce::MouseEvent const&) override { ++presses; }
        int presses = 0;
    };
    struct Case
    {
        int keys;
        std::int32_t valueMode;
        int passed;
    };
    // A plain press is not passed on, Shift and Ctrl each pass it once, and a momentary switch
    // keeps it even with Shift.
    for (auto const c : {Case{0, 0, 0}, Case{juce::ModifierKeys::shiftModifier, 0, 1},
                         Case{juce::ModifierKeys::ctrlModifier, 0, 1}, Case{juce::ModifierKeys::shiftModifier, 1, 0}})
    {
        ScopedDefinitionTables tables;
        auto const index = parameterNamed("Tube On/Off");
        tables.definition(index).linkGroup = {1, 0, 0};
        tables.definition(index).valueMode = c.valueMode;
        IndexedRig r(index);
        Parent parent;
        // Covers the whole editor from its corner, so the control keeps its place in the window
        // and the rig's click positions still fit.
        parent.setBounds(r.rig.editor.getLocalBounds());
        r.rig.editor.addAndMakeVisible(parent);
        parent.addAndMakeVisible(*r.control);
        r.show(1.0f);
        r.clickAt(28.0f, 12.0f, c.keys);
        EXPECT_EQ(parent.presses, c.passed) << "keys " << c.keys << ", value mode " << c.valueMode;
        EXPECT_EQ(r.rig.listener.begins, 1) << "the press still steps";
        // Hands the control back to the editor while the parent still exists, since the parent is
        // destroyed before the rig.
        r.rig.editor.addChildComponent(*r.control);
    }
}

TEST(IndexedControlTest, AChoiceBoxOfStyle0StepsOnEveryClickAndOpensNoMenu)
{
    IndexedRig r(parameterNamed("VU Meter Mode"));
    r.clickMiddle();
    EXPECT_EQ(r.plain(), 1.0f);
    // (3, 3) is in the left half, where a switch would step down. This box steps up from 1 to 2
    // there as well.
    r.clickAt(3.0f, 3.0f);
    EXPECT_EQ(r.plain(), 2.0f) << "anywhere on the box";
    EXPECT_EQ(r.control->openMenus(), 0);
    EXPECT_TRUE(r.menuSignals.empty());
}

TEST(IndexedControlTest, TheFocusRingHugsTheBoxWithTheRecordsOutset)
{
    struct Case
    {
        char const* name;
        std::int32_t style;         ///< -1 keeps the record's
        ValueStyle valueStyle;
        float height;               ///< 0 keeps the record's
        float offset;
    };
    // The value style is always written, but -1 and 0 leave style and height alone. Opto Position
    // appears twice: with its own style and height as on/off the ring sits 1 pixel out, and with
    // style 1 as a choice 60 pixels high it sits 3 out.
    for (auto const& c : {Case{"Master On/Off", -1, ValueStyle::onOff, 0.0f, 0.0f},
                          Case{"Tube Mode", -1, ValueStyle::choice, 0.0f, 2.0f},
                          Case{"Opto Position", -1, ValueStyle::onOff, 0.0f, 1.0f},
                          Case{"Opto Position", 1, ValueStyle::choice, 60.0f, 3.0f}})
    {
        ScopedDefinitionTables tables;
        auto const index = parameterNamed(c.name);
        // A reference into the scoped table, not a copy: the control reads these changes, and the
        // checks below compare the ring with the same record.
        auto& record = tables.definition(index);
        if (c.style >= 0)
            record.style = c.style;
        record.valueStyle = c.valueStyle;
        if (c.height > 0.0f)
            record.bounds.height = c.height;
        IndexedRig r(index);
        auto const ring = r.control->getFocusRing();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ring->offset, c.offset);
        EXPECT_EQ(ring->x, record.trackOrigin.x);
        EXPECT_EQ(ring->y, record.trackOrigin.y) << "shape 0 keeps the box's top";
        EXPECT_EQ(ring->width, record.trackSize.width);
        EXPECT_EQ(ring->height, record.trackSize.height);
        EXPECT_EQ(ring->cornerRadius, record.cornerRadius);
        // The ring's colour passes through 8 bits per channel. A red of 0.3 becomes 76.5, rounds
        // to the even 76 and comes back as 76 / 255, about 0.298, so comparing with the record's
        // own number would fail.
        EXPECT_FLOAT_EQ(ring->colour[0], std::nearbyint(record.accentColour[0].red * 255.0f) / 255.0f);
        EXPECT_EQ(ring->colour[3], 1.0f);
        EXPECT_TRUE(ring->visible);
    }
}

} // namespace indexed_control_test
