// A theme switched while the editor is open against an editor started in that
// theme: the real editor with the product's panel, frames read back through
// the end-of-frame hook, compared pixel by pixel. Both frames are saved under
// the build folder's test-images, and a difference image when they differ.

#include "product/chain/QVL0047EngineFactory.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "tests/ui/toolkit/render/PixelProbes.h"
#include "ui/panel/QVL0047WMKSketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace editor_theme_switch_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;
using Editor = juce::WMKAudioProcessorEditor;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 64;
constexpr std::uint32_t kDrive = 1;
constexpr std::uint32_t kAdvPage = 42;
/** The per-channel tolerance of the toolkit's pixel probes: anti-aliasing, nothing a colour change stays within. */
constexpr int kTolerance = 3;

/** What differs between two frames of the same size, and an image that shows where. */
struct Difference
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
    gl_test::Pixels image;
};

Difference compare(gl_test::Pixels const& a, gl_test::Pixels const& b)
{
    Difference d;
    d.image = a;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            bool const same = gl_test::near(gl_test::argbAt(a, x, y), gl_test::argbAt(b, x, y), kTolerance);
            auto* p = d.image.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4;
            // Differences in red on a faded copy of the switched frame.
            p[0] = same ? static_cast<std::uint8_t>(p[0] / 4 + 150) : 255;
            p[1] = same ? static_cast<std::uint8_t>(p[1] / 4 + 150) : 0;
            p[2] = same ? static_cast<std::uint8_t>(p[2] / 4 + 150) : 0;
            p[3] = 255;
            if (same)
                continue;
            ++d.pixels;
            d.bounds = d.bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                          : d.bounds.getUnion(juce::Rectangle<int>(x, y, 1, 1));
        }
    return d;
}

/** One editor state the switch is tried in. */
struct Scene
{
    char const* name;
    bool paneOpen;
    float advancedPage;
    /** A changed parameter, so that the preset shows as modified. */
    bool modified;
    /** Something the editor shows over its panel; null for nothing. */
    std::function<void(Editor&)> overlay;
};

class EditorThemeSwitchTest : public frame_capture::FrameTest
{
protected:
    void SetUp() override
    {
        editor_test::clearPreferences();
        processor = std::make_unique<juce::WMKAudioProcessor>(qvl0047EngineFactory(), "");
        prepare(kSampleRate, kBlockSize);
        makePanel = QVL0047WMKSketch::factory();
    }

    /** The frame of an editor opened in `startTheme` over the scene, switched to `endTheme` once it showed. */
    gl_test::Pixels frameOf(Scene const& scene, int startTheme, int endTheme)
    {
        editor_test::clearPreferences();
        editor_test::setPreferences([&](juce::WMKUserPrefs& prefs) {
            prefs.mDarkMode.set(static_cast<juce::WMKUserPrefs::DarkMode>(startTheme));
            prefs.mAlwaysOpenAdvPane.set(scene.paneOpen ? juce::WMKUserPrefs::AlwaysOpenAdvPane::Open
                                                        : juce::WMKUserPrefs::AlwaysOpenAdvPane::Closed);
        });
        ScopedFrameHook const hook;
        openEditor();
        // The plug-in's state remembers the pane of the editor before this one, and wins over the preference.
        editor->setAdvancedPaneOpen(scene.paneOpen, true);
        if (scene.overlay)
            scene.overlay(*editor);
        settle(hook, 1200);
        if (endTheme != startTheme)
            editor->setDarkMode(endTheme);
        auto frame = settle(hook, 1200);
        closeEditor();
        return frame;
    }
};

std::string themeName(int theme) { return theme == 1 ? "dark" : "light"; }

} // namespace

TEST_F(EditorThemeSwitchTest, ASwitchedEditorDrawsWhatAnEditorStartedInThatThemeDraws)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a pixel study: the plain build runs it; a sanitizer only makes it minutes slower";
#endif
    Scene const scenes[] = {
        {"main", false, 0.0f, false, {}},
        {"pane-page-0", true, 0.0f, false, {}},
        {"preset-browser", false, 0.0f, false,
         [](Editor& e) { e.applyModalState(Editor::modalPresetBrowser, true, {}); }},
        // Last: the changed value stays for the scenes after it.
        {"pane-page-1-modified", true, 1.0f, true, {}},
    };
    for (auto const& scene : scenes)
    {
        setPlainValue(kAdvPage, scene.advancedPage);
        if (scene.modified)
            setPlainValue(kDrive, 7.0f);
        for (int const from : {0, 1})
        {
            int const to = 1 - from;
            std::string const name = std::string("editor-theme-") + scene.name + "-" + themeName(from) + "-to-" +
                                     themeName(to);
            SCOPED_TRACE(name);
            auto const switched = frameOf(scene, from, to);
            auto const started = frameOf(scene, to, to);
            gl_test::savePng(name + "-switched", switched);
            gl_test::savePng(name + "-started", started);
            ASSERT_EQ(switched.width, started.width);
            ASSERT_EQ(switched.height, started.height);
            auto const difference = compare(switched, started);
            if (difference.pixels != 0)
                gl_test::savePng(name + "-difference", difference.image);
            std::ostringstream where;
            where << difference.bounds.toString();
            EXPECT_EQ(difference.pixels, 0) << "pixels differ within " << where.str();
        }
    }
}

} // namespace editor_theme_switch_test
