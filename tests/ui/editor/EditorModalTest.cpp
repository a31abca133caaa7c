/*
 * Runs an editor through its modal levels: no modal, the preset browser, and dialogs in front of
 * either. Requests come in by direct calls or by the signals that the browser and the dialogs
 * emit; the editor pushes the level it leaves, with that level's settings, onto a stack, and
 * closing pops back to it. The tests follow this by comparing the state, the stack, the set of
 * covered controls and the visibility of the overlays. A dialog is built anew when its level is
 * returned to, so a pointer to one holds only until the level changes.
 */
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKPresetModal.h"
#include "ui/presets/WMKPresetReplaceModal.h"
#include "ui/presets/WMKPresetSaveModal.h"
#include "ui/presets/WMKPresetView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace editor_modal_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using Editor = juce::WMKAudioProcessorEditor;
using Settings = juce::WMKModalViewer::ModalSettings;

/** A closable request of a kind, with a preset identifier under key 3. */
Settings dialogRequest(int kind, std::string const& presetId)
{
    // As the tests here use the kinds, 0 opens a Save form, 1 to 4 are update, edit, delete and
    // replace and need a loaded preset, and other numbers have no dialog.
    Settings settings(kind);
    settings.setString(3, presetId);
    return settings;
}

bool isCovered(juce::WMKControl& control)
{
    // Reads the value staged on the writing side, so a change shows without waiting for a frame to
    // take it over. The handle is kept in a variable because the value is reached through it.
    auto const staged = control.getPainter()->mDataMover.write();
    return staged.value->covered;
}

std::set<int> const mainArea = [] {
    std::set<int> indices;
    for (int i = 1; i <= 20; ++i)
        indices.insert(i);
    return indices;
}();

std::set<int> const everyControl = [] {
    std::set<int> indices;
    for (int i = 0; i < 48; ++i)
        indices.insert(i);
    return indices;
}();

class EditorModalTest : public editor_test::EditorTest
{
protected:
    std::set<int> coveredControls()
    {
        std::set<int> covered;
        for (auto const& control : Access::controls(*editor))
            if (isCovered(*control))
                covered.insert(control->getParameterIndex());
        return covered;
    }

    // The entries are the levels left behind, oldest first, without the current one. A dialog
    // opened from the browser gives {0, 1}: no modal was left for the browser, then the browser
    // for the dialog.
    std::vector<int> stackStates()
    {
        std::vector<int> states;
        for (auto const& entry : Access::modalStack(*editor))
            states.push_back(entry.first);
        return states;
    }

    /** A user preset saved through the processor's store, so that a dialog can act on it. */
    std::string savedPresetUuid()
    {
        return processor->getPresetController()->saveNewPreset("Mine", "", "", {}).toStdString();
    }

    int state() { return Access::modalState(*editor).load(); }
    juce::WMKModalViewer& viewer() { return *Access::modalViewer(*editor); }
    juce::WMKPresetView& presetView() { return *Access::presetView(*editor); }
    juce::WMKPresetModal* dialog() { return dynamic_cast<juce::WMKPresetModal*>(viewer().content.get()); }

    /** The state, stack, covered controls and overlays as one text, for a step's message. */
    void expectState(std::string const& step, int expectedState, std::vector<int> const& expectedStack,
                     std::set<int> const& expectedCovered)
    {
        EXPECT_EQ(state(), expectedState) << step;
        EXPECT_EQ(stackStates(), expectedStack) << step;
        EXPECT_EQ(coveredControls(), expectedCovered) << step;
        // Browser and viewer are tied to the current state and not to the stack, so a browser that
        // lies below a dialog has to be hidden until the dialog closes.
        EXPECT_EQ(presetView().isVisible(), expectedState == Editor::modalPresetBrowser) << step;
        EXPECT_EQ(viewer().isVisible(), expectedState == Editor::modalPresetDialog) << step;
        EXPECT_EQ(dialog() != nullptr, expectedState == Editor::modalPresetDialog) << step;
    }
};
} // namespace

