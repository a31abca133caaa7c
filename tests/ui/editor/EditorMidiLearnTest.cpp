// The editor's side of MIDI learn: the submenu of bindings and what its items
// remove (plug-in state, the editor's copy, the audio side), the learn mode
// and what it tells the processor, the controls, the sketch host and the
// banner's button, and the pink frame of the overlay in real frames.

#include "tests/support/AllocationCounter.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/editor/MidiLearnOverlay.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editor_midi_learn_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;

// These numbers serve as the targets in a MidiMap, as positions in the editor's list of controls
// and as arguments of parameter(), so the three orders have to agree.
constexpr int kDrive = 1;
constexpr int kOutputGain = 11;
constexpr int kMasterMix = 15;
constexpr int kHqMode = 43;
constexpr int kLearnItemId = 435;

MidiMapKey const kPitchBend{MidiMessageType::pitchBend, -1};
MidiMapKey const kCc1{MidiMessageType::controlChange, 1};
MidiMapKey const kNote60{MidiMessageType::note, 60};

/** Pitch bend to "Drive", controller 1 to "Master Mix", note 60 to "Output Gain". */
MidiMap const kThreeBindings{{kPitchBend, kDrive}, {kCc1, kMasterMix}, {kNote60, kOutputGain}};

// The escapes are the three UTF-8 bytes of the ellipsis, which keeps the comparison with
// toStdString() independent of the encoding the compiler assumes for this source.
std::string const kLearnText = "MIDI Learn\xE2\x80\xA6";

/** The menu as lines: "text #id" with " ticked" / " disabled", "---" for a separator, a submenu's items indented. */
std::vector<std::string> describe(juce::PopupMenu const& menu, std::string const& indent = {})
{
    std::vector<std::string> lines;
    // This iterator stays on one level. Submenus are entered by the recursion below instead, which
    // is what gives their lines two more spaces of indent.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto const& item = it.getItem();
        if (item.isSeparator)
        {
            lines.push_back(indent + "---");
            continue;
        }
        std::string line = indent + item.text.toStdString();
        // A submenu's parent shows " >" in place of an ID. The expected "Mapped (3)  >" has two
        // spaces because the item's own text ends in one: "Mapped (3) " plus " >".
        line += item.subMenu != nullptr ? " >" : " #" + std::to_string(item.itemID);
        if (item.isTicked)
            line += " ticked";
        if (!item.isEnabled)
            line += " disabled";
        lines.push_back(line);
        if (item.subMenu != nullptr)
            for (auto const& inner : describe(*item.subMenu, indent + "  "))
                lines.push_back(inner);
    }
    return lines;
}

/** The action of the item with this text, searched through the submenus; empty when there is none. */
std::function<void()> actionOf(juce::PopupMenu const& menu, std::string const& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == text)
            return it.getItem().action;
    return {};
}

/** The item "MIDI Learn…" of the menu is ticked. */
bool learnItemTicked(juce::PopupMenu const& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().itemID == kLearnItemId)
            return it.getItem().isTicked;
    ADD_FAILURE() << "no item " << kLearnItemId;
    return false;
}

// Adds the two ways a test moves bindings on: storeBindings() puts them in the state and announces
// them, processBlock() lets the audio side take them over. A check of audioMidiMap after a change
// therefore needs a block in between.
class EditorMidiLearnTest : public editor_test::EditorTest
{
protected:
    juce::WMKControl& control(int index) { return *Access::controls(*editor).at(static_cast<std::size_t>(index)); }

    juce::WMKAnimatedFloat& blinkRecord()
    {
        // The toolbar button and its animation are picked by position, so a button or animation
        // inserted ahead of them makes the tests watch a different record.
        return Access::bannerToolbar(*editor)->mButtons.at(19)->mPainter->animations.at(1);
    }

    /** Stores the bindings and hands them to the audio side as a restored state would. */
    void storeBindings(MidiMap const& map)
    {
        processor->getPluginState().setMidiMap(map);
        processor->midiMapUpdated();
    }

    /** One block of audio: runs what waits in the ring to the audio thread. */
    void processBlock()
    {
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }

