/*
 * Opens a real editor window, feeds it keys, clicks, menu results and theme changes, and checks
 * which control takes the focus and what reaches the parameters, the painters, the sketch host and
 * the processor. The fixture offers two routes for a click: pressOn() builds an event that a test
 * hands straight to a handler, while clickThroughPeer() sends raw input through the native window
 * so that the control itself reacts first. Held modifier keys, the menu hook and the dark mode
 * source are shared by the whole process, so whatever a test sets there has to be put back. Focus
 * changes reach the processor with a delay and are therefore polled with waitFor().
 */
#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/editor/WMKKeyboardFocusTraverser.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace editor_focus_test {

namespace
{
// Registered during static initialisation because googletest must know an environment before
// RUN_ALL_TESTS; googletest takes ownership of the object and deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

// Parameter indices, which control() also uses as positions in the editor's control list.
constexpr int kDrive = 1;
constexpr int kTubeAmount = 2;
constexpr int kMasterOnOff = 0;
constexpr int kVuMeterMode = 21;
constexpr int kLastInOrder = 47;
// Serves both as "start from no component" and as "no component found".
constexpr int kNone = -1;

/** Notes each gesture and value change of the parameters it listens to, in order. */
class ParameterLog : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int index, float value) override
    {
        // std::to_string prints a float with six decimals, so parameter 18 going to zero is logged
        // as "value 18 0.000000"; expected entries must be built the same way.
        entries.push_back("value " + std::to_string(index) + " " + std::to_string(value));
    }
    void parameterGestureChanged(int index, bool starting) override
    {
        entries.push_back((starting ? "begin " : "end ") + std::to_string(index));
    }

    std::vector<std::string> entries;
};

/** The painter's staged theme of a control (1 dark). */
int stagedTheme(juce::WMKControl& control)
{
    // The handle stays in a local until the theme has been read through it.
    auto const staged = control.getPainter()->mDataMover.write();
    return staged.value->theme;
}

/** Where the editor would have shown a menu, and what about. */
std::function<void(juce::Point<int>, juce::PopupInfo const&)> openedMenu;

// The editor's hook is given the address of a plain function, which cannot capture anything, so
// the test's own lambda travels through openedMenu.
void recordMenu(juce::Point<int> at, juce::PopupMenu const&, juce::PopupInfo const& info)
{
    // Calling an empty std::function throws, so a menu opened while no test is recording is
    // ignored.
    if (openedMenu)
        openedMenu(at, info);
}

class EditorFocusTest : public editor_test::EditorTest
{
protected:
    // at() turns a bad index into std::out_of_range; a negative one becomes a huge size_t and
    // throws too.
    juce::WMKControl& control(int index) { return *Access::controls(*editor).at(static_cast<std::size_t>(index)); }

    /** The parameter index of the component a fresh traverser gives from `from` (-1: no component, or none). */
    int step(int from, bool forward)
    {
        auto traverser = editor->createKeyboardFocusTraverser();
        juce::Component* current = from >= 0 ? &control(from) : nullptr;
        auto* next = forward ? traverser->getNextComponent(current) : traverser->getPreviousComponent(current);
        if (next == nullptr)
            return kNone;
        auto* asControl = dynamic_cast<juce::WMKControl*>(next);
        // A component that is not a control gives -2, which keeps it apart from kNone when an
        // expectation fails.
        return asControl != nullptr ? asControl->getParameterIndex() : -2;
    }

    /**
        A press on a component, in its own coordinates, with the keys held as
        current modifiers: of the left button unless keys name another.
    */
    juce::MouseEvent pressOn(juce::Component& component, int keys)
    {
        // The held keys go into the global state without mouse buttons, while the event carries
        // both. With ctrlModifier the global state is Ctrl and the event is Ctrl plus left button;
        // with rightButtonModifier the global state is empty and the event has the right button
        // alone.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys & ~juce::ModifierKeys::allMouseButtonModifiers);
        bool const button = (keys & juce::ModifierKeys::allMouseButtonModifiers) != 0;
        auto const mods = juce::ModifierKeys(button ? keys : keys | juce::ModifierKeys::leftButtonModifier);
        juce::Point<float> const at(component.getWidth() * 0.5f, component.getHeight() * 0.5f);
        auto const now = juce::Time::getCurrentTime();
        // Event and mouse-down share one position and one time, with one click and no drag, so the
        // event reads as the very start of a press.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, now, at, now, 1, false);
    }

