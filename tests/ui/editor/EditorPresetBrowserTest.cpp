// The preset browser inside the real editor over the real processor, with a
// user preset file of two sections in the test's home (a test executable has
// no bundle, so no factory presets): the toolbar's preset-name button opens
// it over the controls, it lists every section, the list takes the keys, and
// Escape closes it again.

#include "plugin/state/PresetFileFormat.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/presets/WMKPresetComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor_preset_browser_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using Editor = juce::WMKAudioProcessorEditor;

std::string const kUserFile = R"({"VN3X": {"favorite": "ed-1", "sections": [{"section": "Editor Test", "presets": [
    {"name": "First", "uuid": "ed-1"}, {"name": "Second", "uuid": "ed-2", "note": "with a note"},
    {"name": "Third", "uuid": "ed-3"}]}, {"section": "More", "presets": [{"name": "Fourth", "uuid": "ed-4"}]}]}})";

/** The preset-name button of the main toolbar (command 7): the middle of (85, 358, 230, 30). */
juce::Point<float> const kPresetNameButton{ 200.0f, 373.0f };

class EditorPresetBrowserTest : public editor_test::EditorTest
{
protected:
    void SetUp() override
    {
        // Before the processor loads its presets.
        auto const file = PresetFileFormat::userPresetFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText(kUserFile);
        EditorTest::SetUp();
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        PresetFileFormat::userPresetFile().deleteFile();
    }

    juce::WMKPresetView& browser() { return *Access::presetView(*editor); }

    /** "section: name, name, ..." of every section the browser lists, rows in order. */
    std::vector<std::string> listed()
    {
        std::vector<std::string> sections;
        auto const& controller = *Access::presetController(*editor);
        for (auto const& header : browser().mList->mHeaders)
        {
            std::string line = controller.getSections().at(header->mSectionIndex).name.toStdString() + ":";
            for (auto const& row : header->mRows)
                line += " " + row->mName.toStdString();
            sections.push_back(line);
        }
        return sections;
    }
};
} // namespace

TEST_F(EditorPresetBrowserTest, ThePresetNameButtonOpensTheBrowserWithEverySection)
{
    openEditor();
    ASSERT_FALSE(browser().isVisible());
    auto const before = browser().mList;

    click(kPresetNameButton);
    ASSERT_EQ(Access::modalState(*editor).load(), Editor::modalPresetBrowser);
    EXPECT_TRUE(browser().isVisible());
    // Opening reloaded the files; the rebuild that follows hands the new list the keys.
    ASSERT_TRUE(waitFor([&] { return browser().mList != before; }, 10000));
    ASSERT_TRUE(waitFor([&] { return browser().mList->hasKeyboardFocus(false); }, 10000));

    EXPECT_EQ(listed(), (std::vector<std::string>{ "Editor Test: First Second Third", "More: Fourth" }));
    auto const& controller = *Access::presetController(*editor);

    auto const& list = *browser().mList;
    EXPECT_EQ(list.getWidth(), 404);
    EXPECT_EQ(browser().mViewport.content.get(), &list);
    auto const& firstRows = list.mHeaders.front()->mRows;
    EXPECT_TRUE(firstRows.front()->isShowing()) << "the default's section is open";
    EXPECT_EQ(firstRows.front()->mPainter->mCurrentIndex.load(), 0);

    // Keys reach the focused list, and what it leaves goes on to the browser.
    auto* const peer = editor->getPeer();
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(controller.getCurrentPreset().get(), 1u);
    EXPECT_EQ(processor->getPluginState().getLastPresetRecorded(), "ed-2");
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(Access::modalState(*editor).load(), Editor::modalNone);
    EXPECT_FALSE(browser().isVisible());
}

} // namespace editor_preset_browser_test