TEST_F(EditorModalTest, TheStatesFollowTheirRequestsAndReturnThroughTheStack)
{
    openEditor();
    expectState("at opening", Editor::modalNone, {}, {});

    editor->applyModalState(Editor::modalPresetBrowser, true, {});
    expectState("the toolbar opens the browser", Editor::modalPresetBrowser, {0}, mainArea);

    auto const first = dialogRequest(1, "first");
    presetView().mOpenModalSignal.emit(first);
    expectState("a browser row asks for a dialog", Editor::modalPresetDialog, {0, 1}, everyControl);
    auto* firstDialog = dialog();

    // The emitting dialog is replaced while its own signal is still running, so the viewer sets it
    // aside instead of destroying it there; the wait at the end of the test sees those leftovers
    // go.
    dialog()->mOpenModalSignal.emit(dialogRequest(0, "further"));
    expectState("that dialog asks for a further dialog", Editor::modalPresetDialog, {0, 1, 2}, everyControl);
    EXPECT_EQ(Access::modalStack(*editor).back().second.getString(3).get(), "first");
    EXPECT_NE(dialog(), firstDialog);

    // The argument counts the levels to close: 1 takes the stack from {0, 1, 2} to {0, 1} and
    // brings the first dialog's settings back from the popped entry.
    dialog()->mCloseModalSignal.emit(1u);
    expectState("the further dialog has done its work", Editor::modalPresetDialog, {0, 1}, everyControl);
    EXPECT_EQ(Access::modalSettings(*editor).getString(3).get(), "first");
    EXPECT_EQ(viewer().settings.getString(3).get(), "first");

    // The viewer's close button and Escape ask for the same close.
    ASSERT_TRUE(viewer().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    expectState("the first dialog's Escape", Editor::modalPresetBrowser, {0}, mainArea);

    // Switched on without a notification, as a press that opened the browser would have left it,
    // so that its return to 0 can be put down to the close.
    Access::mainToolbar(*editor)->mButtons.at(7)->setState(1, false);
    editor->closeModal();
    expectState("the toolbar closes the browser", Editor::modalNone, {}, {});
    EXPECT_EQ(Access::mainToolbar(*editor)->mButtons.at(7)->currentState(), 0u);

    editor->applyModalState(Editor::modalPresetDialog, true, Settings(0));
    expectState("the context menu asks for a new preset", Editor::modalPresetDialog, {0}, everyControl);

    // Retired dialogs go at the viewer's next asynchronous update.
    waitFor([&] { return viewer().retiredContents.empty(); }, 2000);
    EXPECT_TRUE(viewer().retiredContents.empty());
}

TEST_F(EditorModalTest, RequestsThatChangeNothingPushNothing)
{
    openEditor();
    editor->closeModal();
    editor->closeModals(0);
    EXPECT_EQ(state(), Editor::modalNone);
    EXPECT_TRUE(stackStates().empty());

    editor->applyModalState(Editor::modalPresetBrowser, true, {});
    editor->applyModalState(Editor::modalPresetBrowser, true, {});
    EXPECT_EQ(stackStates(), std::vector<int>{0});

    // A dialog that asks for exactly its own settings, and a kind without a dialog.
    auto const request = dialogRequest(2, savedPresetUuid());
    editor->setModalState(Editor::modalPresetDialog, request);
    auto* shown = dialog();
    shown->mOpenModalSignal.emit(request);
    EXPECT_EQ(dialog(), shown);
    EXPECT_EQ(stackStates(), (std::vector<int>{0, 1}));

    editor->closeModal();
    // These lie outside 0 to 4. The browser is the level in front here, and it has to stay there
    // with nothing pushed.
    for (int kind : {5, -1, 100})
    {
        editor->setModalState(Editor::modalPresetDialog, Settings(kind));
        EXPECT_EQ(state(), Editor::modalPresetBrowser) << kind;
        EXPECT_EQ(stackStates(), std::vector<int>{0}) << kind;
        EXPECT_TRUE(presetView().isVisible()) << kind;
        EXPECT_EQ(coveredControls(), mainArea) << kind;
    }
}

// create refuses these (no kind; no preset for a kind that acts on one; a preset no longer
// loaded): the request arrives from a key, mouse or menu callback, which nothing may leave.
TEST_F(EditorModalTest, RequestsThatNoDialogCanServeChangeNothingAndPushNothing)
{
    openEditor();
    Settings noKind;
    // The request is closable and names a loaded preset, which leaves the missing kind as the one
    // reason to refuse it.
    noKind.dismissible = 1;
    noKind.setString(3, savedPresetUuid());
    std::vector<std::pair<std::string, Settings>> const requests = {
        {"no kind", noKind},
        {"update without a preset", Settings(1)},
        {"edit without a preset", Settings(2)},
        {"delete without a preset", Settings(3)},
        {"replace without a preset", Settings(4)},
        {"edit of a preset no longer loaded", dialogRequest(2, "gone")},
    };

    editor->applyModalState(Editor::modalPresetBrowser, true, {});
    for (auto const& [what, request] : requests)
    {
        EXPECT_NO_THROW(presetView().mOpenModalSignal.emit(request)) << what;
        expectState("from the browser: " + what, Editor::modalPresetBrowser, {0}, mainArea);
    }

    // The second round starts from an open dialog. Comparing pointers shows that the dialog was
    // not rebuilt, so whatever was typed into it survives a refused request.
    editor->setModalState(Editor::modalPresetDialog, Settings(0));
    auto* const save = dialog();
    ASSERT_NE(save, nullptr);
    for (auto const& [what, request] : requests)
    {
        EXPECT_NO_THROW(save->mOpenModalSignal.emit(request)) << what;
        expectState("from a dialog: " + what, Editor::modalPresetDialog, {0, 1}, everyControl);
        EXPECT_EQ(dialog(), save) << what;
    }
}

TEST_F(EditorModalTest, ASaveUnderAUserPresetsNameGoesThroughReplace)
{
    auto const uuid = savedPresetUuid();
    auto& store = *processor->getPresetController();
    openEditor();
    editor->applyModalState(Editor::modalPresetBrowser, true, {});
    presetView().mOpenModalSignal.emit(Settings(0));

    // submit() finds the name "Mine" taken and asks for the Replace dialog instead of saving,
    // which adds a level over the Save form.
    auto const saveUnderTheSameName = [this] {
        auto* const save = dynamic_cast<juce::WMKPresetSaveModal*>(dialog());
        ASSERT_NE(save, nullptr);
        save->mNameField->mEditor->setText("Mine");
        save->mMakeDefaultButton->mComponent->setState(1, false);
        save->submit();
        ASSERT_NE(dynamic_cast<juce::WMKPresetReplaceModal*>(dialog()), nullptr);
        expectState("the Replace dialog over the Save level", Editor::modalPresetDialog, {0, 1, 2}, everyControl);
    };
    saveUnderTheSameName();
    dialog()->cancel();
    expectState("Cancel goes back to the Save level", Editor::modalPresetDialog, {0, 1}, everyControl);
    auto* const again = dynamic_cast<juce::WMKPresetSaveModal*>(dialog());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->mNameField->mEditor->mText.isEmpty()) << "a fresh Save dialog";
    EXPECT_EQ(again->mMakeDefaultButton->mComponent->currentState(), 0u);

    saveUnderTheSameName();
    // Two levels go at once, from {0, 1, 2} to {0}, since the Save form below has had its work
    // done. One preset named "Mine" with the old uuid shows that it was overwritten and not added,
    // and the favourite shows that the Save form's default choice travelled through the Replace
    // request.
    dialog()->submit();
    expectState("Replace closes itself and the Save level", Editor::modalPresetBrowser, {0}, mainArea);
    auto const& presets = store.getPresets();
    EXPECT_EQ(std::count_if(presets.begin(), presets.end(), [](auto const& p) { return p.name == "Mine"; }), 1);
    EXPECT_EQ(presets.at(store.getFavouritePreset()).uuid.toStdString(), uuid);
}

