// The text button in a real window on the test display: mouse events through
// the window's peer (so hit testing and click interception are JUCE's own),
// keys handed to the focused button, and what each sequence emits.

#include "tests/support/JuceWindowTest.h"
#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/render/PaintHarness.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace text_button_events_gl_test {

namespace
{

using juce::WMKTextButton;

/** A plain parent that counts the mouse-downs reaching it. */
struct CountingPanel : juce::Component
{
    // The panel lies behind the buttons, so this count rises only for presses that get past the
    // button under test. The case table expects that for the right mouse button and for a state
    // whose clicks are turned off.
    void mouseDown(juce::MouseEvent const&) override { ++downs; }
    int downs = 0;
};

/**
    An editor window holding a panel with three buttons side by side (the
    middle one, `button`, under test) and a text field. Every signal of the
    middle button is logged as text.
*/
struct Rig
{
    // Lays out three buttons at x 10, 80 and 150 in a panel at (20, 20). The middle one covers x
    // 100 to 160 and y 30 to 54 of the window, so centre() yields (130, 42).
    explicit Rig(unsigned numStates)
    {
        editor.setTopLeftPosition(40, 40);
        // Creates the peer that send() dereferences, so it has to come before any mouse event.
        editor.addToDesktop(0);
        editor.setVisible(true);
        panel.setBounds(20, 20, 240, 60);
        editor.addAndMakeVisible(panel);
        field.setBounds(20, 120, 200, 24);
        editor.addAndMakeVisible(field);
        // The arguments are the id and the number of states: the 7 is what ends each logged line.
        button = std::make_unique<WMKTextButton>(7, numStates);
        before = std::make_unique<WMKTextButton>(1, 1);
        after = std::make_unique<WMKTextButton>(2, 1);
        int x = 10;
        for (auto* b : { before.get(), button.get(), after.get() })
        {
            b->setBounds(x, 10, 60, 24);
            // Only the neighbours accept the keyboard focus. Tests that need the middle button
            // focused turn it on themselves.
            b->setWantsKeyboardFocus(b != button.get());
            panel.addAndMakeVisible(b);
            x += 70;
        }
        // The handlers capture this, so a Rig must stay where it was built while its buttons can
        // still emit.
        button->mClicked.connect(
            [this](unsigned state, unsigned id) { log("clicked " + std::to_string(state) + " " + std::to_string(id)); },
            &receiver);
        button->mAltClicked.connect([this](unsigned id) { log("alt " + std::to_string(id)); }, &receiver);
        button->mCommandClicked.connect([this](unsigned id) { log("command " + std::to_string(id)); }, &receiver);
        // The first animation step clears the records' skip, as the editor's first tick does.
        button->updateAnimations(false);
    }

    ~Rig()
    {
        // The modifier state is a static shared by the whole process. Without the reset, held keys
        // would carry over into the next rig if a test stopped half-way.
        juce::ModifierKeys::currentModifiers = {};
        editor.removeFromDesktop();
    }

    void log(std::string const& line) { events.push_back(line); }

    /** The middle of the button under test, in the window's coordinates. */
    juce::Point<float> centre() const
    {
        return editor.getLocalPoint(button.get(), button->getLocalBounds().getCentre()).toFloat();
    }

    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Each event is stamped 400 ms after the one before. Two calls of click() put their
        // presses three events apart, 1200 ms, so JUCE does not pair them into a double-click.
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
    }

    void moveOver() { send(centre(), {}); }

    // The point (5, 5) lies outside the panel, which starts at (20, 20), so the button sees the
    // mouse leave.
    void moveAway() { send({ 5.0f, 5.0f }, {}); }

    /** A press and release on the button with the keys held and the given mouse button. */
    void click(int keys = 0, int mouseButton = juce::ModifierKeys::leftButtonModifier)
    {
        // The held keys go in twice, into JUCE's global modifier state and into the flags of the
        // press and release, so code that reads either one sees them. The move comes first, so
        // that the button is entered before it is pressed.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys);
        moveOver();
        send(centre(), juce::ModifierKeys(keys | mouseButton));
        send(centre(), juce::ModifierKeys(keys));
        juce::ModifierKeys::currentModifiers = {};
    }

    // True when the press record has been started and no frame has advanced it since: it runs, but
    // its progress is still 0.
    bool pressRestarted() const
    {
        auto const& press = button->mPainter->animations.at(0);
        return press.running.load() && press.progress.load() == 0.0f;
    }

    // The editor is built on the processor, so the processor is declared first and destroyed last.
    // The buttons come after the panel and are gone before it.
    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor{ processor, 300, 200 };
    CountingPanel panel;
    juce::TextEditor field;
    std::unique_ptr<WMKTextButton> before, button, after;
    WMKSignals::Trackable receiver;
    std::vector<std::string> events;
    juce::int64 time = juce::Time::currentTimeMillis();
};

using TextButtonEventsTest = JuceWindowTest;