    /** A real press and release at the centre of a component, through the window's peer. */
    void clickCentreOf(juce::Component& target)
    {
        click(editor->getLocalPoint(&target, target.getLocalBounds().getCentre().toFloat()));
    }

    juce::AudioBuffer<float> buffer = sineBlock(kBlock);
};
} // namespace

// The order comes from the map's keys and not from insertion: pitch bend first, then controllers,
// then notes, with lower numbers ahead. Binding items carry the ID -1, so a choice has to work
// through the item's action and not through its ID.
TEST_F(EditorMidiLearnTest, TheSubmenuListsEveryBindingTickedInMapOrderAboveTheLearnItem)
{
    struct Case
    {
        char const* name;
        MidiMap map;
        std::vector<std::string> expected;
    };
    // Note 60 is C4 here, so 61 gives Db4 and 70, ten semitones above C4, gives Bb4. Note 128 lies
    // past the MIDI range of 0 to 127 and has no name, which leaves "Note : Drive". Two keys may
    // point at the same parameter, as 74 and 128 do with Drive.
    std::vector<Case> const cases = {
        // JUCE shows an empty submenu greyed out.
        {"no bindings", {}, {"Mapped (0)  > disabled", "---", kLearnText + " #435"}},
        {"three bindings, stored out of order",
         {{kNote60, kOutputGain}, {kCc1, kMasterMix}, {kPitchBend, kDrive}},
         {"Clear All #-1", "Mapped (3)  >", "  Pitch Bend: Drive #-1 ticked", "  CC #1: Master Mix #-1 ticked",
          "  Note C4: Output Gain #-1 ticked", "---", kLearnText + " #435"}},
        {"flat note names, numbered controllers, nameless notes",
         {{{MidiMessageType::controlChange, 74}, kDrive},
          {{MidiMessageType::note, 61}, kOutputGain},
          {{MidiMessageType::note, 70}, kHqMode},
          {{MidiMessageType::note, 128}, kDrive}},
         {"Clear All #-1", "Mapped (4)  >", "  CC #74: Drive #-1 ticked", "  Note Db4: Output Gain #-1 ticked",
          "  Note Bb4: HQ Mode #-1 ticked", "  Note : Drive #-1 ticked", "---", kLearnText + " #435"}},
    };
    for (auto const& c : cases)
    {
        processor->getPluginState().setMidiMap(c.map);
        openEditor(false);
        EXPECT_EQ(describe(editor->buildMidiLearnMenu()), c.expected) << c.name;
        closeEditor();
    }
}

TEST_F(EditorMidiLearnTest, ChoosingABindingOrClearAllRemovesItFromStateCopyAndAudioSideWithoutAllocatingThere)
{
    struct Case
    {
        char const* name;
        char const* item;
        /** The stored bindings when the item is chosen, when they changed after the menu was built. */
        std::optional<MidiMap> storedMeanwhile;
        MidiMap expected;
    };
    MidiMapKey const cc5{MidiMessageType::controlChange, 5};
    // In the case that uses this map, CC 1 is removed from a menu built before CC 5 was stored.
    // The result must still hold CC 5, so the action has to edit the bindings as stored now;
    // writing back the three the menu was built from, less one, would lose it.
    MidiMap withCc5 = kThreeBindings;
    withCc5[cc5] = kHqMode;
    std::vector<Case> const cases = {
        {"one binding", "CC #1: Master Mix", std::nullopt, {{kPitchBend, kDrive}, {kNote60, kOutputGain}}},
        {"all bindings", "Clear All", std::nullopt, {}},
        {"one binding, another learnt meanwhile", "CC #1: Master Mix", withCc5,
         {{kPitchBend, kDrive}, {kNote60, kOutputGain}, {cc5, kHqMode}}},
        {"a binding already gone", "Note C4: Output Gain", MidiMap{{kPitchBend, kDrive}}, {{kPitchBend, kDrive}}},
    };
    for (auto const& c : cases)
    {
        storeBindings(kThreeBindings);
        openEditor(false);
        // These blocks carry the bindings to the audio side and get the one-off work of the first
        // blocks done before a later block has its allocations counted.
        for (int warmUp = 0; warmUp < 4; ++warmUp)
            processBlock();
        ASSERT_EQ(processor->audioMidiMap, kThreeBindings) << c.name;
        ASSERT_EQ(Access::midiMap(*editor), kThreeBindings) << c.name;

        auto const menu = editor->buildMidiLearnMenu();
        // Stored without the processor's announcement, as if the editor had not yet heard of it.
        if (c.storedMeanwhile)
            processor->getPluginState().setMidiMap(*c.storedMeanwhile);
        auto const action = actionOf(menu, c.item);
        ASSERT_TRUE(action) << c.name;
        action();

        EXPECT_EQ(processor->getPluginState().getMidiMap(), c.expected) << c.name;
        EXPECT_EQ(Access::midiMap(*editor), c.expected) << c.name;
        // Counting starts after the action, which may allocate on the message thread. In the block
        // that takes over the new map, freeing the old one is forbidden just as allocating is,
        // since either could stall the audio thread.
        AllocationCounter::Scope scope;
        processBlock();
        EXPECT_EQ(scope.allocations(), 0) << c.name;
        EXPECT_EQ(scope.deallocations(), 0) << c.name;
        EXPECT_EQ(processor->audioMidiMap, c.expected) << c.name;
        closeEditor();
    }
}

