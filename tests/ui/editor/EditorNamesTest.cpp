// The real editor with its advanced pane open, in both themes, with every
// control at its minimum, its default and its maximum, on both advanced
// pages: frames saved under the build folder's test-images to be read as a
// musician would (every control named, no text cut or drawn over). The
// names above the tall sliders stay clear of their value badges at every
// value.

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace editor_names_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

constexpr std::uint32_t kPower = 0;
constexpr std::uint32_t kAdvPage = 42;
constexpr std::uint32_t kFirstStage = 16;
constexpr std::uint32_t kLastStage = 20;

enum class Setting
{
    minimum,
    standard,
    maximum
};

char const* nameOf(Setting s)
{
    return s == Setting::minimum ? "min" : s == Setting::standard ? "default" : "max";
}

class EditorNamesTest : public editor_test::EditorTest
{
protected:
    /** Lets the ticks and frames run until the slides and eases have settled; returns the last frame. */
    gl_test::Pixels settle(ScopedFrameHook const& hook, int milliseconds = 1500)
    {
        settleFrames([&hook] { return hook.frames(); }, milliseconds);
        return hook.pixels();
    }

    /** Every control but the power switch, the page switch and the stage switches at the setting (they keep the panel live). */
    void setAll(Setting s)
    {
        for (std::uint32_t i = 0; i < 48; ++i)
        {
            if (i == kPower || i == kAdvPage || (i >= kFirstStage && i <= kLastStage))
                continue;
            auto& p = parameter(i);
            float value = s == Setting::minimum ? 0.0f : s == Setting::maximum ? 1.0f : p.getDefaultValue();
            // A mode menu's largest offered choice: the ones above it are hidden and not offered.
            auto const& record = parameterDefinitions[i];
            if (s == Setting::maximum && record.controlKind == ControlKind::modeMenu)
            {
                auto const offered = std::count(record.hiddenChoices.begin(), record.hiddenChoices.end(), false);
                value = parameterToNormalised(i, static_cast<float>(offered - 1));
            }
            p.setValueNotifyingHost(value);
        }
    }

    void open(bool dark)
    {
        editor_test::setPreferences([dark](juce::WMKUserPrefs& prefs) {
            prefs.mDarkMode.set(dark ? juce::WMKUserPrefs::DarkMode::On : juce::WMKUserPrefs::DarkMode::Off);
            prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
        });
        processor = makeProcessor();
        prepare();
        openEditor();
    }
};

/** The largest change of any channel between two frames over a rectangle. */
int largestChange(gl_test::Pixels const& a, gl_test::Pixels const& b, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
    return largest;
}

} // namespace

TEST_F(EditorNamesTest, EveryControlNamedAtItsEndsAndDefaultInBothThemesOnBothPages)
{
    for (bool const dark : {false, true})
    {
        SCOPED_TRACE(dark ? "dark" : "light");
        open(dark);
        ScopedFrameHook const hook;
        gl_test::Pixels standard;
        for (Setting const s : {Setting::standard, Setting::minimum, Setting::maximum})
        {
            SCOPED_TRACE(nameOf(s));
            std::string const stem = std::string("editor-names-") + (dark ? "dark-" : "light-") + nameOf(s);
            parameter(kAdvPage).setValueNotifyingHost(0.0f);
            setAll(s);
            auto const first = settle(hook);
            gl_test::savePng(stem + "-page1", first);
            ASSERT_EQ(first.width, 826);
            ASSERT_EQ(first.height, 410);
            if (s == Setting::standard)
                standard = first;
            else
                // "DRIVE" and "OUTPUT" above the tall sliders (0 to 8 of the panel) whatever their badges show.
                for (auto const& label : {juce::Rectangle<int>(0, 0, 63, 8), juce::Rectangle<int>(341, 0, 63, 8)})
                    EXPECT_LE(largestChange(standard, first, label), 24) << label.toString();

            parameter(kAdvPage).setValueNotifyingHost(1.0f);
            gl_test::savePng(stem + "-page2", settle(hook));
        }
        closeEditor();
    }
}

} // namespace editor_names_test
