/*
 * Checks what an editor takes over from the processor and the stored preferences when it is built,
 * and what it writes back. A test prepares plugin state, preferences or undo history, opens the
 * editor, then reads its internals through the test access class. The processor outlives the
 * editor within a test, so closing and reopening shows what a new editor makes of the same
 * processor. The last tests send signals to an open editor instead and check how it and the
 * parameters respond.
 */
#include "tests/ui/editor/EditorTestSupport.h"

#include "plugin/state/WMKUndoableAction.h"
#include "definitions/ProductTables.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <optional>

namespace editor_construction_test {

namespace
{
// Registered during static initialisation so that it is in place before the tests run. GoogleTest
// owns the object and deletes it, so nothing here may.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using editor_test::setPreferences;
using Access = juce::EditorTestAccess;
using Prefs = juce::WMKUserPrefs;

// A step without effect: both directions report success, so a test can fill the history without
// changing a parameter.
struct NoAction : WMKUndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

class EditorConstructionTest : public editor_test::EditorTest
{
protected:
    // Returns the live element by reference: tests edit it in place before opening an editor and
    // read in it what the editor wrote.
    juce::XmlElement& state() { return processor->getPluginState().getStateElement(); }

    /** Button `id` of the main toolbar: 1 when its command is possible. */
    unsigned toolbarState(int id) { return Access::mainToolbar(*editor)->mButtons.at(id)->currentState(); }
};
} // namespace

TEST_F(EditorConstructionTest, TheStoredPaneStateDecidesTheWindowWidth)
{
    struct Case
    {
        // Empty means the attribute is absent, which is a different case from a stored 0.
        std::optional<int> paneOpen;
        std::optional<int> paneIsOpen;
        int alwaysOpen;
        bool open;
    };
    // "AdvancedPaneOpen" decides whenever it exists, then "AdvancedPaneIsOpen", then the preference.
    Case const cases[] = {{0, 1, 1, false}, {1, 0, 0, true}, {{}, {}, 0, false},
                          {{}, {}, 1, true}, {{}, 1, 0, true},  {{}, 0, 1, true}};
    for (auto const& c : cases)
    {
        // `c` refers into the array, so subtracting the array's start gives the index of the
        // failing case.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        setPreferences([&](Prefs& p) { p.mAlwaysOpenAdvPane.set(static_cast<Prefs::AlwaysOpenAdvPane>(c.alwaysOpen)); });
        // The previous case's editor wrote both attributes into this same state; left in place,
        // they would decide the next case.
        state().removeAttribute("AdvancedPaneOpen");
        state().removeAttribute("AdvancedPaneIsOpen");
        if (c.paneOpen)
            state().setAttribute("AdvancedPaneOpen", *c.paneOpen);
        if (c.paneIsOpen)
            state().setAttribute("AdvancedPaneIsOpen", *c.paneIsOpen);
        openEditor(false);
        EXPECT_EQ(Access::advancedPaneOpen(*editor), c.open);
        // The open pane adds 360 pixels to the width (826 - 466) and leaves the height alone.
        EXPECT_EQ(editor->getWidth(), c.open ? 826 : 466);
        EXPECT_EQ(editor->getHeight(), 410);
        EXPECT_EQ(Access::advancedLayer(*editor).isVisible(), c.open);
        EXPECT_EQ(Access::taskButtons(*editor)->mButtons.at(0)->currentState(), c.open ? 1u : 0u);
        // The state now records what the editor shows.
        EXPECT_EQ(state().getIntAttribute("AdvancedPaneOpen", -1), c.open ? 1 : 0);
        // In the first case this attribute goes in as 1 and must come back as 0, because
        // "AdvancedPaneOpen" won. The default of -1 makes a missing attribute fail for either
        // outcome.
        EXPECT_EQ(state().getIntAttribute("AdvancedPaneIsOpen", -1), c.open ? 1 : 0);
        closeEditor();
    }
}

TEST_F(EditorConstructionTest, UndoAndRedoFollowTheHistory)
{
    openEditor(false);
    EXPECT_EQ(toolbarState(4), 0u) << "empty history: no undo";
    EXPECT_EQ(toolbarState(5), 0u) << "empty history: no redo";
    closeEditor();

    auto& undo = processor->getUndoManager();
    for (int step = 0; step < 2; ++step)
    {
        // Set before each action so that the two count as separate steps. In a single step, one
        // undo would leave nothing more to undo and the last checks would fail.
        undo.mStartNewSet = true;
        undo.addAction(new NoAction, false);
    }
    openEditor(false);
    EXPECT_EQ(toolbarState(4), 1u) << "index at the number of steps: undo";
    EXPECT_EQ(toolbarState(5), 0u) << "index at the number of steps: no redo";
    closeEditor();

    // One of the two steps is undone, leaving one on either side of the index, so both buttons
    // must be enabled.
    undo.undo();
    openEditor(false);
    EXPECT_EQ(toolbarState(4), 1u);
    EXPECT_EQ(toolbarState(5), 1u);
}

TEST_F(EditorConstructionTest, ALockNoControlCanShowIsDroppedFromTheState)
{
    juce::WMKPluginState::LockStates stored{};
    stored[0] = true; // "Master On/Off" has no lock
    stored[5] = true;
    processor->getPluginState().setParameterLockStates(stored);
    openEditor(false);

    // Read back from the processor, not the editor: opening must have cleared entry 0 in the
    // stored state and kept entry 5.
    auto const now = readParameterLockStates(processor->getPluginState());
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i], i == 5) << i;
    auto& controls = Access::controls(*editor);
    // Reads the flag in the painter's own data, so the check covers what a control draws as well
    // as what is stored.
    auto shown = [&](std::size_t i) { return controls.at(i)->getPainter()->mDataMover.write().value->locked; };
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(5));
    // Entry 6 was never locked; it guards against the lock reaching a neighbour.
    EXPECT_FALSE(shown(6));
}

