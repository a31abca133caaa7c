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
#include "ui/controls/WMKDrawingLookup.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace editor_names_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

constexpr std::uint32_t kPower = 0;
constexpr std::uint32_t kDrive = 1;
constexpr std::uint32_t kOutput = 11;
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

/** Where the artwork writes a control's own name, in editor coordinates (empty when it writes none). */
juce::Rectangle<int> nameArea(std::uint32_t index)
{
    auto const shared = juce::WMDrawingJSON::getShared();
    auto const document = shared->snapshot();
    auto const& items = juce::drawingMember(
        juce::drawingMember(juce::drawingMember(*document, "param-labels"), std::to_string(index)), "en");
    juce::Rectangle<float> area;
    auto const& bounds = parameterDefinitions[index].bounds;
    for (auto const& item : items)
        for (auto const& point : item.at("sk_pts"))
            area = area.getUnion(juce::Rectangle<float>(bounds.x + point[0].get<float>(),
                                                        bounds.y + point[1].get<float>(), 0.01f, 0.01f));
    return area.getSmallestIntegerContainer();
}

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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a pixel study: the plain build runs it; a sanitizer only makes it minutes slower";
#endif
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
                // "DRIVE" and "OUTPUT" above the tall sliders whatever their badges show.
                for (std::uint32_t const index : {kDrive, kOutput})
                {
                    auto const label = nameArea(index);
                    ASSERT_FALSE(label.isEmpty()) << index;
                    EXPECT_LE(largestChange(standard, first, label), 24) << index << " at " << label.toString();
                }

            parameter(kAdvPage).setValueNotifyingHost(1.0f);
            gl_test::savePng(stem + "-page2", settle(hook));
        }
        closeEditor();
    }
}

} // namespace editor_names_test
