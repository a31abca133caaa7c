// Pictures of the whole editor to be looked at: the main panel, both pages of
// the advanced pane, the preset browser and every preset dialog, in both
// themes, at the smallest and the largest window size the menu offers. Saved
// under the build folder's test-images as
// editor-gallery-<what>-<theme>-<size>.png; the test only checks that each
// picture was drawn at the window's size and is not blank.

#include "product/chain/QVL0047EngineFactory.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/editor/PresetLink.h"
#include "ui/panel/QVL0047WMKSketch.h"
#include "ui/presets/WMKPresetModal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace editor_gallery_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;
using Editor = juce::WMKAudioProcessorEditor;
using Settings = juce::WMKModalViewer::ModalSettings;

constexpr std::uint32_t kAdvPage = 42;

/** Distinct colours in the frame, counted up to a few: a blank frame has one. */
std::size_t distinctColours(gl_test::Pixels const& pixels)
{
    std::set<std::uint32_t> seen;
    for (int y = 0; y < pixels.height && seen.size() < 16; y += 3)
        for (int x = 0; x < pixels.width && seen.size() < 16; x += 3)
            seen.insert(frame_capture::argb(pixels, x, y));
    return seen.size();
}

class EditorGalleryTest : public frame_capture::FrameTest
{
protected:
    void SetUp() override
    {
        editor_test::clearPreferences();
        processor = std::make_unique<juce::WMKAudioProcessor>(qvl0047EngineFactory(), "");
        prepare(48000.0, 64);
        makePanel = QVL0047WMKSketch::factory();
    }

    /** Saves the settled frame as editor-gallery-<what>-<theme>-<size> and checks it was drawn at the window's size. */
    void picture(ScopedFrameHook const& hook, std::string const& what, std::string const& suffix)
    {
        auto const frame = settle(hook, 900);
        gl_test::savePng("editor-gallery-" + what + "-" + suffix, frame);
        EXPECT_EQ(frame.width, editor->getWidth()) << what << "-" << suffix;
        EXPECT_EQ(frame.height, editor->getHeight()) << what << "-" << suffix;
        EXPECT_GT(distinctColours(frame), 8u) << what << "-" << suffix << " looks blank";
    }
};

} // namespace

TEST_F(EditorGalleryTest, EveryViewInBothThemesAtTheSmallestAndLargestWindowSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pictures to look at: the plain build draws them; a sanitizer only makes them slower";
#endif
    // The dialogs that act on a preset get a user preset of the parameters' defaults.
    auto& presets = *processor->getPresetController();
    auto const uuid =
        presets.saveNewPreset("Mine", "", "", juce::WMKPresetLink::gatherCurrentValues(*processor)).toStdString();
    auto const dialogFor = [&uuid](int kind) {
        Settings settings(kind);
        settings.dismissible = 1;
        if (kind != 0)
            settings.setString(3, uuid);
        return settings;
    };
    std::pair<char const*, int> const dialogs[] = {{"save", 0}, {"update", 1}, {"edit", 2}, {"delete", 3}, {"replace", 4}};

    for (int const theme : {0, 1})
        for (int const percent : {80, 200})
        {
            std::string const suffix = std::string(theme == 1 ? "dark" : "light") + "-" + std::to_string(percent);
            SCOPED_TRACE(suffix);
            editor_test::clearPreferences();
            editor_test::setPreferences([&](juce::WMKUserPrefs& prefs) {
                prefs.mDarkMode.set(static_cast<juce::WMKUserPrefs::DarkMode>(theme));
                prefs.mUIScale.set(percent);
            });
            setPlainValue(kAdvPage, 0.0f);
            // The pane opened for the previous pictures is stored in the plug-in's state.
            Editor::storeAdvancedPaneState(processor->getPluginState(), false);
            ScopedFrameHook const hook;
            openEditor();
            ASSERT_EQ(editor->getWidth(), static_cast<int>(std::floor(466.0f * static_cast<float>(percent) / 100.0f)));
            picture(hook, "main", suffix);

            editor->setModalState(Editor::modalPresetBrowser, {});
            picture(hook, "preset-browser", suffix);
            editor->closeModal();

            for (auto const& [name, kind] : dialogs)
            {
                editor->setModalState(Editor::modalPresetDialog, dialogFor(kind));
                EXPECT_EQ(Access::modalState(*editor).load(), Editor::modalPresetDialog) << name << " did not open";
                picture(hook, std::string("dialog-") + name, suffix);
                editor->closeModal();
            }

            editor->setAdvancedPaneOpen(true, false);
            picture(hook, "advanced-page-0", suffix);
            setPlainValue(kAdvPage, 1.0f);
            picture(hook, "advanced-page-1", suffix);
            closeEditor();
        }
    // The user preset file outlives the test in this process's HOME.
    presets.deleteUserPreset(presets.findPresetIndex(juce::String(uuid)).get());
}

} // namespace editor_gallery_test