TEST_F(EditorConstructionTest, ClickFocusFollowsDoubleClickKeyEntry)
{
    for (int mode : {1, 0})
    {
        SCOPED_TRACE(testing::Message() << "DoubleClickKeyEntry " << mode);
        setPreferences([&](Prefs& p) { p.mDoubleClickKeyEntry.set(static_cast<Prefs::DoubleClickKeyEntry>(mode)); });
        auto& e = openEditor();
        EXPECT_EQ(e.getWantsKeyboardFocus(), mode != 1);
        EXPECT_EQ(e.getMouseClickGrabsKeyboardFocus(), mode != 1);
        EXPECT_EQ(e.sketchHost.getMouseClickGrabsKeyboardFocus(), mode != 1);
        for (auto const& control : Access::controls(e))
            ASSERT_EQ(control->getMouseClickGrabsKeyboardFocus(), mode != 1) << control->getParameterIndex();

        // A point of the main area between the controls, where the click reaches the sketch host
        // (whose panel has no elements).
        std::optional<juce::Point<int>> free;
        // Tries points 7 pixels apart and stops at the first hit, since `!free` ends both loops.
        // `getComponentAt` returns the deepest component, so a match means no control covers the
        // point.
        for (int y = 5; y < 358 && !free; y += 7)
            for (int x = 5; x < 404 && !free; x += 7)
                if (e.getComponentAt(x, y) == &e.sketchHost)
                    free = juce::Point<int>(x, y);
        // Must stop the test here, as the next line dereferences the optional.
        ASSERT_TRUE(free.has_value());
        click(free->toFloat());
        // In mode 1 no focus at all passes, and so does focus outside the editor; only the editor
        // and its descendants are ruled out.
        auto* const focused = juce::Component::getCurrentlyFocusedComponent();
        // No element of the panel takes the press: it goes on to the editor,
        // which takes the focus itself, or clears it in double-click mode.
        if (mode == 1)
            EXPECT_FALSE(focused != nullptr && (focused == &e || e.isParentOf(focused)));
        else
            EXPECT_EQ(focused, &e);
        closeEditor();
    }
}

TEST_F(EditorConstructionTest, TheLanguageFollowsTheHostUnderNone)
{
    struct Case
    {
        int preference;
        char const* host;
        int language;
    };
    // Preference 12 leaves the choice to the host's text, and a language without a match gives 0.
    // With the others the host is ignored: 3 stays 3 under "ko-KR", although 12 would give 1
    // there, while 7 and 10 resolve to 0.
    Case const cases[] = {
        {12, "zh-TW", 9},  {12, "zh-CN", 8},   {12, "zh-CHS", 8}, {12, "zh-SG", 8},   {12, "zh-Hans-CN", 8},
        {12, "zh-CHT", 9}, {12, "zh-HK", 9},   {12, "zh-MO", 9},  {12, "zh-Hant", 9}, {12, "zh", 8},
        {12, "ko-KR", 1},  {12, "ja", 2},      {12, "es-ES", 6},  {12, "ar-EG", 0},   {12, "he-IL", 0},
        {12, "x", 0},      {12, "", 0},        {12, "en-GB", 0},  {3, "ko-KR", 3},    {10, "ko", 0},
        {7, "en", 0},      {9, "en", 9},
    };
    for (auto const& c : cases)
        EXPECT_EQ(juce::WMKAudioProcessorEditor::resolveUiLanguage(c.preference, c.host), c.language)
            << c.preference << " " << c.host;

    // The editor asks with the stored preference and the processor's text.
    setPreferences([](Prefs& p) { p.mLanguage.set(WMKLanguage::Language::None); });
    processor->setHostLanguage("zh-TW");
    EXPECT_EQ(openEditor(false).resolveUiLanguage(), 9);
    // A control's painter must have received the same resolved language, not just the editor.
    EXPECT_EQ(Access::controls(*editor).at(1)->getPainter()->mDataMover.write().value->language, 9);
}

