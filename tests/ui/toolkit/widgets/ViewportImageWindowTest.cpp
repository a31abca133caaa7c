// A viewport over a 200-row list, vertical bar only, rendered the way the
// editor renders (painters through the 2-D layer, composited by the test
// editor) over an opaque 0xff202020 background in the light theme, and read
// back. Saved under the build folder (test-images) at the top of the list,
// scrolled to its middle, and with the bar hovered. Probes: the thumb's
// colour at its centre 4 px into the bar, hovered and not, and the bar's
// track line in column 0, against the painter's palette colours.

#include "tests/ui/toolkit/render/PaintHarness.h"
#include "ui/toolkit/widgets/WMKViewport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewport_image_window_test {

namespace
{

constexpr int kWidth = 300;
constexpr int kHeight = 340;
constexpr int kRows = 200;
constexpr int kRowHeight = 20;
constexpr SkColor kBackground = 0xff202020;

/** The list: plain component holding one painted row per entry, every tenth row lighter. */
struct RowList : juce::Component
{
    explicit RowList(int width)
    {
        setSize(width, kRows * kRowHeight);
        for (int i = 0; i < kRows; ++i)
        {
            SkColor const colour = i % 10 == 0 ? 0xff5a4a8a : (i % 2 == 0 ? 0xff34344c : 0xff2a2a3e);
            auto row = std::make_unique<paint_harness::FillWidget>(colour);
            row->setBounds(0, i * kRowHeight, width, kRowHeight - 1);
            addAndMakeVisible(*row);
            rows.push_back(std::move(row));
        }
    }

    std::vector<std::unique_ptr<paint_harness::FillWidget>> rows;
};

class ViewportImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.valid()) << "no EGL surfaceless context";
        background.setBounds(0, 0, kWidth, kHeight);
        rig.editor.addAndMakeVisible(background);
        viewport.showHorizontalBar = false;
        viewport.setBounds(30, 20, 240, 300);
        rig.editor.addAndMakeVisible(viewport);
        viewport.setViewedComponent(list);
    }

    void TearDown() override
    {
        rig.editor.removeChildComponent(&viewport);
        rig.editor.removeChildComponent(&background);
    }

    /** Two frames (the second sees settled textures), read back. */
    gl_test::Pixels render()
    {
        rig.frame();
        rig.frame();
        return rig.read();
    }

    /** Checks a pixel against an opaque colour, 3 levels per channel. */
    static void expectColour(gl_test::Pixels const& pixels, juce::Point<int> at, std::uint32_t argb,
                             std::string const& what)
    {
        auto const* p = pixels.at(at.x, at.y);
        EXPECT_NEAR(p[0], (argb >> 16) & 0xff, 3) << what << " red at " << at.toString();
        EXPECT_NEAR(p[1], (argb >> 8) & 0xff, 3) << what << " green at " << at.toString();
        EXPECT_NEAR(p[2], argb & 0xff, 3) << what << " blue at " << at.toString();
        EXPECT_EQ(p[3], 255) << what << " alpha at " << at.toString();
    }

    /** The bar's point at x across it and y along it, in the editor's (and the framebuffer's) pixels. */
    juce::Point<int> onBar(int x, int y)
    {
        return rig.editor.getLocalPoint(viewport.verticalBar.get(), juce::Point<int>(x, y));
    }

    void probeBar(gl_test::Pixels const& pixels, bool hovered, std::string const& what)
    {
        auto const& bar = *viewport.verticalBar;
        int const centre = bar.thumbStart + bar.thumbSize / 2;
        expectColour(pixels, onBar(4, centre), hovered ? 0xff8f8f8f : 0xff737373, what + ": thumb");
        // The track line, 0x26000000 over the background, down the whole bar.
        for (int y : { 0, centre, bar.getHeight() - 1 })
            expectColour(pixels, onBar(0, y), 0xff1b1b1b, what + ": column 0");
        // Between the line and the thumb: the background.
        expectColour(pixels, onBar(1, centre), kBackground, what + ": beside the thumb");
    }

    paint_harness::Rig rig{ kWidth, kHeight };
    paint_harness::FillWidget background{ kBackground };
    juce::WMKViewport viewport;
    std::shared_ptr<RowList> list = std::make_shared<RowList>(232);
};

} // namespace

TEST_F(ViewportImageTest, AListOf200RowsWithItsVerticalBarHoveredAndNot)
{
    ASSERT_TRUE(viewport.verticalBar->isVisible());
    ASSERT_FALSE(viewport.horizontalBar->isVisible());

    auto const top = render();
    gl_test::savePng("scrolling-viewport-200-rows-top", top);
    probeBar(top, false, "top");
    // Row 0 (lighter) at the top of the holder, row 1 below it, the gap between them the background.
    expectColour(top, rig.editor.getLocalPoint(&viewport, juce::Point<int>(100, 10)), 0xff5a4a8a, "row 0");
    expectColour(top, rig.editor.getLocalPoint(&viewport, juce::Point<int>(100, 30)), 0xff2a2a3e, "row 1");
    expectColour(top, rig.editor.getLocalPoint(&viewport, juce::Point<int>(100, 19)), kBackground, "row gap");

    // Scrolled so that row 100 starts at the top.
    list->setTopLeftPosition(viewport.contentPositionFor({ 0, 100 * kRowHeight }));
    ASSERT_EQ(viewport.lastVisibleArea.getY(), 2000);
    auto const middle = render();
    gl_test::savePng("scrolling-viewport-200-rows-middle", middle);
    probeBar(middle, false, "middle");
    expectColour(middle, rig.editor.getLocalPoint(&viewport, juce::Point<int>(100, 10)), 0xff5a4a8a, "row 100");
    // Nothing of the list outside the viewport: above it the background.
    expectColour(middle, rig.editor.getLocalPoint(&viewport, juce::Point<int>(100, -5)), kBackground, "above");

    viewport.verticalBar->painter->hovered = true;
    viewport.verticalBar->scaffold->dirty.exchange(true);
    auto const hovered = render();
    gl_test::savePng("scrolling-viewport-200-rows-hovered", hovered);
    probeBar(hovered, true, "hovered");
}

} // namespace viewport_image_window_test