TEST_F(EditorMidiLearnTest, AnItemChosenAfterTheEditorClosedChangesNothing)
{
    storeBindings(kThreeBindings);
    openEditor(false);
    // The menu is a value that outlives the editor, together with the actions in it, so these have
    // to notice by themselves that the editor is gone.
    auto const menu = editor->buildMidiLearnMenu();
    closeEditor();
    actionOf(menu, "Clear All")();
    actionOf(menu, "CC #1: Master Mix")();
    EXPECT_EQ(processor->getPluginState().getMidiMap(), kThreeBindings);
    processBlock();
    EXPECT_EQ(processor->audioMidiMap, kThreeBindings);
}

TEST_F(EditorMidiLearnTest, LearnModeReachesProcessorControlsSketchButtonAndOverlayAndLeavesThemAgain)
{
    for (int keyEntry : {0, 1})
    {
        SCOPED_TRACE("DoubleClickKeyEntry " + std::to_string(keyEntry));
        editor_test::setPreferences([&](juce::WMKUserPrefs& prefs) {
            prefs.mDoubleClickKeyEntry.set(static_cast<juce::WMKUserPrefs::DoubleClickKeyEntry>(keyEntry));
        });
        openEditor(false);
        auto& root = Access::rootLayer(*editor);
        // With n children before, indices 0 to n - 1 are taken, so an overlay at index n is the
        // last child, the one JUCE paints in front.
        int const rootChildren = root.getNumChildComponents();
        // Everything is told the mode; a click focuses every control, but HQ Mode while learning
        // and none with double-click entry.
        auto const expectLearning = [&](bool learning) {
            EXPECT_EQ(Access::midiLearnMode(*editor), learning);
            EXPECT_EQ(learnItemTicked(editor->buildMidiLearnMenu()), learning);
            EXPECT_EQ(processor->midiLearnArmed.load(), learning);
            EXPECT_EQ(editor->sketchHost.mMidiLearn.load(), learning);
            for (int i = 0; i < 48; ++i)
            {
                EXPECT_EQ(control(i).mMidiLearnMode.load(), learning) << "control " << i;
                EXPECT_EQ(control(i).getMouseClickGrabsKeyboardFocus(), keyEntry == 0 && !(learning && i == kHqMode))
                    << "control " << i << (learning ? " learning" : "");
            }
        };

        editor->toggleMidiLearn();
        expectLearning(true);
        EXPECT_TRUE(blinkRecord().running.load());
        EXPECT_TRUE(blinkRecord().restartPending.load());
        // This copy shares ownership, so the overlay outlives its release by the editor and can
        // still be asked for its parent at the end.
        auto const overlay = Access::midiLearnOverlay(*editor);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(root.getNumChildComponents(), rootChildren + 1);
        EXPECT_EQ(root.getChildComponent(rootChildren), overlay.get()) << "the overlay is not on top";
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->getBounds(), root.getLocalBounds());
        EXPECT_FALSE(overlay->getWantsKeyboardFocus());
        // Both start as true so that the checks below pass only if the call writes false into
        // them.
        bool takesClicks = true;
        bool childrenTakeClicks = true;
        overlay->getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
        EXPECT_FALSE(takesClicks);
        EXPECT_FALSE(childrenTakeClicks);
        EXPECT_EQ(overlay->scaffold->painter.load(), overlay->painter);

        // Cleared by hand, so that a true found afterwards was set since, by the second toggle.
        blinkRecord().finishNow.store(false);
        editor->toggleMidiLearn();
        expectLearning(false);
        EXPECT_TRUE(blinkRecord().finishNow.load()) << "the button was not told to stop blinking";
        EXPECT_EQ(Access::midiLearnOverlay(*editor), nullptr);
        EXPECT_EQ(root.getNumChildComponents(), rootChildren);
        EXPECT_EQ(overlay->getParentComponent(), nullptr);
        closeEditor();
        editor_test::clearPreferences();
    }
}

