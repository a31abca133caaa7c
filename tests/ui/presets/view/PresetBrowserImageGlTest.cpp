// The preset browser rendered the way the editor renders it (UI tick, render
// thread frame, compositing) over the harness's clear colour, in both themes:
// an open user section of three presets (the second current, the first the
// default) above a closed factory section. Saved under the build folder and
// probed where the fill, the title bar, the current row, the default mark and
// a section band must show.

#include "tests/ui/presets/view/ViewTestSupport.h"
#include "tests/ui/toolkit/core/RingEditorTest.h"
#include "tests/ui/toolkit/render/PixelProbes.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace preset_browser_image_gl_test {

namespace
{

using gl_test::argbAt;
using gl_test::colourNear;
using gl_test::near;

using namespace view_test_support;

constexpr int kWidth = 404;
constexpr int kHeight = 358;
/** The harness clears to 0.2 grey. */
constexpr std::uint32_t kClear = 0xff333333;

std::string const kUser = presetFile(
    { section("My Sounds", { preset("Warm Tape", "u1", "gentle glue"), preset("Bright Bus", "u2"),
                             preset("Drum Crush", "u3", "parallel") }) },
    "u1");
std::string const kFactory = presetFile({ section("Factory", { preset("Clean", "f1"), preset("Saturate", "f2") }) }, "f1");

/** colour (with its own alpha, or the one given) over an opaque background. */
std::uint32_t over(std::uint32_t colour, std::uint32_t background, int alpha = -1)
{
    double const a = (alpha < 0 ? gl_test::channelOf(colour, 24) : alpha) / 255.0;
    std::uint32_t out = 0xff000000u;
    for (int shift : { 16, 8, 0 })
        out |= static_cast<std::uint32_t>(std::lround(gl_test::channelOf(colour, shift) * a + gl_test::channelOf(background, shift) * (1.0 - a)))
               << shift;
    return out;
}

/** Each channel scaled by k toward black (light theme) or toward white (dark theme), truncated. */
std::uint32_t shade(std::uint32_t colour, float k, bool dark)
{
    std::uint32_t out = 0xff000000u;
    for (int shift : { 16, 8, 0 })
    {
        float const c = static_cast<float>(gl_test::channelOf(colour, shift));
        float const v = dark ? 255.0f - (255.0f - c) * k : c * k;
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

/** Pixels of the area more than 40 levels from base in some channel. */
int inkIn(gl_test::Pixels const& pixels, juce::Rectangle<int> area, std::uint32_t base)
{
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += near(argbAt(pixels, x, y), base, 40) ? 0 : 1;
    return ink;
}

class PresetBrowserImageTest : public focus_ring_harness::RingEditorTest<kWidth, kHeight>
{
protected:
    void SetUp() override
    {
        RingEditorTest::SetUp();
        files.writeUser(kUser);
        files.writeFactory(kFactory);
        files.start();
        view = std::make_shared<juce::WMKPresetView>(files.store);
        view->setBounds(0, 0, kWidth, kHeight);
        editor.addChildComponent(*view);
        view->setVisible(true);
        ASSERT_TRUE(files.store->selectPresetByUuid("u2"));
        ASSERT_TRUE(drainMessages());
        editor.ringLayer.toFront(false);
    }

    void TearDown() override
    {
        editor.removeChildComponent(view.get());
        shared->lookAndFeel.setTheme(2);
        RingEditorTest::TearDown();
    }

    /** Themes the look-and-feel as the editor does, and lets the browser rebuild. */
    void applyTheme(int theme)
    {
        shared->lookAndFeel.setTheme(theme);
        editor.sendLookAndFeelChange();
    }

    /** Two frames, so that every texture exists and shows the latest data. */
    gl_test::Pixels settle()
    {
        frame();
        return frame();
    }

    juce::Rectangle<int> inWindow(juce::Component& c) const { return editor.getLocalArea(&c, c.getLocalBounds()); }

    /** Before any text is shaped. */
    bool const fontsInstalled = (installed_fonts::installFonts(), true);
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const shared = juce::WMKLookAndFeelWrapper::getShared();
    PresetStoreFixture files;
    std::shared_ptr<juce::WMKPresetView> view;
};

} // namespace

TEST_F(PresetBrowserImageTest, TheBrowserShowsItsSectionsAndMarksInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        bool const dark = theme == 1;
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(theme);
        auto const pixels = settle();
        gl_test::savePng(dark ? "presets-browser-dark" : "presets-browser-light", pixels);

        auto& palette = *view->scaffold;
        std::uint32_t const viewFill = over(palette.findColour(0x3000008), kClear, 0xf2);
        EXPECT_TRUE(colourNear(pixels, { 200, 340 }, viewFill)) << "view fill";

        // Title bar: opaque band, and the title's ink inside (150, 3, 104, 18) only.
        std::uint32_t const band = palette.findColour(0x3000009) | 0xff000000u;
        EXPECT_TRUE(colourNear(pixels, { 200, 3 }, band)) << "title bar";
        juce::Rectangle<int> const titleBox(150, 3, 104, 18);
        EXPECT_GT(inkIn(pixels, titleBox, band), 30);
        EXPECT_EQ(inkIn(pixels, { 50, 0, 100, 24 }, band) + inkIn(pixels, { 254, 0, 120, 24 }, band), 0);

        auto const& list = *view->mList;
        ASSERT_EQ(list.mHeaders.size(), 2u);
        auto& user = *list.mHeaders[0];
        ASSERT_EQ(user.mRows.size(), 3u);
        EXPECT_EQ(list.mHeaders[1]->getHeight(), 21) << "the factory section is closed";

        // The current (second) row: its fill over the view's, and the opaque bar at its left edge.
        std::uint32_t const accent = palette.findColour(0x3000007);
        auto const current = inWindow(*user.mRows[1]);
        EXPECT_TRUE(colourNear(pixels, { 380, current.getCentreY() }, over(accent, viewFill))) << "current row";
        std::uint32_t bar = 0xff000000u;
        for (int shift : { 16, 8, 0 })
            bar |= static_cast<std::uint32_t>(static_cast<float>(gl_test::channelOf(accent, shift)) * 0.8333333f) << shift;
        EXPECT_TRUE(colourNear(pixels, { 2, current.getCentreY() }, bar)) << "current bar";

        // The default mark on the first row, none in the same place on the third.
        auto const first = inWindow(*user.mRows[0]);
        auto const third = inWindow(*user.mRows[2]);
        EXPECT_GT(inkIn(pixels, { 4, first.getY(), 24, first.getHeight() }, viewFill), 10) << "default mark";
        EXPECT_EQ(inkIn(pixels, { 4, third.getY(), 24, third.getHeight() }, viewFill), 0);

        // The user section's band: its gradient 14 px below the top, its line 20 px below it.
        auto const header = inWindow(user);
        std::uint32_t const base = palette.findColour(0x3000008);
        std::uint32_t const top = shade(base, 0.9090909f, dark);
        std::uint32_t const bottom = shade(base, 0.86956525f, dark);
        std::uint32_t gradient = 0xff000000u;
        for (int shift : { 16, 8, 0 })
        {
            double const t = 14.5 / 20.0;
            gradient |= static_cast<std::uint32_t>(
                            std::lround(gl_test::channelOf(top, shift) + (gl_test::channelOf(bottom, shift) - gl_test::channelOf(top, shift)) * t))
                        << shift;
        }
        EXPECT_TRUE(colourNear(pixels, { 200, header.getY() + 14 }, gradient, 2)) << "band";
        EXPECT_TRUE(colourNear(pixels, { 200, header.getY() + 20 }, shade(base, 0.8f, dark), 2)) << "line";
    }
}

} // namespace preset_browser_image_gl_test
