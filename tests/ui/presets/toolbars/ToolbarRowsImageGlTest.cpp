// The three rows of command buttons (main toolbar, banner toolbar, task
// strip) rendered as the editor renders them (UI tick, frame, compositing)
// over an opaque mid-grey, in both themes: undo possible and redo not, B
// active, a long modified name, the window-size buttons after a size that
// can grow and shrink, and the advanced-controls button on. Saved under the
// build folder and probed where each button must show ink, where the gap
// between the groups must stay empty, and where the name, the B outline,
// the undo glyph and the on circle must have their colours.

#include "tests/support/RunMessageLoop.h"
#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/render/PaintHarness.h"
#include "tests/ui/toolkit/render/PixelProbes.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace toolbar_rows_image_gl_test {

namespace
{

using gl_test::argbAt;
using gl_test::channelOf;
using gl_test::colourNear;

constexpr int kWidth = 466;
constexpr int kHeight = 410;
constexpr std::uint32_t kBackground = 0xff808080;
/** Beyond the probes' ±3: a pixel this far from the background in some channel carries ink. */
constexpr int kInkLevels = 8;

juce::Rectangle<int> const kMainArea(0, 358, 404, 30);
juce::Rectangle<int> const kBannerArea(0, 388, 404, 22);
juce::Rectangle<int> const kStripArea(404, 0, 62, 410);

std::string const kLongName = "Saturated Analogue Tape Bus With A Very Long Name";

/** The largest distance of a pixel's channel from the background's. */
int distance(std::uint32_t pixel)
{
    int d = 0;
    for (int shift : { 16, 8, 0 })
        d = std::max(d, std::abs(channelOf(pixel, shift) - channelOf(kBackground, shift)));
    return d;
}

/** Pixels of the area that carry ink. */
int inkIn(gl_test::Pixels const& pixels, juce::Rectangle<int> area)
{
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += distance(argbAt(pixels, x, y)) > kInkLevels ? 1 : 0;
    return ink;
}

/** The largest distance from the background in the area. */
int strongestIn(gl_test::Pixels const& pixels, juce::Rectangle<int> area)
{
    int strongest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            strongest = std::max(strongest, distance(argbAt(pixels, x, y)));
    return strongest;
}

/** The ink-weighted mean column of the area's rows [top, bottom). */
double inkCentreX(gl_test::Pixels const& pixels, juce::Rectangle<int> area, int top, int bottom)
{
    double sum = 0.0, weighted = 0.0;
    for (int y = top; y < bottom; ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            double const d = distance(argbAt(pixels, x, y));
            sum += d;
            weighted += d * (x + 0.5);
        }
    return sum > 0.0 ? weighted / sum : 0.0;
}

/** How far the ink's centre in the top third of its rows lies right of the centre in the bottom third. */
double leanIn(gl_test::Pixels const& pixels, juce::Rectangle<int> area)
{
    int top = area.getBottom(), bottom = area.getY();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (inkIn(pixels, { area.getX(), y, area.getWidth(), 1 }) > 0)
        {
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    if (bottom <= top)
        return 0.0;
    int const third = std::max((bottom - top) / 3, 1);
    return inkCentreX(pixels, area, top, top + third) - inkCentreX(pixels, area, bottom - third, bottom);
}

/** A background widget and the three rows over it, in the harness's editor of the closed editor's size. */
class ToolbarRowsImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.valid()) << "no EGL surfaceless context";
        background = std::make_shared<paint_harness::FillWidget>(kBackground);
        rig.editor.addAndMakeVisible(*background);
        background->setBounds(0, 0, kWidth, kHeight);
        main = std::make_shared<juce::WMKMainToolbar>(1);
        banner = std::make_shared<juce::WMKBannerToolbar>();
        strip = std::make_shared<juce::WMKTaskButtons>();
        rig.editor.addAndMakeVisible(*main);
        rig.editor.addAndMakeVisible(*banner);
        rig.editor.addAndMakeVisible(*strip);
        main->setBounds(kMainArea);
        banner->setBounds(kBannerArea);
        strip->setBounds(kStripArea);

