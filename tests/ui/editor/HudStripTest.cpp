// The heads-up strip as the editor's builder makes it, from a configuration
// with buttons (the product's own has none): its place and every button's
// tooltip flag from the Tooltips preference.

#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/editor/HudStrip.h"

namespace hud_strip_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

/** "VU Mode" and "HQ Mode" as buttons of a strip at (100, 20). */
juce::WMKHUDControl::Description twoButtons()
{
    juce::WMKHUDControl::Description d;
    d.bounds = {100.0f, 20.0f, 120.0f, 30.0f};
    d.entries.push_back({false, 21, {105.0f, 25.0f, 50.0f, 20.0f}, {{0.0f, "A"}, {1.0f, "B"}, {2.0f, "C"}}});
    d.entries.push_back({true, 43, {160.0f, 25.0f, 50.0f, 20.0f}, {{0.0f, nullptr}, {1.0f, "HQ"}}});
    return d;
}
} // namespace

TEST(HudStrip, EveryButtonsTooltipFlagFollowsTheTooltipsPreference)
{
    for (bool tooltips : {false, true})
    {
        auto const strip = juce::makeHudStrip(twoButtons(), 0, tooltips);
        EXPECT_EQ(strip->getBounds(), juce::Rectangle<int>(100, 20, 120, 30));
        ASSERT_EQ(strip->getButtons().size(), 2u);
        for (auto const& button : strip->getButtons())
            EXPECT_EQ(button->mTooltipsEnabled, tooltips) << "button " << button->buttonId() << ", preference " << tooltips;
    }
}

} // namespace hud_strip_test