using Events = std::vector<std::string>;

} // namespace

TEST_F(TextButtonEventsTest, MouseSequencesEmitByStateAndModifier)
{
    // act runs on a fresh Rig, always starting from state 0. The events, the state and the panel's
    // press count are what must be found afterwards.
    struct Case
    {
        char const* what;
        unsigned numStates;
        std::function<void(Rig&)> act;
        Events events;
        unsigned state;
        int parentDowns;
    };
    int const alt = juce::ModifierKeys::altModifier;
    int const shift = juce::ModifierKeys::shiftModifier;
    int const ctrl = juce::ModifierKeys::ctrlModifier;
    // A plain click moves to the next state and then reports it: with two states the first click
    // gives 1 and the second wraps to 0. Alt or ctrl alone emits just the id and leaves the state
    // at 0, while alt with shift counts as a plain click.
    Case const cases[] = {
        { "one state from 0", 0, [](Rig& r) { r.click(); }, { "clicked 0 7" }, 0, 0 },
        { "one state from 1", 1, [](Rig& r) { r.click(); }, { "clicked 0 7" }, 0, 0 },
        { "two states cycle", 2, [](Rig& r) { r.click(); r.click(); }, { "clicked 1 7", "clicked 0 7" }, 0, 0 },
        { "no cycling", 2, [](Rig& r) { r.button->mCycleOnClick = false; r.click(); }, { "clicked 0 7" }, 0, 0 },
        { "alt", 2, [alt](Rig& r) { r.click(alt); }, { "alt 7" }, 0, 0 },
        { "alt and shift", 2, [alt, shift](Rig& r) { r.click(alt | shift); }, { "clicked 1 7" }, 1, 0 },
        { "ctrl", 2, [ctrl](Rig& r) { r.click(ctrl); }, { "command 7" }, 0, 0 },
        { "right button", 2, [](Rig& r) { r.click(0, juce::ModifierKeys::rightButtonModifier); }, {}, 0, 1 },
        { "clicks off in state 0", 2, [](Rig& r) { r.button->disableClicksInState(); r.click(); }, {}, 0, 1 },
        { "clicks back in state 1", 2,
          [](Rig& r) {
              // Called without an argument, this turns clicks off for state 0 only. After the move
              // to state 1 the click is taken again and cycles back to 0.
              r.button->disableClicksInState();
              r.button->setState(1, false);
              r.click();
          },
          { "clicked 0 7" }, 0, 0 },
        { "replayed press", 2, [](Rig& r) { r.button->setState(0, true); }, {}, 0, 0 },
    };
    for (Case const& c : cases)
    {
        Rig rig(c.numStates);
        // A count of 0 is treated as one state.
        EXPECT_EQ(rig.button->numStates(), c.numStates < 2 ? 1u : c.numStates) << c.what;
        c.act(rig);
        EXPECT_EQ(rig.events, c.events) << c.what;
        EXPECT_EQ(rig.button->currentState(), c.state) << c.what;
        EXPECT_EQ(rig.panel.downs, c.parentDowns) << c.what;
        // Only rows whose whole log is one "clicked 0 7", and the replayed press, check the
        // animation. The label is wrapped in a std::string because comparing two char pointers
        // would compare addresses.
        if (c.events == Events{ "clicked 0 7" } || std::string(c.what) == "replayed press")
        {
            EXPECT_TRUE(rig.pressRestarted()) << c.what;
        }
    }
}

TEST_F(TextButtonEventsTest, OneStateButtonsGetTheOneStatePalette)
{
    for (unsigned states : { 0u, 1u, 2u })
    {
        Rig rig(states);
        auto& scaffold = *rig.button->scaffold;
        bool const one = states < 2;
        // With one state, colours 2 and 3 are fully transparent, so nothing but the tint in colour
        // 4 is left to show.
        EXPECT_EQ(scaffold.findColour(2), one ? 0u : 0x66000000u) << states;
        EXPECT_EQ(scaffold.findColour(3), one ? 0u : 0x40000000u) << states;
        EXPECT_EQ(scaffold.findColour(4), 0x1a000000u) << states;
    }
}

