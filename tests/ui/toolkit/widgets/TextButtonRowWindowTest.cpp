// The dialog's button row in a real window on the test display: geometry and
// colours, clicks through the window's peer and Return on the focused
// buttons running submit and cancel, and Tab through the dialog's focus list.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "tests/ui/toolkit/render/PaintHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace text_button_row_window_test {

namespace
{

using namespace forms_test_support;

/** The test dialog filling an editor window; the close signal's values are logged. */
struct Rig
{
    // addToDesktop() creates the native peer that send() and press() go through, so it has to run
    // before any input. The dialog takes its size from the editor's local bounds.
    Rig()
    {
        editor.setTopLeftPosition(40, 40);
        editor.addToDesktop(0);
        editor.setVisible(true);
        dialog->setBounds(editor.getLocalBounds());
        editor.addAndMakeVisible(dialog.get());
        // Each emission appends one entry, so a test can check how often the dialog asked to close
        // as well as the value it sent. The lambda captures this, so a Rig has to stay where it
        // was built.
        dialog->mCloseModalSignal.connect([this](unsigned levels) { closed.push_back(levels); }, &receiver);
    }

    ~Rig()
    {
        // JUCE keeps the modifier state in a static, so buttons or keys held here would carry over
        // into the next test of the process.
        juce::ModifierKeys::currentModifiers = {};
        editor.removeChildComponent(dialog.get());
        editor.removeFromDesktop();
    }

    juce::WMKTextButton& button(int i) const { return *parts.buttonRow->mButtons.at(static_cast<std::size_t>(i)); }

    // Every event is stamped 400 ms after the one before. The presses of two click() calls are
    // therefore 1200 ms apart and JUCE counts them as separate clicks, not as a double click.
    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
    }

    /** A left click in the middle of the component, through the window. */
    void click(juce::Component& c)
    {
        // The centre is in c's own coordinates, (40, 12) for an 80 by 24 button, and is converted
        // to the editor's because the peer expects window positions.
        auto const at = editor.getLocalPoint(&c, c.getLocalBounds().getCentre()).toFloat();
        // The first event holds no button and only brings the mouse over the component; the press
        // and the release follow at the same point.
        send(at, {});
        send(at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        send(at, {});
    }

    /** The key through the window, as X delivers it: to the focused component, its parents, then JUCE's Tab rule. */
    void press(juce::KeyPress const& key) { editor.getPeer()->handleKeyPress(key); }

    /** Gives c the keyboard focus and waits for JUCE to report it. */
    bool focus(juce::Component& c)
    {
        // X hands over the focus asynchronously, so the request is repeated between message loop
        // turns until it is granted or 3 seconds pass. After a timeout the result is false.
        auto const end = juce::Time::getMillisecondCounter() + 3000;
        while (!c.hasKeyboardFocus(false) && juce::Time::getMillisecondCounter() < end)
        {
            c.grabKeyboardFocus();
            paint_harness::runMessageLoop(10);
        }
        return c.hasKeyboardFocus(false);
    }

    // The order of these members matters: the editor refers to the processor, and the parts are
    // composed into the dialog. Destruction runs backwards, so the dialog goes before the editor
    // and the editor before the processor.
    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor{ processor, 480, 320 };
    std::shared_ptr<TestDialog> dialog = std::make_shared<TestDialog>();
    TestDialogParts parts = composeTestDialog(*dialog);
    WMKSignals::Trackable receiver;
    std::vector<unsigned> closed;
    juce::int64 time = juce::Time::currentTimeMillis();
};

class TextButtonRowTest : public FormsTest
{
protected:
    // A fatal failure in SetUp() makes GoogleTest skip the test body, so no Rig is built without a
    // display.
    void SetUp() override { ASSERT_TRUE(keepWindowManagerAtoms()) << "no X display"; }
};

} // namespace