    /** A real press and release at the centre of a control, through the window's peer. */
    void clickThroughPeer(juce::Component& target, int keys)
    {
        // The peer expects window coordinates, and the editor is itself the desktop window, so the
        // target's centre is converted to the editor's space.
        auto const centre = editor->getLocalPoint(&target, target.getLocalBounds().getCentre().toFloat());
        auto const send = [&](int mods) {
            // Each event comes 700 ms after the last, which puts the presses of two successive
            // clicks 2100 ms apart, too far to be joined into a double click.
            mouseTime += 700;
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
            editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                                                juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, mouseTime);
        };
        // A move without a button comes first so that the mouse is already over the target when
        // the press arrives; the last call, without the button again, is the release.
        send(keys);
        send(keys | juce::ModifierKeys::leftButtonModifier);
        send(keys);
        juce::ModifierKeys::currentModifiers = {};
    }

    void TearDown() override
    {
        // Runs even when a fatal assertion left the test early, so held keys cannot leak into the
        // next test. pressOn() relies on this, as it leaves its keys set.
        juce::ModifierKeys::currentModifiers = {};
        editor_test::EditorTest::TearDown();
    }

    std::int64_t mouseTime = juce::Time::currentTimeMillis();
};

// One step through the tab order: `from` and `expected` are parameter indices or kNone.
struct TabCase
{
    const char* name;
    bool paneOpen;
    int from;
    bool forward;
    int expected;
};
} // namespace

TEST_F(EditorFocusTest, TabFollowsTheProductOrderAndSkipsWhatThePaneHides)
{
    // The order starts at 1, and index 0 follows 21 instead of coming first; 22 to 47 are
    // reachable with the pane open. Closed, 0 is therefore the last stop, and Tab from it wraps to
    // 1. Going backwards from nothing gives 47 when the pane is open but no component when it is
    // closed, rather than falling back to 0.
    std::vector<TabCase> const cases = {
        {"Tab from VU Meter Mode", false, kVuMeterMode, true, kMasterOnOff},
        {"Tab from VU Meter Mode, pane open", true, kVuMeterMode, true, kMasterOnOff},
        {"shift-Tab from Drive, pane open", true, kDrive, false, kLastInOrder},
        {"shift-Tab from Drive, pane closed", false, kDrive, false, kMasterOnOff},
        {"Tab from Master On/Off wraps, pane closed", false, kMasterOnOff, true, kDrive},
        {"Tab from Master On/Off, pane open", true, kMasterOnOff, true, 22},
        {"Tab from Drive", false, kDrive, true, kTubeAmount},
        {"Tab with nothing focused", false, kNone, true, kDrive},
        {"shift-Tab with nothing focused, pane open", true, kNone, false, kLastInOrder},
        {"shift-Tab with nothing focused, pane closed", false, kNone, false, kNone},
    };
    openEditor();
    for (auto const& c : cases)
    {
        // Set for each row, because the rows share one editor and switch between open and closed.
        editor->setAdvancedPaneOpen(c.paneOpen, false);
        EXPECT_EQ(step(c.from, c.forward), c.expected) << c.name;
    }
}

TEST_F(EditorFocusTest, TheTabKeyMovesTheFocusThroughTheWindow)
{
    openEditor();
    control(kDrive).grabKeyboardFocus();
    // Key presses go to the focused component, so without this focus the Tab below would prove
    // nothing. The false argument asks about the control itself, not its children.
    ASSERT_TRUE(control(kDrive).hasKeyboardFocus(false));

    editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
    EXPECT_TRUE(control(kTubeAmount).hasKeyboardFocus(false));
    editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE(control(kDrive).hasKeyboardFocus(false));
}

TEST_F(EditorFocusTest, WithEveryControlCoveredTheSearchEndsWithoutAComponent)
{
    openEditor();
    // With the pane open, index 47 is not hidden by a closed pane, so the dialog alone must rule
    // it out.
    editor->setAdvancedPaneOpen(true, false);
    editor->applyModalState(juce::WMKAudioProcessorEditor::modalPresetDialog, true,
                            juce::WMKModalViewer::ModalSettings(0));
    // Covers a start from nothing, from both ends of the order and from index 0; each search has
    // to stop after finding no candidate instead of wrapping for ever.
    for (int from : {kNone, kDrive, kMasterOnOff, kLastInOrder})
    {
        EXPECT_EQ(step(from, true), kNone) << from;
        EXPECT_EQ(step(from, false), kNone) << from;
    }

    editor->closeModal();
    // The same step works again once the dialog is gone, so the empty results came from the cover.
    EXPECT_EQ(step(kDrive, true), kTubeAmount);
}

