// The preset browser's panel and the preset dialogs made by create, over the
// real processor's preset controller.

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/ui/presets_standins/StandInsTestSupport.h"
#include "ui/presets/WMKPresetModal.h"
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

class PresetStandInsTest : public ::testing::Test
{
protected:
    std::unique_ptr<juce::WMKAudioProcessor> processor =
        std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    std::shared_ptr<WMKPresetController> controller = processor->getPresetController();
    std::vector<float> const values = std::vector<float>(48, 0.0f);
    std::string const link = "https://example.invalid/3.15.0";
};

} // namespace

TEST_F(PresetStandInsTest, createGivesAnEmptyFormForTheFiveKindsAndNothingForOthers)
{
    for (int kind = 0; kind <= 4; ++kind)
    {
        SCOPED_TRACE(kind);
        auto const dialog = juce::WMKPresetModal::create(controller, link, Settings(kind), values);
        ASSERT_NE(dialog, nullptr);
        // No confirm button: nothing to submit, so it never claims to have saved.
        EXPECT_TRUE(dialog->mItems.empty());
        EXPECT_TRUE(dialog->mFocusOrder.empty());
        EXPECT_EQ(dialog->getNumChildComponents(), 0);
    }
    for (int kind : { -1, 5, 99 })
        EXPECT_EQ(juce::WMKPresetModal::create(controller, link, Settings(kind), values), nullptr) << kind;

    // Settings' further entries do not change the kind.
    Settings update(1);
    update.setString(3, "some-preset-id");
    EXPECT_NE(juce::WMKPresetModal::create(controller, link, update, values), nullptr);
}

TEST_F(PresetStandInsTest, createWithoutAKindThrowsTheCheckedValueError)
{
    Settings noKind;
    noKind.dismissible = 1;
    noKind.setString(3, "some-preset-id");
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
    EXPECT_EQ(log, (std::vector<std::string>{ "open 2", "menu on", "close" }));

    view.setVisible(true);
    EXPECT_TRUE(view.isVisible());
}

} // namespace preset_stand_ins_test