TEST_F(TextButtonRowTest, RowHasItsGeometryColoursAndPlaceInTheLists)
{
    auto dialog = std::make_shared<TestDialog>();
    dialog->makeButtonRow("Save");
    ASSERT_EQ(dialog->mItems.size(), 1u);
    auto const row = std::dynamic_pointer_cast<juce::WMKTextButtonRow>(dialog->mItems.back());
    ASSERT_NE(row, nullptr);
    // The width is two 80 px buttons with a 6 px gap, and the height is 8 + 24 + 8.
    EXPECT_EQ(row->getBounds(), juce::Rectangle<int>(0, 0, 166, 40));
    // Both flags start as the opposite of what is expected, so the checks fail if the call leaves
    // either one unwritten.
    bool clicksSelf = true, clicksChildren = false;
    row->getInterceptsMouseClicks(clicksSelf, clicksChildren);
    EXPECT_FALSE(clicksSelf);
    EXPECT_TRUE(clicksChildren);
    ASSERT_EQ(row->mButtons.size(), 2u);
    ASSERT_EQ(row->children.size(), 2u);

    // Bounds are relative to the row. In the lightened fill, red 0x6c is 108, and 108 + 0.2 * (255
    // - 108) = 137.4, which gives 0x89.
    struct Expected
    {
        juce::Rectangle<int> bounds;
        std::uint32_t fill;
    };
    // 0xff6c1339 taken 20 % towards white is 0xff894260.
    Expected const expected[] = { { { 0, 8, 80, 24 }, 0xff894260 }, { { 86, 8, 80, 24 }, 0xff6c1339 } };
    for (std::size_t i = 0; i < 2; ++i)
    {
        auto const& button = *row->mButtons[i];
        EXPECT_EQ(row->children[i], row->mButtons[i]);
        EXPECT_EQ(button.getParentComponent(), row.get());
        EXPECT_EQ(button.getBounds(), expected[i].bounds) << i;
        EXPECT_EQ(button.buttonId(), i);
        EXPECT_EQ(button.numStates(), 2u);
        EXPECT_EQ(button.scaffold->findColour(0), expected[i].fill) << i;
        EXPECT_EQ(button.scaffold->findColour(1), 0xb2ffffffu) << i;
        EXPECT_EQ(button.scaffold->findColour(2), 0x66000000u) << "two-state defaults stay";
        auto const data = *row->mButtons[i]->mPainter->mData.read();
        EXPECT_EQ(data.shape, 1);
        EXPECT_TRUE(data.outline);
        // The button has two states, yet a click must not step from one to the other.
        EXPECT_FALSE(button.mCycleOnClick);
        EXPECT_TRUE(button.getWantsKeyboardFocus());
        ASSERT_NE(button.stateData(0), nullptr);
        ASSERT_NE(button.stateData(0)->text, nullptr);
        // Nothing else was added to this dialog, so the row's buttons take the first two places of
        // the focus list.
        EXPECT_EQ(dialog->mFocusOrder.at(i), row->mButtons[i]);
    }
}

TEST_F(TextButtonRowTest, ClicksAndReturnRunSubmitAndCancelAndLeaveStateZero)
{
    Rig rig;
    rig.click(rig.button(0));
    EXPECT_EQ(rig.dialog->submits, 1);
    // Submitting alone does not close the dialog; only the cancel button below adds a level.
    EXPECT_TRUE(rig.closed.empty());
    rig.click(rig.button(1));
    EXPECT_EQ(rig.closed, std::vector<unsigned>{ 1 });
    EXPECT_EQ(rig.dialog->submits, 1);

    juce::KeyPress const ret(juce::KeyPress::returnKey);
    // Return reaches only the focused component, so each press needs the focus moved first.
    ASSERT_TRUE(rig.focus(rig.button(0)));
    rig.press(ret);
    EXPECT_EQ(rig.dialog->submits, 2);
    ASSERT_TRUE(rig.focus(rig.button(1)));
    rig.press(ret);
    EXPECT_EQ(rig.closed, (std::vector<unsigned>{ 1, 1 }));
    for (int i : { 0, 1 })
        EXPECT_EQ(rig.button(i).currentState(), 0u) << i;
}

TEST_F(TextButtonRowTest, TabFollowsTheDialogsFocusList)
{
    Rig rig;
    auto* const name = rig.parts.nameRow->mEditor.get();
    auto* const box = rig.parts.boxRow->mComponent.get();
    std::vector<juce::Component*> const order = { name, box, &rig.button(0), &rig.button(1) };
    ASSERT_EQ(rig.dialog->mFocusOrder.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(rig.dialog->mFocusOrder[i].get(), order[i]);

    juce::KeyPress const tab(juce::KeyPress::tabKey);
    juce::KeyPress const shiftTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    ASSERT_TRUE(rig.focus(*name));
    // The loop runs one step past the last entry: at i = 4 the index 4 % 4 is 0, so the fourth Tab
    // must wrap back to the name field.
    for (std::size_t i = 1; i <= order.size(); ++i)
    {
        rig.press(tab);
        EXPECT_TRUE(order[i % order.size()]->hasKeyboardFocus(false)) << "Tab " << i;
    }
    rig.press(shiftTab);
    EXPECT_TRUE(order.back()->hasKeyboardFocus(false)) << "Shift+Tab from the first wraps to the last";
    // The link is part of the dialog but not of its focus list, so Tab passes it by.
    EXPECT_FALSE(rig.parts.link->hasKeyboardFocus(false));

    // The traverser itself: the first entry by default, the list as all components.
    auto const traverser = rig.dialog->createKeyboardFocusTraverser();
    EXPECT_EQ(traverser->getDefaultComponent(rig.dialog.get()), name);
    EXPECT_EQ(traverser->getAllComponents(rig.dialog.get()), order);
    EXPECT_EQ(traverser->getNextComponent(rig.parts.link.get()), name) << "from outside: the first";
    EXPECT_EQ(traverser->getPreviousComponent(rig.parts.link.get()), order.back()) << "from outside: the last";
    // Nothing was composed into this dialog, so its focus list has no entries to move to.
    TestDialog empty;
    auto const none = empty.createKeyboardFocusTraverser();
    EXPECT_EQ(none->getNextComponent(name), name) << "an empty list keeps the current component";
    EXPECT_EQ(none->getPreviousComponent(name), name);
    EXPECT_EQ(none->getDefaultComponent(&empty), nullptr);
}

} // namespace text_button_row_window_test