TEST_F(EditorFocusTest, TheTraverserRefusesPositionsPastTheOrder)
{
    openEditor();
    // Built directly as the concrete type in order to call isFocusable(), which takes a position
    // in the order. Valid positions are 0 to 47, so 48 is the first one refused.
    juce::WMKAudioProcessorEditor::WMKKeyboardFocusTraverser traverser(editor.get(), &Access::controls(*editor), true);
    EXPECT_TRUE(traverser.isFocusable(0));
    EXPECT_THROW(traverser.isFocusable(48), std::out_of_range);

    // The default component depends on whether the editor itself accepts the focus: the editor if
    // it does, null if not.
    editor->setWantsKeyboardFocus(true);
    EXPECT_EQ(traverser.getDefaultComponent(editor.get()), editor.get());
    editor->setWantsKeyboardFocus(false);
    EXPECT_EQ(traverser.getDefaultComponent(editor.get()), nullptr);
}

TEST_F(EditorFocusTest, WhileAMenuIsOpenNoPointHitsTheEditor)
{
    openEditor();
    auto const onDrive = editor->getLocalPoint(&control(kDrive), control(kDrive).getLocalBounds().getCentre());
    // The point must hit before the menu opens, otherwise the misses below would say nothing about
    // the menu.
    ASSERT_TRUE(editor->hitTest(onDrive.x, onDrive.y));

    editor->setMenuOpen(true);
    // Samples a grid of every seventh pixel in both directions and stops at the first hit.
    for (int y = 0; y < editor->getHeight(); y += 7)
        for (int x = 0; x < editor->getWidth(); x += 7)
            ASSERT_FALSE(editor->hitTest(x, y)) << x << ", " << y;

    editor->setMenuOpen(false);
    EXPECT_TRUE(editor->hitTest(onDrive.x, onDrive.y));
}

TEST_F(EditorFocusTest, TheHostFindsNoParameterWhileExactlyAltIsHeld)
{
    struct Case
    {
        int keys;
        int expected;
    };
    // Mouse buttons do not count as keys, so Alt with the left button is still exactly Alt and
    // hides the parameter; adding Shift makes it a different combination and the parameter is
    // found again.
    Case const cases[] = {
        {0, kTubeAmount},
        {juce::ModifierKeys::altModifier, -1},
        {juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier, -1},
        {juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, kTubeAmount},
        {juce::ModifierKeys::ctrlModifier, kTubeAmount},
    };
    openEditor();
    for (auto const& c : cases)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(c.keys);
        EXPECT_EQ(editor->getControlParameterIndex(control(kTubeAmount)), c.expected) << c.keys;
        // The editor is no control, so it yields -1 whatever keys are held.
        EXPECT_EQ(editor->getControlParameterIndex(*editor), -1) << c.keys;
    }
}