TEST_F(TextButtonEventsTest, ReturnNeedsAnEnabledButtonWhileTabAndBacktickAreAlwaysHandled)
{
    juce::KeyPress const ret(juce::KeyPress::returnKey);
    juce::KeyPress const tab(juce::KeyPress::tabKey);
    juce::KeyPress const shiftTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    juce::KeyPress const backtick('`', juce::ModifierKeys(), '`');

    {
        Rig rig(2);
        // The key goes straight to keyPressed(), so the button needs no focus here. Return acts
        // like a click, 0 to 1, and a key the button has no use for is returned as unhandled.
        EXPECT_TRUE(rig.button->keyPressed(ret));
        EXPECT_EQ(rig.events, Events{ "clicked 1 7" });
        EXPECT_FALSE(rig.button->keyPressed(juce::KeyPress('a', juce::ModifierKeys(), 'a')));
    }

    struct Case
    {
        char const* what;
        std::function<void(Rig&)> disable;
    };
    // A JUCE component counts as disabled when its parent is, so both rows must silence Return
    // alike while the focus keys are still consumed.
    for (Case const& c : { Case{ "button disabled", [](Rig& r) { r.button->setEnabled(false); } },
                           Case{ "parent disabled", [](Rig& r) { r.panel.setEnabled(false); } } })
    {
        Rig rig(2);
        c.disable(rig);
        EXPECT_FALSE(rig.button->keyPressed(ret)) << c.what;
        EXPECT_TRUE(rig.events.empty()) << c.what;
        EXPECT_TRUE(rig.button->keyPressed(tab)) << c.what;
        EXPECT_TRUE(rig.button->keyPressed(shiftTab)) << c.what;
        EXPECT_TRUE(rig.button->keyPressed(backtick)) << c.what;
    }

    // An enabled button that takes the focus hands it to its neighbours
    // (JUCE's traversal leaves disabled components out altogether).
    Rig rig(2);
    // The rig turned this off. Without it the grab below would not give the button the focus and
    // the assertion would stop the test.
    rig.button->setWantsKeyboardFocus(true);
    for (auto const& [key, target] : { std::pair{ tab, rig.after.get() }, std::pair{ shiftTab, rig.before.get() },
                                       std::pair{ backtick, rig.before.get() } })
    {
        // Each round takes the focus back, as the previous key handed it to a neighbour.
        rig.button->grabKeyboardFocus();
        ASSERT_TRUE(rig.button->hasKeyboardFocus(false));
        EXPECT_TRUE(rig.button->keyPressed(key));
        EXPECT_TRUE(target->hasKeyboardFocus(false)) << key.getTextDescription();
    }
    EXPECT_TRUE(rig.events.empty());
}

TEST_F(TextButtonEventsTest, HoverTintsAndPublishesTheTooltipOnlyWhenTooltipsAreOn)
{
    for (bool tooltips : { true, false })
    {
        Rig rig(2);
        // Set before the mouse moves in, so that the hover already finds the switch and the text
        // in place.
        rig.button->mTooltipsEnabled = tooltips;
        rig.button->setTooltipText("Undo");
        rig.moveOver();
        EXPECT_TRUE(rig.button->mPainter->mData.read()->hover);
        EXPECT_TRUE(rig.button->mHovered);
        EXPECT_EQ(rig.button->getTooltip(), tooltips ? juce::String("Undo") : juce::String()) << tooltips;
        rig.moveAway();
        EXPECT_FALSE(rig.button->mPainter->mData.read()->hover);
        EXPECT_FALSE(rig.button->mHovered);
        // The text is still set at this point, but it is published only while the mouse is over
        // the button.
        EXPECT_TRUE(rig.button->getTooltip().isEmpty());
    }
}

TEST_F(TextButtonEventsTest, AClickOnAButtonThatTakesNoFocusTakesItFromAFocusedField)
{
    Rig rig(2);
    rig.field.grabKeyboardFocus();
    ASSERT_TRUE(rig.field.hasKeyboardFocus(false));
    rig.click();
    EXPECT_FALSE(rig.field.hasKeyboardFocus(false));
    EXPECT_EQ(rig.events, Events{ "clicked 1 7" });

    // A button that takes the focus leaves it to JUCE: the field keeps it here
    // because the button does not grab on a click either.
    Rig focusable(2);
    focusable.button->setWantsKeyboardFocus(true);
    focusable.field.grabKeyboardFocus();
    focusable.click();
    EXPECT_TRUE(focusable.field.hasKeyboardFocus(false));
}

TEST_F(TextButtonEventsTest, StateTextLeavesTheSharedTextInTheOtherStates)
{
    Rig rig(3);
    juce::WMKTextStyle const style(0, 0xffffffff, 1, 0xff111111, 0, 14.0f);
    rig.button->setText("Off", style, false);
    rig.button->setStateText(1, "On", style, false);
    // Three states have the indices 0 to 2, so index 3 is out of range and must change nothing.
    rig.button->setStateText(3, "Beyond", style, false);
    EXPECT_EQ(rig.button->stateData(0)->text->main.lines.at(0).text, "Off");
    EXPECT_EQ(rig.button->stateData(1)->text->main.lines.at(0).text, "On");
    // This compares identity and not wording: states without a text of their own share one content
    // object, and the painter points at the current state's object.
    EXPECT_EQ(rig.button->stateData(2), rig.button->stateData(0));
    EXPECT_EQ(rig.button->mPainter->mButtonData.load(), rig.button->stateData(0));
    rig.button->setState(1, false);
    EXPECT_EQ(rig.button->mPainter->mButtonData.load(), rig.button->stateData(1));
}

} // namespace text_button_events_gl_test