TEST_F(EditorConstructionTest, ARecordedPresetThatIsMissingShowsNone)
{
    processor->getPluginState().setLastPresetRecorded("00000000-0000-0000-0000-000000000000");
    auto& toolbar = *Access::mainToolbar(openEditor(false));
    EXPECT_EQ(toolbar.shownPresetName(), "None");
    // A failed lookup must not count as an edit, neither in the toolbar nor in the preset
    // controller.
    EXPECT_FALSE(toolbar.shownPresetModified());
    EXPECT_FALSE(processor->getPresetController()->isPresetModified());
}

TEST_F(EditorConstructionTest, TheFirstEditorKeepsTheDrawingDescriptionForTheNext)
{
    openEditor(false);
    auto const kept = processor->getDrawingDescription();
    ASSERT_NE(kept, nullptr);
    closeEditor();
    std::weak_ptr<void const> const watch = kept;
    // While `kept` holds the object its address cannot be reused, so equal addresses below mean
    // the same object, not a new parse.
    auto const* const address = kept.get();
    openEditor(false);
    EXPECT_EQ(processor->getDrawingDescription().get(), address);
    EXPECT_EQ(juce::WMDrawingJSON::getShared().get(), address) << "the second editor finds it parsed";
    EXPECT_FALSE(watch.expired());
}

TEST_F(EditorConstructionTest, ClosingAWindowThatRendersStopsThePosting)
{
    for (int round = 0; round < 3; ++round)
    {
        openEditor();
        // Waits until rendering has really begun; otherwise the flags could be false after closing
        // simply because they were never set.
        ASSERT_TRUE(waitFor([this] { return processor->getEditorRings()[1].consumerActive.load(); }));
        closeEditor();
        // Checked without waiting: the flags must already be cleared when closing returns. Further
        // rounds show that a new editor can set them again.
        EXPECT_FALSE(processor->getEditorRings()[0].consumerActive.load());
        EXPECT_FALSE(processor->getEditorRings()[1].consumerActive.load());
    }
}

} // namespace editor_construction_test

namespace editor_construction_test {

TEST_F(EditorConstructionTest, TheEditorCopiesTheMidiMapAndFollowsItsChanges)
{
    MidiMap const first{{{MidiMessageType::controlChange, 7}, 1}};
    processor->getPluginState().setMidiMap(first);
    openEditor(false);
    EXPECT_EQ(Access::midiMap(*editor), first);

    // Shares no entry with the first map, so merging the maps instead of replacing the copy would
    // fail the comparison.
    MidiMap const second{{{MidiMessageType::note, 60}, 3}, {{MidiMessageType::pitchBend, -1}, 4}};
    processor->getPluginState().setMidiMap(second);
    processor->midiMapChanged.emit();
    EXPECT_EQ(Access::midiMap(*editor), second);
}

TEST_F(EditorConstructionTest, TheHeadsUpStripSetsParametersWithoutAGesture)
{
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float value) override { values.push_back(value); }
        void parameterGestureChanged(int, bool) override { ++gestures; }
        std::vector<float> values;
        int gestures = 0;
    } listener;
    auto& target = parameter(5);
    target.addListener(&listener);
    openEditor(false);
    // Picks the end farther from the current value, 0.3 going to 1 and 0.5 to 0, so the parameter
    // always changes and the listener has something to hear.
    auto const to = target.getValue() < 0.5f ? 1.0f : 0.0f;
    Access::hudStrip(*editor)->parameterChosen.emit(5u, to);
    Access::hudStrip(*editor)->parameterChosen.emit(48u, 0.5f); // past the list: nothing
    // The parameter holds only a pointer to this local listener, so it must be removed before the
    // test ends.
    target.removeListener(&listener);
    EXPECT_EQ(target.getValue(), to);
    // Exactly one value: the change arrives once, and the index past the list adds no second one.
    EXPECT_EQ(listener.values, std::vector<float>{to});
    EXPECT_EQ(listener.gestures, 0);
}

} // namespace editor_construction_test