TEST_F(EditorMidiLearnTest, TheOverlayKeepsTheSizeOfTheRootLayerThroughEveryResize)
{
    openEditor(false);
    juce::Component host;
    host.addAndMakeVisible(*editor);
    editor->toggleMidiLearn();
    auto const overlay = Access::midiLearnOverlay(*editor);
    ASSERT_NE(overlay, nullptr);
    auto& root = Access::rootLayer(*editor);

    struct Step
    {
        char const* name;
        std::function<void()> resize;
        int rootWidth;
    };
    // The steps build on one another. Root sizes are in unscaled units: at 140 % the root layer
    // stays 826 by 410, as the scale is applied outside it, and an overlay sized to the scaled
    // window would come out about 1156 wide.
    std::vector<Step> const steps = {
        {"pane opened", [&] { editor->setAdvancedPaneOpen(true, false); }, 826},
        {"window at 140 %", [&] { editor->applyWindowSize(true, 1.4f); }, 826},
        {"pane closed", [&] { editor->setAdvancedPaneOpen(false, false); }, 466},
    };
    for (auto const& step : steps)
    {
        step.resize();
        ASSERT_EQ(root.getWidth(), step.rootWidth) << step.name;
        EXPECT_EQ(overlay->getBounds(), juce::Rectangle<int>(0, 0, step.rootWidth, 410)) << step.name;
    }
    host.removeChildComponent(editor.get());
}

TEST_F(EditorMidiLearnTest, ALearningClickFocusesTheControlAsLearnTargetThroughTheOverlayButNotHqMode)
{
    editor_test::setPreferences([](juce::WMKUserPrefs& prefs) {
        prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
    });
    openEditor();
    editor->toggleMidiLearn();
    ASSERT_TRUE(control(kHqMode).isShowing());
    auto const drive = editor->getLocalPoint(&control(kDrive), control(kDrive).getLocalBounds().getCentre());
    // getComponentAt gives the deepest component that accepts the point, which may be a child of
    // the control, so both answers count as a hit. The overlay lies in front and would be returned
    // here if it took clicks.
    auto* const hit = editor->getComponentAt(drive);
    EXPECT_TRUE(hit == &control(kDrive) || control(kDrive).isParentOf(hit)) << "the overlay takes the click";
    float const driveValue = parameter(kDrive).getValue();

    clickCentreOf(control(kDrive));
    ASSERT_TRUE(waitFor([&] { return processor->midiLearnTarget.load() == kDrive; }, 5000));
    EXPECT_TRUE(control(kDrive).hasKeyboardFocus(false));
    EXPECT_EQ(parameter(kDrive).getValue(), driveValue) << "a learning click changed the value";

    clickCentreOf(control(kHqMode));
    // That nothing happens cannot be waited for, so two ticks give a wrong change of focus the
    // chance to reach the processor before the target is read.
    runTicks(2);
    EXPECT_TRUE(control(kDrive).hasKeyboardFocus(false)) << "HQ Mode took the focus";
    EXPECT_EQ(processor->midiLearnTarget.load(), kDrive);
}