TEST_F(EditorModalTest, ADialogSpansTheWindowWithItsCloseButtonAtTheRightEdge)
{
    struct Case
    {
        bool paneOpen;
        int width;
        int closeX;
    };
    openEditor();
    // The button is 28 wide and keeps 4 from the right edge: 826 - 28 - 4 = 794 and 466 - 28 - 4 =
    // 434.
    for (auto const& c : {Case{true, 826, 794}, Case{false, 466, 434}})
    {
        editor->setAdvancedPaneOpen(c.paneOpen, false);
        editor->applyModalState(Editor::modalPresetDialog, true, Settings(0));
        EXPECT_EQ(viewer().getBounds(), juce::Rectangle<int>(0, 0, c.width, 410)) << c.paneOpen;
        EXPECT_EQ(viewer().closeButton->getBounds(), juce::Rectangle<int>(c.closeX, 4, 28, 28)) << c.paneOpen;
        EXPECT_TRUE(viewer().closeButton->isVisible());
        // The form takes no focus itself; the grab goes to its first field.
        EXPECT_TRUE(viewer().hasKeyboardFocus(true)) << c.paneOpen;
        editor->closeModal();
    }
}

TEST_F(EditorModalTest, ADialogThatIsNotClosableHasNoCloseButtonAndIgnoresEscape)
{
    openEditor();
    // Built without the kind constructor, which would make the request closable; the kind goes in
    // by hand under key 0.
    Settings settings;
    settings.values[0] = juce::var(3);
    settings.setString(3, savedPresetUuid());
    editor->applyModalState(Editor::modalPresetDialog, true, settings);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(viewer().closeButton->isVisible());
    EXPECT_FALSE(viewer().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(state(), Editor::modalPresetDialog);
}

} // namespace editor_modal_test
