// The preset browser's panel and the preset dialogs made by create, over the
// real processor's preset controller.

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/ui/presets_standins/StandInsTestSupport.h"
#include "ui/presets/WMKPresetDeleteModal.h"
#include "ui/presets/WMKPresetEditModal.h"
#include "ui/presets/WMKPresetModal.h"
#include "ui/presets/WMKPresetReplaceModal.h"
#include "ui/presets/WMKPresetSaveModal.h"
#include "ui/presets/WMKPresetUpdateModal.h"
#include "ui/presets/WMKPresetView.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace preset_stand_ins_test {

namespace
{

using Settings = juce::WMKModalViewer::ModalSettings;

// Builds the preset dialogs and the browser without a window, and checks what create returns and
// what their signals deliver. The fixture takes the preset controller from a WMKAudioProcessor, so
// dialogs and browser work on that processor's presets. isA wraps a dynamic_cast in a plain
// function, which lets the test of the kinds keep its checkers in a table of function pointers; a
// null dialog is of no kind.
template <typename Kind>
bool isA(juce::WMKPresetModal const* dialog)
{
    return dynamic_cast<Kind const*>(dialog) != nullptr;
}

class PresetStandInsTest : public ::testing::Test
{
protected:
    // Must stay ahead of controller, which is initialised from it, because members are set up in
    // the order they are declared.
    std::unique_ptr<juce::WMKAudioProcessor> processor =
        std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    std::shared_ptr<WMKPresetController> controller = processor->getPresetController();
    std::vector<float> const values = std::vector<float>(48, 0.0f);
    std::string const link = "https://example.invalid/3.15.0";
};

} // namespace

TEST_F(PresetStandInsTest, createGivesTheFiveKindsAndNothingForOthers)
{
    // Every kind but Save acts on a loaded preset named under key 3.
    auto const uuid = controller->saveNewPreset("Mine", "", link, {}).toStdString();
    auto const request = [&uuid](int kind) {
        Settings settings(kind);
        settings.setString(3, uuid);
        return settings;
    };
    using IsOfKind = bool (*)(juce::WMKPresetModal const*);
    // The position in the table is the kind number passed to create: 0 Save, 1 Update, 2 Edit, 3
    // Delete, 4 Replace. Reordering the entries breaks the test.
    IsOfKind const kinds[] = { isA<juce::WMKPresetSaveModal>, isA<juce::WMKPresetUpdateModal>,
                               isA<juce::WMKPresetEditModal>, isA<juce::WMKPresetDeleteModal>,
                               isA<juce::WMKPresetReplaceModal> };
    int kind = 0;
    for (auto const isOfKind : kinds)
    {
        SCOPED_TRACE(kind);
        auto const dialog = juce::WMKPresetModal::create(controller, link, request(kind), values);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(isOfKind(dialog.get()));
        // Composed and installed, with a confirm and a Cancel button to focus at least.
        EXPECT_EQ(dialog->getNumChildComponents(), static_cast<int>(dialog->mItems.size()));
        EXPECT_GE(dialog->mFocusOrder.size(), 2u);
        ++kind;
    }
    // Just below the range, just past its end and far beyond it. The request still names a saved
    // preset, so the kind alone must lead to null.
    for (int other : { -1, 5, 99 })
        EXPECT_EQ(juce::WMKPresetModal::create(controller, link, request(other), values), nullptr) << other;

    // Settings' further entries do not change the kind.
    Settings save(0);
    save.setString(3, uuid);
    save.setString(1, "some name");
    // The temporary dialog lives until the end of the full expression, so the raw pointer is still
    // good during the cast.
    EXPECT_TRUE(isA<juce::WMKPresetSaveModal>(juce::WMKPresetModal::create(controller, link, save, values).get()));
}

TEST_F(PresetStandInsTest, createWithoutAKindThrowsTheCheckedValueError)
{
    Settings noKind;
    noKind.dismissible = 1;
    noKind.setString(3, "some-preset-id");
    // Stays empty if create does not throw, so the comparison at the end fails then too, not just
    // for a different message.
    std::string text;
    try
    {
        juce::WMKPresetModal::create(controller, link, noKind, values);
    }
    catch (std::runtime_error const& e)
    {
        text = e.what();
    }
    EXPECT_EQ(text, "QVLChecked: value not valid");
}

TEST_F(PresetStandInsTest, aDialogsSignalsReachTheirReceivers)
{
    auto const dialog = juce::WMKPresetModal::create(controller, link, Settings(0), values);
    ASSERT_NE(dialog, nullptr);
    WMKSignals::Trackable receiver;
    std::vector<int> opened;
    std::vector<unsigned> closed;
    dialog->mOpenModalSignal.connect([&opened](Settings s) { opened.push_back(static_cast<int>(s.values.at(0))); },
                                     &receiver);
    dialog->mCloseModalSignal.connect([&closed](unsigned levels) { closed.push_back(levels); }, &receiver);
    // Emitted directly instead of through a button: the receiver reads the kind from key 0 and
    // records 3. The cancel() that follows must ask for one level to be closed.
    dialog->mOpenModalSignal.emit(Settings(3));
    dialog->cancel();
    EXPECT_EQ(opened, std::vector<int>{ 3 });
    EXPECT_EQ(closed, std::vector<unsigned>{ 1 });
}

TEST_F(PresetStandInsTest, theViewIsAHiddenBrowserWithItsThreeSignals)
{
    juce::WMKPresetView view(controller);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.mPresetController, controller);
    // The viewport with the list of the processor's presets, the title bar and its three buttons.
    EXPECT_EQ(view.getNumChildComponents(), 5);
    EXPECT_EQ(view.children.size(), 4u);
    ASSERT_NE(view.mList, nullptr);
    EXPECT_EQ(view.mList->mHeaders.size(), controller->getSections().size());

    WMKSignals::Trackable receiver;
    std::vector<std::string> log;
    view.mOpenModalSignal.connect([&log](Settings s) { log.push_back("open " + s.values.at(0).toString().toStdString()); },
                                  &receiver);
    view.mCloseSignal.connect([&log] { log.push_back("close"); }, &receiver);
    view.mMenuOpenSignal.connect([&log](bool open) { log.push_back(open ? "menu on" : "menu off"); }, &receiver);
    view.mOpenModalSignal.emit(Settings(2));
    view.mMenuOpenSignal.emit(true);
    view.mCloseSignal.emit();
    // The three receivers write to one log, so this checks the order of delivery as well as the
    // content.
    EXPECT_EQ(log, (std::vector<std::string>{ "open 2", "menu on", "close" }));

    // The view has no parent here, so this tests its own visible flag, not whether it is on
    // screen.
    view.setVisible(true);
    EXPECT_TRUE(view.isVisible());
}

} // namespace preset_stand_ins_test
