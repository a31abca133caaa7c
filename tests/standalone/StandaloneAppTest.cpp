// The Standalone app opens as stored, draws every control of its page and
// follows the keyboard focus.

#include "tests/standalone/StandaloneSupport.h"

namespace standalone_app_test {

using namespace standalone_support;
using standalone_support::StandaloneAppTest;

// Opens with the pane as stored (closed, or open by preference) and draws
// every control of the page shown.
TEST_P(StandaloneAppTest, OpensAsStoredAndDrawsEveryControlOfTheOpenPage)
{
    bool const open = GetParam();
    RunningApp const app;
    auto const editor = waitForEditor();
    ASSERT_TRUE(editor.has_value()) << "no editor window of 410 pixels' height";
    EXPECT_EQ(editor->width, open ? 826 : 466);

    auto const shot = waitForEveryControl(*editor);
    save(shot, open ? "standalone-pane-open" : "standalone-pane-closed");
    for (uint32_t i = 0; i < 48; ++i)
        if (shownOnOpenPage(parameterDefinitions[i], editor->width))
        {
            EXPECT_GE(inkIn(shot, rectangleOf(parameterDefinitions[i].bounds)), kInk)
                << "no ink in the rectangle of " << parameterDefinitions[i].name;
        }
}

INSTANTIATE_TEST_SUITE_P(Pane, StandaloneAppTest, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "StoredOpen" : "StoredClosed"; });

using StandaloneAppKeysTest = StandaloneAppTest;

// After a click on "Drive"'s handle, Tab moves the focus ring to "Tube
// Amount", the next control in the product's focus order.
TEST_P(StandaloneAppKeysTest, TabAfterAClickOnDriveRingsTubeAmount)
{
    RunningApp const app;
    auto const editor = waitForEditor();
    ASSERT_TRUE(editor.has_value()) << "no editor window of 410 pixels' height";
    waitForEveryControl(*editor);

    // The body of "Drive"'s handle.
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(editor->x + 12) + " " + std::to_string(editor->y + 121)
                  + " click 1"),
              0);
    pause(500);
    auto const clicked = screenshot(display, *editor);
    ASSERT_EQ(run("xdotool key Tab"), 0);
    pause(500);
    auto const tabbed = screenshot(display, *editor);
    save(tabbed, "standalone-tab-after-drive");
    auto const tubeAmount = rectangleOf(parameterDefinitions[2].bounds).expanded(8);
    EXPECT_GE(newPixelsOfColour(clicked, tabbed, tubeAmount, lightColourOf(2)), kInk)
        << "no focus ring round " << parameterDefinitions[2].name;
}

INSTANTIATE_TEST_SUITE_P(Pane, StandaloneAppKeysTest, ::testing::Values(false),
                         [](auto const&) { return "StoredClosed"; });

} // namespace standalone_app_test