TEST_F(EditorFocusTest, AClickPassedUpWithoutLinksOnlyMovesTheFocus)
{
    openEditor();
    // The focus starts on a control other than the clicked one, so that both staying put and
    // moving away can be seen.
    control(kTubeAmount).grabKeyboardFocus();
    float const before = parameter(kDrive).getValue();

    // A right click opens the context menu about the control under it and leaves the focus.
    juce::Point<int> shownAt{-1, -1};
    int shownFor = kNone;
    // Captures locals by reference, so openedMenu has to be emptied before this test returns.
    openedMenu = [&](juce::Point<int> at, juce::PopupInfo const& info) {
        shownAt = at;
        shownFor = info.parameterIndex.isValid() ? info.parameterIndex.get() : kNone;
    };
    juce::WMKAudioProcessorEditor::menuShowHook.store(&recordMenu);
    editor->mouseDown(pressOn(control(kDrive), juce::ModifierKeys::rightButtonModifier));
    juce::WMKAudioProcessorEditor::menuShowHook.store(nullptr);
    openedMenu = nullptr;
    EXPECT_EQ(shownFor, kDrive);
    // pressOn() presses at the centre of the control, and the menu position is expected in the
    // editor's coordinates.
    EXPECT_EQ(shownAt, editor->getLocalPoint(&control(kDrive), control(kDrive).getLocalBounds().getCentre()));
    EXPECT_TRUE(editor->isMenuOpen());
    EXPECT_TRUE(control(kTubeAmount).hasKeyboardFocus(false));
    // JUCE reports 0 for a menu dismissed without a choice; the result is delivered by hand
    // because the hook only recorded the menu.
    juce::WMKAudioProcessorEditor::handleMenuResult(0, editor.get(), {});

    // Handing the event to the editor directly bypasses the control's own reaction, so any change
    // of value could only come from link handling.
    editor->mouseDown(pressOn(control(kDrive), juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE(editor->hasKeyboardFocus(false));
    EXPECT_EQ(parameter(kDrive).getValue(), before);
}

TEST_F(EditorFocusTest, AClickWithLinkKeysCopiesTheValueToItsLinkGroup)
{
    // The five on/off switches (indexed controls) in synthetic groups; "Tube On/Off" is clicked.
    struct Case
    {
        const char* name;
        int keys;
        std::vector<int> targets;
    };
    std::vector<Case> const cases = {
        {"Ctrl: same first and third", juce::ModifierKeys::ctrlModifier, {18}},
        {"Ctrl+Shift: same first", juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, {17, 18}},
        {"Shift: same first and second", juce::ModifierKeys::shiftModifier, {17}},
    };
    for (auto const& c : cases)
    {
        ScopedDefinitionTables tables;
        // Control 16 has {1, 1, 1}. Ctrl compares first and third, which leaves 18; Shift compares
        // first and second, which leaves 17; both keys compare the first alone, which gives 17 and
        // 18. Control 19 differs in the first number and 20 is all zeros, so neither is ever a
        // target.
        tables.definition(16).linkGroup = {1, 1, 1};
        tables.definition(17).linkGroup = {1, 1, 2};
        tables.definition(18).linkGroup = {1, 2, 1};
        tables.definition(19).linkGroup = {2, 1, 1};
        tables.definition(20).linkGroup = {0, 0, 0};
        // Built after the tables are changed, so the new groups are in place from the start, and
        // built anew per case so that the switches begin at 1.
        processor = makeProcessor();
        prepare();
        openEditor();
        ParameterLog log;
        for (int i = 17; i <= 20; ++i)
            parameter(static_cast<uint32_t>(i)).addListener(&log);

        clickThroughPeer(control(16), c.keys);

        float const copied = parameter(16).getValue();
        // The copied value has to differ from the starting 1, or a switch that received it would
        // look like one left alone.
        ASSERT_EQ(copied, 0.0f) << c.name << ": the click switched Tube On/Off off";
        std::vector<std::string> expectedLog;
        for (int i = 17; i <= 20; ++i)
        {
            bool const target = std::find(c.targets.begin(), c.targets.end(), i) != c.targets.end();
            EXPECT_EQ(parameter(static_cast<uint32_t>(i)).getValue(), target ? copied : 1.0f) << c.name << ", " << i;
            // Each target must show exactly one change wrapped in its own gesture, in ascending
            // order: for 17 and 18, all three entries of 17 come before those of 18.
            if (target)
                expectedLog.insert(expectedLog.end(), {"begin " + std::to_string(i),
                                                       "value " + std::to_string(i) + " " + std::to_string(copied),
                                                       "end " + std::to_string(i)});
        }
        EXPECT_EQ(log.entries, expectedLog) << c.name;
        // The log dies at the end of this iteration, so the parameters must let go of it first.
        for (int i = 17; i <= 20; ++i)
            parameter(static_cast<uint32_t>(i)).removeListener(&log);
        closeEditor();
    }
}

TEST_F(EditorFocusTest, AFocusChangeNamesTheFocusedParameterToProcessorAndSketch)
{
    openEditor();
    // Neighbouring entries differ, so each grab is a real change; index 0 is included because it
    // must not be taken for "none".
    for (int index : {5, kMasterOnOff, kTubeAmount})
    {
        control(index).grabKeyboardFocus();
        ASSERT_TRUE(waitFor([&] { return processor->midiLearnTarget.load() == index; })) << index;
        // Not polled: the sketch host must already hold the index by the time the processor does.
        EXPECT_EQ(editor->sketchHost.mHighlightedElement.value.load(), index);
        EXPECT_TRUE(editor->sketchHost.mHighlightedElement.changed.load());
    }
    // The editor itself has no parameter, so focusing it clears the target to -1.
    editor->grabKeyboardFocus();
    ASSERT_TRUE(waitFor([&] { return processor->midiLearnTarget.load() == -1; }));
    EXPECT_EQ(editor->sketchHost.mHighlightedElement.value.load(), -1);
}

TEST_F(EditorFocusTest, AFocusInAnotherInstancesWindowLeavesThisProcessorsTargetAlone)
{
    openEditor();
    control(5).grabKeyboardFocus();
    ASSERT_TRUE(waitFor([&] { return processor->midiLearnTarget.load() == 5; }));

    auto otherProcessor = makeProcessor();
    otherProcessor->setRateAndBufferSizeDetails(kRate, kBlock);
    otherProcessor->prepareToPlay(kRate, kBlock);
    auto other = std::make_unique<juce::WMKAudioProcessorEditor>(*otherProcessor);
    other->setTopLeftPosition(600, 40);
    other->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    other->setVisible(true);
    Access::controls(*other).at(kTubeAmount)->grabKeyboardFocus();
    // Waiting for the second processor's target first ensures that its focus change has been
    // handled before the first instance is checked for side effects.
    ASSERT_TRUE(waitFor([&] { return otherProcessor->midiLearnTarget.load() == kTubeAmount; }));

    EXPECT_EQ(processor->midiLearnTarget.load(), 5);
    EXPECT_EQ(editor->sketchHost.mHighlightedElement.value.load(), 5);
    other->removeFromDesktop();
    // The editor refers to otherProcessor and so is destroyed before it.
    other.reset();
}

namespace
{
// The source is stored as a plain function, so the value it returns has to live outside the test.
bool injectedDarkMode = false;
bool readInjectedDarkMode() { return injectedDarkMode; }
} // namespace

TEST_F(EditorFocusTest, ASystemDarkModeChangeReThemesEverythingUnderAuto)
{
    struct Case
    {
        int preference;
        bool systemDark;
        int theme;
    };
    // Preference 2 follows the system, giving 1 for dark and 0 for light; 0 and 1 fix the theme,
    // so the last two rows set the system against them.
    Case const cases[] = {{2, true, 1}, {2, false, 0}, {0, true, 0}, {1, false, 1}};
    openEditor();
    juce::WMKAudioProcessorEditor::systemDarkModeSource.store(&readInjectedDarkMode);
    for (auto const& c : cases)
    {
        Access::userPrefs(*editor).mDarkMode.set(static_cast<juce::WMKUserPrefs::DarkMode>(c.preference));
        // Cleared for each row so that a set flag can only come from this notification. The third
        // row keeps theme 0 from the second, and the layers must still be marked dirty.
        Access::layoutLayersDirty(*editor).store(false);
        injectedDarkMode = c.systemDark;
        editor->darkModeSettingChanged();

        auto const label = std::to_string(c.preference) + (c.systemDark ? " dark system" : " light system");
        EXPECT_EQ(Access::hostDarkMode(*editor), c.systemDark) << label;
        EXPECT_EQ(editor->sketchHost.mTheme.value.load(), c.theme) << label;
        EXPECT_EQ(juce::WMKLookAndFeelWrapper::getShared()->lookAndFeel.mTheme.load(), c.theme) << label;
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ(stagedTheme(control(i)), c.theme) << label << ", control " << i;
        EXPECT_TRUE(Access::layoutLayersDirty(*editor).load()) << label;
        // The system's setting may change the theme shown but must not overwrite the user's
        // choice.
        EXPECT_EQ(static_cast<int>(Access::userPrefs(*editor).mDarkMode.value()), c.preference) << label;
    }
    juce::WMKAudioProcessorEditor::systemDarkModeSource.store(nullptr);
}

TEST_F(EditorFocusTest, TheEditorKeepsACopyOfTheStoredMidiMap)
{
    openEditor(false);
    MidiMap const map{{{MidiMessageType::controlChange, 74}, kDrive}, {{MidiMessageType::note, 60}, 11}};
    processor->getPluginState().setMidiMap(map);
    // The signal is emitted by hand and the map compared straight afterwards, so the editor has to
    // take its copy during the emit.
    processor->midiMapChanged.emit();
    EXPECT_EQ(Access::midiMap(*editor), map);
}

} // namespace editor_focus_test
