// A theme change on the rows the editor shows: the main toolbar's buttons
// take the new foreground colour, the banner's stay white, nothing is added
// twice, no state changes, and the window-size tooltips fall back to "Zoom".

#include "tests/ui/presets/toolbars/ToolbarsTestSupport.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace toolbar_theme_test {

namespace
{

using namespace toolbars_test_support;

// Adds nothing to its base, whose destructor puts the shared look-and-feel back into the light
// theme; a test here may therefore end in the dark theme without passing it on to the next.
class ToolbarThemeTest : public ToolbarsTest
{
};

// Buttons are recorded by address, so comparing two snapshots tells whether the same button
// objects still sit under the same ids, not merely equal ones. The pointers are not owned: a
// snapshot is of use only while its toolbar lives.
struct Snapshot
{
    int children = 0;
    std::map<int, juce::WMKTextButton const*> buttons;
    std::map<int, unsigned> states;
};

// Child count and button map are read separately, so a component added to the toolbar but never
// entered in mButtons still shows as a difference.
Snapshot snapshotOf(juce::WMKToolbar const& toolbar)
{
    Snapshot s;
    s.children = toolbar.getNumChildComponents();
    for (auto const& [id, button] : toolbar.mButtons)
    {
        s.buttons[id] = button.get();
        s.states[id] = button->currentState();
    }
    return s;
}

/** The colours of the main toolbar that come from F, as (state 0 content, state 1 content, hover tint). */
void expectMainToolbarIn(juce::WMKToolbar const& main, std::uint32_t f)
{
    auto const& b = main.mButtons;
    for (int id : { 4, 5 })
    {
        EXPECT_EQ(shownIn(*b.at(id), 0).colour, withAlpha(f, 0x59)) << id;
        // State 1 of buttons 4 and 5 is expected at alpha 0xff, whereas 9 and 11 below expect F as
        // it is, with its own alpha of 0xd9.
        EXPECT_EQ(shownIn(*b.at(id), 1).colour, withAlpha(f, 0xff)) << id;
    }
    for (int id : { 6, 8 })
    {
        EXPECT_EQ(shownIn(*b.at(id), 0).colour, f) << id;
        EXPECT_EQ(b.at(id)->scaffold->findColour(4), withAlpha(f, 0x26)) << id;
    }
    EXPECT_EQ(b.at(7)->scaffold->findColour(2), withAlpha(f, 0x26));
    EXPECT_EQ(b.at(7)->scaffold->findColour(4), withAlpha(f, 0x26));
    for (int id : { 9, 11 })
    {
        EXPECT_EQ(shownIn(*b.at(id), 0).colour, withAlpha(f, 0x59)) << id;
        EXPECT_EQ(shownIn(*b.at(id), 1).colour, f) << id;
        EXPECT_EQ(b.at(id)->scaffold->findColour(1), withAlpha(f, 0x00)) << id;
        EXPECT_EQ(b.at(id)->scaffold->findColour(3), withAlpha(f, 0x80)) << id;
        EXPECT_EQ(b.at(id)->scaffold->findColour(4), withAlpha(f, 0x26)) << id;
    }
}

void expectBannerWhite(juce::WMKToolbar const& banner)
{
    for (auto const& [id, button] : banner.mButtons)
    {
        // Only the alpha of these two differs, 0x3f against 0xf2 in state 0; the colour part is
        // ffffff throughout, whichever theme is set.
        bool const windowSize = id == 17 || id == 18;
        EXPECT_EQ(shownIn(*button, 0).colour, windowSize ? 0x3fffffffu : 0xf2ffffffu) << id;
        EXPECT_EQ(shownIn(*button, 1).colour, 0xf2ffffffu) << id;
    }
}

} // namespace

TEST_F(ToolbarThemeTest, AThemeChangeRecoloursTheMainToolbarAndLeavesTheBannerWhite)
{
    juce::WMKMainToolbar main(1);
    juce::WMKBannerToolbar banner;
    // Undo and redo are set unequally, and button 12 is put into state 1 below, before the
    // snapshots are taken; a theme change that reset the states would then differ from them.
    main.setUndoRedoEnabled(true, false);
    banner.updateWindowSizeButtons(100, 100, 2000, 466);
    banner.mButtons.at(12)->setState(1, false);
    // Without a factor in the tooltip beforehand, finding plain "Zoom" after the change would
    // prove nothing.
    ASSERT_EQ(banner.mButtons.at(17)->mTooltipText, "Zoom: 1.2x");
    Snapshot const mainBefore = snapshotOf(main);
    Snapshot const bannerBefore = snapshotOf(banner);

    // Starts with dark because the test begins in the light theme, so each pass is a real change.
    // Both passes are compared with the same snapshots.
    for (int const theme : { kDarkTheme, kLightTheme })
    {
        SCOPED_TRACE(theme == kDarkTheme ? "to dark" : "back to light");
        useTheme(theme);
        // setTheme changes only the shared look-and-feel; this call is what tells a toolbar and
        // its children to take the colours up.
        main.sendLookAndFeelChange();
        banner.sendLookAndFeelChange();

        expectMainToolbarIn(main, foregroundOf(theme));
        expectBannerWhite(banner);
        using Pair = std::pair<juce::WMKToolbar const*, Snapshot const*>;
        for (auto const& [toolbar, before] : { Pair{ &main, &mainBefore }, Pair{ &banner, &bannerBefore } })
        {
            Snapshot const after = snapshotOf(*toolbar);
            EXPECT_EQ(after.children, before->children);
            EXPECT_EQ(after.buttons, before->buttons);
            EXPECT_EQ(after.states, before->states);
        }
        // The tooltips are written afresh; the factors come back with the next window size.
        EXPECT_EQ(banner.mButtons.at(17)->mTooltipText, "Zoom");
        EXPECT_EQ(banner.mButtons.at(18)->mTooltipText, "Zoom");
    }
    // The same arguments as before the theme changes, so the factors must return: 1.2x belongs to
    // button 17 and 0.8x to button 18.
    banner.updateWindowSizeButtons(100, 100, 2000, 466);
    EXPECT_EQ(banner.mButtons.at(18)->mTooltipText, "Zoom: 0.8x");
}

TEST_F(ToolbarThemeTest, ARestyleKeepsWhatTheMainToolbarPutOnItsButtons)
{
    juce::WMKToolbar base(1);
    auto& name = *base.mButtons.at(7);
    // The text comes from outside the toolbar and is set under the light theme. The restyle must
    // replace the colours yet keep this text in both states.
    name.setText("Warm Bus", juce::WMKToolbar::centredStyle(0, foregroundOf(kLightTheme), 14.0f), false);
    useTheme(kDarkTheme);
    base.sendLookAndFeelChange();
    EXPECT_EQ(shownIn(name, 0).text, "Warm Bus");
    EXPECT_EQ(shownIn(name, 1).text, "Warm Bus");
    EXPECT_EQ(name.scaffold->findColour(2), withAlpha(foregroundOf(kDarkTheme), 0x26));
}

} // namespace toolbar_theme_test
