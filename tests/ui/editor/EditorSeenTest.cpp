// The real editor over a fresh processor (every parameter at its default) as
// it shows on screen: frames read back through the end-of-frame hook, saved
// under the build folder's test-images to be looked at, and probed where the
// controls' colours must show (within 4 per channel).

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/controls/WMKControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace editor_seen_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::pixelNear;
using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

constexpr std::uint32_t kLightControlColour = 0xffc32266;
constexpr std::uint32_t kDarkControlColour = 0xffac396a;
constexpr int kDrive = 1;
constexpr int kTubeAmount = 2;

bool systemIsDark() { return true; }

class EditorSeenTest : public frame_capture::FrameTest
{
protected:
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        juce::WMKAudioProcessorEditor::systemDarkModeSource.store(nullptr);
        frame_capture::FrameTest::TearDown();
    }

    /** A real mouse event through the window's peer at a point of the editor. */
    void mouse(juce::Point<float> at, int mods)
    {
        mouseTime += 700;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(mods),
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime);
    }

    std::int64_t mouseTime = juce::Time::currentTimeMillis();
};

/** Where a control's ring is drawn: its outline rectangle in editor units (without the ring's offset). */
juce::Rectangle<float> ringOutline(juce::WMKAudioProcessorEditor& editor, juce::WMKControl& control)
{
    auto const ring = *control.getFocusRing();
    auto const& m = ring.transform;
    juce::AffineTransform const transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    auto const local = juce::Rectangle<float>(ring.x, ring.y, ring.width, ring.height).transformedBy(transform);
    return editor.getLocalArea(&control, local);
}

/**
    Pixels within 8 of the outline but outside it that the second frame shows
    in `colour` (an opaque ink drawn at some coverage over what the first frame
    shows there), where the first frame showed something else.
*/
int inkAround(gl_test::Pixels const& before, gl_test::Pixels const& after, juce::Rectangle<float> outline,
              std::uint32_t colour)
{
    int count = 0;
    auto const band = outline.expanded(8.0f).getSmallestIntegerContainer();
    auto const inner = outline.getSmallestIntegerContainer();
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = band.getX(); x < band.getRight(); ++x)
        {
            if (inner.contains(x, y) || x < 0 || y < 0 || x >= after.width || y >= after.height)
                continue;
            auto const* was = before.at(x, y);
            auto const* now = after.at(x, y);
            int change = 0;
            for (int c = 0; c < 3; ++c)
                change = std::max(change, std::abs(now[c] - was[c]));
            if (change < 24)
                continue;
            // now = k x ink + (1 - k) x was, with the same k in every channel.
            int const ink[3] = {static_cast<int>((colour >> 16) & 0xff), static_cast<int>((colour >> 8) & 0xff),
                                static_cast<int>(colour & 0xff)};
            int widest = 0;
            for (int c = 1; c < 3; ++c)
                if (std::abs(ink[c] - was[c]) > std::abs(ink[widest] - was[widest]))
                    widest = c;
            float const k = static_cast<float>(now[widest] - was[widest]) /
                            static_cast<float>(ink[widest] - was[widest]);
            bool matches = k > 0.2f && k < 1.05f;
            for (int c = 0; c < 3 && matches; ++c)
                matches = std::abs(static_cast<float>(was[c]) + k * static_cast<float>(ink[c] - was[c]) -
                                   static_cast<float>(now[c])) <= 12.0f;
            count += matches ? 1 : 0;
        }
    return count;
}

} // namespace