        main->setUndoRedoEnabled(true, false);
        // The flag first, as the editor hands it in: the name is italic at once.
        main->setModified(true);
        main->setPresetName(kLongName, false);
        banner->updateWindowSizeButtons(100, 100, 2000, 466);
        strip->mButtons.at(0)->setState(1, false);
    }

    void TearDown() override
    {
        shared->lookAndFeel.setTheme(2);
        rig.editor.removeAllChildren();
    }

    void applyTheme(int theme)
    {
        shared->lookAndFeel.setTheme(theme);
        rig.editor.sendLookAndFeelChange();
    }

    /** Frames until every texture exists and the eased colours have settled. */
    gl_test::Pixels settle()
    {
        for (int i = 0; i < 3; ++i)
            rig.frame();
        return rig.read();
    }

    juce::Rectangle<int> inWindow(juce::Component const& c) const
    {
        return rig.editor.getLocalArea(&c, c.getLocalBounds());
    }

    bool const fontsInstalled = (installed_fonts::installFonts(), true);
    bool const atoms = keepWindowManagerAtoms();
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const shared = juce::WMKLookAndFeelWrapper::getShared();
    paint_harness::Rig rig{ kWidth, kHeight };
    std::shared_ptr<paint_harness::FillWidget> background;
    std::shared_ptr<juce::WMKMainToolbar> main;
    std::shared_ptr<juce::WMKBannerToolbar> banner;
    std::shared_ptr<juce::WMKTaskButtons> strip;
};

} // namespace

TEST_F(ToolbarRowsImageTest, TheRowsShowTheirGlyphsNameAndStatesInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        bool const dark = theme == 1;
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(theme);
        auto const pixels = settle();
        gl_test::savePng(dark ? "presets-toolbars-dark" : "presets-toolbars-light", pixels);

        for (auto const* buttons : { &main->mButtons, &banner->mButtons, &strip->mButtons })
            for (auto const& [id, button] : *buttons)
                EXPECT_GT(inkIn(pixels, inWindow(*button)), 3) << "no ink in button " << id;
        EXPECT_EQ(inkIn(pixels, { 340, 358, 4, 30 }), 0) << "the gap between 8 and 9";
        EXPECT_EQ(strongestIn(pixels, { 340, 358, 4, 30 }), 0);

        // The name: inside its box, and cut with the "…" at the box's end.
        EXPECT_GT(inkIn(pixels, { 95, 363, 210, 20 }), 100);
        EXPECT_GT(inkIn(pixels, { 293, 363, 12, 20 }), 0) << "the last 12 px of the name";
        EXPECT_EQ(inkIn(pixels, { 85, 358, 9, 30 }) + inkIn(pixels, { 306, 358, 9, 30 }), 0) << "left and right of its box";
        EXPECT_EQ(inkIn(pixels, { 85, 358, 230, 5 }) + inkIn(pixels, { 85, 383, 230, 5 }), 0) << "one line, inside its box";

        // B active: its outline F/80 in its leftmost column at mid-height.
        auto const b = inWindow(*main->mButtons.at(11));
        EXPECT_EQ(b.getX(), 379);
        EXPECT_TRUE(colourNear(pixels, { b.getX(), b.getCentreY() }, dark ? 0xffc0c0c0 : 0xff404040)) << "B's outline";
        auto const a = inWindow(*main->mButtons.at(9));
        EXPECT_TRUE(colourNear(pixels, { a.getX(), a.getCentreY() }, kBackground)) << "A has no outline";

        // Undo in F/FF, redo in F/59.
        int const undo = strongestIn(pixels, inWindow(*main->mButtons.at(4)));
        int const redo = strongestIn(pixels, inWindow(*main->mButtons.at(5)));
        EXPECT_GE(undo - redo, 20) << "undo " << undo << ", redo " << redo;

        // The advanced-controls button on: black at alpha 0x66 inside its circle, away from the glyph.
        auto const pane = inWindow(*strip->mButtons.at(0));
        EXPECT_TRUE(colourNear(pixels, { pane.getX() + 5, pane.getCentreY() }, 0xff4d4d4d)) << "the on circle";
        EXPECT_TRUE(colourNear(pixels, { pane.getX() - 2, pane.getCentreY() }, kBackground)) << "outside the circle";
    }
}

TEST_F(ToolbarRowsImageTest, TheModifiedNameLeansAndTheRegularOneStandsUpright)
{
    juce::Rectangle<int> const nameBox(95, 363, 210, 20);
    // A new name shows at once in the face of the flag, still modified here.
    main->setPresetName("I", false);
    for (int theme : { 2, 1 })
    {
        SCOPED_TRACE(theme == 1 ? "dark" : "light");
        applyTheme(theme);
        if (!main->shownPresetModified())
        {
            main->setModified(true);
            ASSERT_TRUE(runMessageLoopUntil([&] { return main->shownPresetModified(); }, 1500.0));
        }
        double const italic = leanIn(settle(), nameBox);
        main->setModified(false);
        double const regular = leanIn(settle(), nameBox);

        EXPECT_GT(italic, 1.0) << "the modified name leans";
        EXPECT_LT(std::abs(regular), 0.5) << "the regular name stands upright";
    }
}

} // namespace toolbar_rows_image_gl_test