TEST_F(EditorMidiLearnTest, ClosingTheEditorWhileLearningStopsTheProcessorLearning)
{
    openEditor(false);
    control(kDrive).grabKeyboardFocus();
    editor->toggleMidiLearn();
    ASSERT_TRUE(processor->midiLearnArmed.load());
    closeEditor();
    EXPECT_FALSE(processor->midiLearnArmed.load());
    EXPECT_EQ(processor->midiLearnTarget.load(), -1);

    // A controller arriving now binds nothing.
    juce::MidiBuffer midi;
    // Channel 1, controller 20, value 64 at the first sample. No bindings were stored in this
    // test, so the audio side's map is empty unless this message is learnt.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 64), 0);
    processor->processBlock(buffer, midi);
    EXPECT_TRUE(processor->audioMidiMap.empty());
}

TEST_F(EditorMidiLearnTest, ThePinkFrameGlowsAlongEveryEdgeAtWindowScalesOneAndTwo)
{
    for (int percent : {100, 200})
    {
        SCOPED_TRACE(std::to_string(percent) + " %");
        editor_test::setPreferences([&](juce::WMKUserPrefs& prefs) { prefs.mUIScale.set(percent); });
        // Installed ahead of the editor and destroyed after closeEditor(), so it is in place for
        // the whole life of the window whose frames it counts.
        ScopedFrameHook const hook;
        openEditor();
        // Counts on from the frames drawn so far, so the picture taken later postdates the change
        // just made. Each poll asks for a repaint, which keeps frames coming when nothing on
        // screen moves.
        auto const waitFrames = [&](int count) {
            auto const target = hook.frames() + count;
            ASSERT_TRUE(waitFor([&] {
                Access::openGLContext(*editor).triggerRepaint();
                return hook.frames() >= target;
            }));
        };
        editor->toggleMidiLearn();
        // Resized while learning: the frame must follow to the new edges.
        editor->setAdvancedPaneOpen(true, false);
        waitFrames(4);
        auto const glowing = hook.pixels();
        editor->toggleMidiLearn();
        waitFrames(4);
        auto const plain = hook.pixels();
        auto const name = "editor-midi-learn-" + std::to_string(percent);
        gl_test::savePng(name, glowing);
        gl_test::savePng(name + "-off", plain);
        ASSERT_EQ(glowing.width, 826 * percent / 100);
        ASSERT_EQ(glowing.height, 410 * percent / 100);
        ASSERT_EQ(plain.width, glowing.width);

        int const w = glowing.width;
        int const h = glowing.height;
        // Pink raises red above green. Taking off the same difference in the plain picture cancels
        // the colour of the background: a pixel going from red 50, green 50 to red 150, green 60
        // scores 90 - 0 and passes the limit of 40.
        auto const redOverGreen = [](gl_test::Pixels const& p, int x, int y) {
            return static_cast<int>(p.at(x, y)[0]) - static_cast<int>(p.at(x, y)[1]);
        };
        struct Probe
        {
            char const* edge;
            int x;
            int y;
        };
        // Each probe sits on the third pixel from its edge. At 100 % that is x = 823 for the right
        // and y = 407 for the bottom; a frame left at the closed pane's width of 466 would miss
        // the right probe.
        for (auto const& probe : {Probe{"left", 2, h / 2}, Probe{"right", w - 3, h / 2}, Probe{"top", w / 2, 2},
                                  Probe{"bottom", w / 2, h - 3}})
            EXPECT_GT(redOverGreen(glowing, probe.x, probe.y) - redOverGreen(plain, probe.x, probe.y), 40)
                << probe.edge;
        EXPECT_TRUE(frame_capture::pixelNear(glowing, w / 2, h / 2, frame_capture::argb(plain, w / 2, h / 2)));
        closeEditor();
        editor_test::clearPreferences();
    }
}

} // namespace editor_midi_learn_test