TEST_F(EditorSeenTest, TheControlsShowTheirColourAtEachWindowSizeAndPaneState)
{
    struct Probe
    {
        int x;
        int y;
        std::uint32_t colour;
    };
    struct Case
    {
        char const* image;
        int uiScale;
        bool paneOpen;
        int width;
        int height;
        std::vector<Probe> probes;
    };
    Case const cases[] = {
        // Drive's handle body and Tube On/Off's lit box.
        {"editor-seen-light-scale-1", 100, false, 466, 410, {{12, 121, kLightControlColour}, {298, 320, kLightControlColour}}},
        {"editor-seen-light-scale-2", 200, false, 932, 820, {{24, 242, kLightControlColour}, {596, 640, kLightControlColour}}},
        // The small handles of Filter Tilt and Calibration Trim.
        {"editor-seen-light-pane-open", 100, true, 826, 410, {{639, 48, kDarkControlColour}, {593, 338, kLightControlColour}}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.image);
        editor_test::clearPreferences();
        editor_test::setPreferences([&c](juce::WMKUserPrefs& prefs) {
            prefs.mUIScale.set(c.uiScale);
            prefs.mAlwaysOpenAdvPane.set(c.paneOpen ? juce::WMKUserPrefs::AlwaysOpenAdvPane::Open
                                                    : juce::WMKUserPrefs::AlwaysOpenAdvPane::Closed);
        });
        processor = makeProcessor();
        prepare();
        ScopedFrameHook const hook;
        openEditor();
        auto const frame = settle(hook);
        gl_test::savePng(c.image, frame);
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        for (auto const& probe : c.probes)
            EXPECT_TRUE(pixelNear(frame, probe.x, probe.y, probe.colour));
        closeEditor();
    }
}

TEST_F(EditorSeenTest, UnderAutoADarkSystemGivesDriveItsDarkColour)
{
    editor_test::setPreferences(
        [](juce::WMKUserPrefs& prefs) { prefs.mDarkMode.set(juce::WMKUserPrefs::DarkMode::Auto); });
    ScopedFrameHook const hook;
    openEditor();
    settle(hook);
    juce::WMKAudioProcessorEditor::systemDarkModeSource.store(&systemIsDark);
    editor->darkModeSettingChanged();
    auto const frame = settle(hook);
    gl_test::savePng("editor-seen-dark-system", frame);
    EXPECT_TRUE(pixelNear(frame, 12, 121, kDarkControlColour));
}

TEST_F(EditorSeenTest, AfterAClickOnDriveAndTabTheRingShowsRoundTubeAmountOnly)
{
    ScopedFrameHook const hook;
    openEditor();
    auto const before = settle(hook);
    auto& drive = *Access::controls(*editor)[kDrive];
    auto& tubeAmount = *Access::controls(*editor)[kTubeAmount];

    // The window system answers a request for the window's focus a little
    // later by focusing the editor itself, which may land after the Tab: the
    // click and the Tab are tried again until the focus stays. The clicks are
    // on the handle, so that they change no value.
    auto const onDrive = ringOutline(*editor, drive).getCentre();
    gl_test::Pixels after;
    for (int attempt = 0; attempt < 4 && !tubeAmount.hasKeyboardFocus(false); ++attempt)
    {
        mouse(onDrive, 0);
        mouse(onDrive, juce::ModifierKeys::leftButtonModifier);
        mouse(onDrive, 0);
        // The pointer leaves, so that nothing of Drive's hover remains.
        mouse({static_cast<float>(editor->getWidth() - 2), static_cast<float>(editor->getHeight() - 2)}, 0);
        settle(hook, 300);
        if (!drive.hasKeyboardFocus(false))
            continue;
        editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
        after = settle(hook, 1000);
    }
    ASSERT_TRUE(tubeAmount.hasKeyboardFocus(false));
    gl_test::savePng("editor-seen-ring-after-click-and-tab", after);

    auto const ringColour = [](juce::WMKControl& control) {
        auto const colour = control.getFocusRing()->colour;
        auto const channel = [&](int i) { return static_cast<std::uint32_t>(std::lround(colour[static_cast<size_t>(i)] * 255.0f)); };
        return (channel(0) << 16) | (channel(1) << 8) | channel(2);
    };
    EXPECT_GT(inkAround(before, after, ringOutline(*editor, tubeAmount), ringColour(tubeAmount)), 20)
        << "no ring round Tube Amount";
    EXPECT_EQ(inkAround(before, after, ringOutline(*editor, drive), ringColour(drive)), 0) << "a ring round Drive";
}

} // namespace editor_seen_test
