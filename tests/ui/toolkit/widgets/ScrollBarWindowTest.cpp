// The scroll bar: its track and thumb geometry from size and ranges (and what
// the painter is handed), range constraining and the rangeMoved signal,
// visibility, the painter's pixels, and the mouse through a real window:
// track clicks by pages without repeat, thumb drags, wheel steps and hover.

#include "platform/canvas/SkCanvas.h"
#include "tests/platform/canvas/CanvasTestSupport.h"
#include "tests/ui/toolkit/widgets/ScrollingWindow.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKScrollBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scroll_bar_window_test {

namespace
{

using juce::WMKScrollBar;
using Geometry = juce::WMKScrollBar::Geometry;

/** Every rangeMoved emission of a bar: the start emitted and the bar's visibleStart at that moment. */
struct MoveLog : WMKSignals::Trackable
{
    explicit MoveLog(WMKScrollBar& bar)
    {
        bar.rangeMoved.connect(
            [this, &bar](WMKScrollBar* from, double start) {
                EXPECT_EQ(from, &bar);
                EXPECT_EQ(bar.visibleStart, start) << "emitted after the range is stored";
                starts.push_back(start);
            },
            this);
    }
    std::vector<double> starts;
};

class ScrollBarTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> shared = juce::WMKLookAndFeelWrapper::getShared();
};

/** A bar of the size with total range [0, total] and the visible range, shown on request. */
void configure(WMKScrollBar& bar, int width, int height, double total, double start, double end)
{
    bar.setBounds(0, 0, width, height);
    bar.setRangeLimits(total);
    bar.setVisibleRange(start, end);
    bar.setVisible(true);
}

/** The painter's output for the bar at its size, as one frame would draw it. */
canvas_test_support::Raster paintOnce(WMKScrollBar& bar)
{
    canvas_test_support::Raster raster(bar.getWidth(), bar.getHeight());
    bar.scaffold->bounds = bar.getLocalBounds();
    bar.painter->paint(raster.canvas());
    return raster;
}

bool anyInk(canvas_test_support::Raster const& raster)
{
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.alpha(x, y) != 0)
                return true;
    return false;
}

} // namespace

TEST_F(ScrollBarTest, TrackAndThumbFollowSizeAndRangesAndReachThePainterWhole)
{
    struct Case
    {
        char const* what;
        bool vertical;
        int width, height;
        double total, start, end;
        std::int32_t trackStart, trackLength, thumbStart, thumbSize;
    };
    Case const cases[] = {
        // 47 < 2 x 8 + 32: no track; the thumb's floor of 16 is capped at trackLength - 1.
        { "no track below twice the thickness + 32", true, 8, 47, 1000, 0, 100, 23, 0, 23, -1 },
        { "a track from twice the thickness + 32", true, 8, 48, 1000, 0, 100, 0, 48, 0, 16 },
        { "thumb in proportion", true, 8, 200, 1000, 400, 600, 0, 200, 80, 40 },
        { "small thumb grows to twice the thickness", true, 8, 200, 100000, 0, 100, 0, 200, 0, 16 },
        { "grown thumb at the end", true, 8, 200, 100000, 99900, 100000, 0, 200, 184, 16 },
        { "thumb start rounds half away from zero", true, 8, 200, 1000, 2.5, 202.5, 0, 200, 1, 40 },
        { "horizontal: along x, thickness from the height", false, 300, 10, 3000, 1500, 1800, 0, 300, 150, 30 },
        { "horizontal without a track", false, 51, 10, 3000, 0, 300, 25, 0, 25, -1 },
        { "everything visible: thumb fills the track", true, 8, 200, 100, 0, 100, 0, 200, 0, 200 },
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.what);
        WMKScrollBar bar(c.vertical);
        configure(bar, c.width, c.height, c.total, c.start, c.end);
        EXPECT_EQ(bar.trackStart, c.trackStart);
        EXPECT_EQ(bar.trackLength, c.trackLength);
        EXPECT_EQ(bar.thumbStart, c.thumbStart);
        EXPECT_EQ(bar.thumbSize, c.thumbSize);
        Geometry const expected{ c.trackLength, c.thumbStart, c.thumbSize, 2 * std::min(c.width, c.height) };
        EXPECT_EQ(bar.painter->load(), expected);
    }
}

TEST_F(ScrollBarTest, RangesAreConstrainedAndEachChangeIsAnnouncedOnceSynchronously)
{
    WMKScrollBar bar(true);
    bar.setBounds(0, 0, 8, 200);
    bar.setRangeLimits(1000);
    MoveLog log(bar);
    struct Step
    {
        double start, end;
        double visibleStart, visibleEnd;
        bool emits;
    };
    Step const steps[] = {
        { 0, 100, 0, 100, true },        // from the initial [0, 1]
        { 100, 200, 100, 200, true },
        { 100, 200, 100, 200, false },   // unchanged: nothing
        { -50, 50, 0, 100, true },       // clamped at the start, length kept
        { -30, 70, 0, 100, false },      // clamps to the same range
        { 950, 1050, 900, 1000, true },  // clamped at the end
        { 0, 2000, 0, 1000, true },      // longer than the total: the whole total
        { 10, 5, 10, 10, true },         // a reversed request keeps its start, empty
    };
    for (Step const& s : steps)
    {
        auto const before = log.starts.size();
        bar.setVisibleRange(s.start, s.end);
        EXPECT_EQ(bar.visibleStart, s.visibleStart) << s.start << ".." << s.end;
        EXPECT_EQ(bar.visibleEnd, s.visibleEnd) << s.start << ".." << s.end;
        ASSERT_EQ(log.starts.size(), before + (s.emits ? 1u : 0u)) << s.start << ".." << s.end;
        if (s.emits)
        {
            EXPECT_EQ(log.starts.back(), s.visibleStart);
        }
    }

    // A total range shorter than the visible length makes the visible range the whole of it.
    bar.setVisibleRange(200, 300);
    log.starts.clear();
    bar.setRangeLimits(50);
    EXPECT_EQ(bar.visibleStart, 0.0);
    EXPECT_EQ(bar.visibleEnd, 50.0);
    EXPECT_EQ(log.starts, std::vector<double>{ 0.0 });
    bar.setRangeLimits(50);
    // A longer total keeps a visible range that fits.
    bar.setRangeLimits(400);
    EXPECT_EQ(bar.visibleEnd, 50.0);
    EXPECT_EQ(log.starts.size(), 1u);
}

TEST_F(ScrollBarTest, ShowsOnlyWhenRequestedAndSomethingIsHidden)
{
    struct Case
    {
        char const* what;
        bool requested;
        double total, start, end;
        bool shown;
    };
    Case const cases[] = {
        { "requested, part visible", true, 1000, 0, 100, true },
        { "not requested", false, 1000, 0, 100, false },
        { "requested, all visible", true, 100, 0, 100, false },
        { "requested, empty visible range", true, 1000, 30, 30, false },
    };
    for (Case const& c : cases)
    {
        WMKScrollBar bar(true);
        bar.setBounds(0, 0, 8, 200);
        bar.setVisible(c.requested);
        bar.setRangeLimits(c.total);
        bar.setVisibleRange(c.start, c.end);
        EXPECT_EQ(bar.isVisible(), c.shown) << c.what;
        EXPECT_EQ(bar.shownRequested, c.requested) << c.what;
    }

    // The request is remembered: once the range needs it, the bar appears by itself.
    WMKScrollBar bar(true);
    bar.setBounds(0, 0, 8, 200);
    bar.setRangeLimits(100);
    bar.setVisibleRange(0, 100);
    bar.setVisible(true);
    EXPECT_FALSE(bar.isVisible());
    bar.setRangeLimits(1000);
    EXPECT_TRUE(bar.isVisible());
    bar.setVisible(false);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(ScrollBarTest, PainterDrawsTheTrackLineAndTheThumbInThePaletteColours)
{
    EXPECT_EQ(WMKScrollBar::Painter::thumbColour(0xff737373u, false), 0xff737373u);
    EXPECT_EQ(WMKScrollBar::Painter::thumbColour(0xff737373u, true), 0xff8f8f8fu);
    EXPECT_EQ(WMKScrollBar::Painter::thumbColour(0x80000000u, true), 0x80333333u) << "alpha unchanged";
    EXPECT_EQ(WMKScrollBar::Painter::thumbColour(0xffa6a6a6u, true), 0xffb7b7b7u) << "183.8 truncated";

    struct Case
    {
        char const* what;
        bool vertical, hovered;
        int width, height;
        int thumbX, thumbY;  // a pixel inside the thumb
        int outsideX, outsideY;  // a pixel of the track beside the thumb, right of the line
        int grey;
    };
    // Vertical 8 x 200, range 400..600 of 1000: thumb 80..120, drawn from y 81 to 119, x 2 to 7.
    // Horizontal 300 x 10, range 1500..1800 of 3000: thumb 150..180, drawn from x 151 to 179, y 1 to 9.
    Case const cases[] = {
        { "vertical", true, false, 8, 200, 4, 100, 4, 60, 0x73 },
        { "vertical hovered", true, true, 8, 200, 4, 100, 4, 60, 0x8f },
        { "horizontal", false, false, 300, 10, 165, 5, 100, 5, 0x73 },
        { "horizontal hovered", false, true, 300, 10, 165, 5, 100, 5, 0x8f },
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.what);
        WMKScrollBar bar(c.vertical);
        if (c.vertical)
            configure(bar, c.width, c.height, 1000, 400, 600);
        else
            configure(bar, c.width, c.height, 3000, 1500, 1800);
        bar.painter->hovered = c.hovered;
        auto const raster = paintOnce(bar);
        auto const thumb = raster.at(c.thumbX, c.thumbY);
        EXPECT_EQ(thumb.a, 255);
        EXPECT_EQ(thumb.r, c.grey);
        EXPECT_EQ(thumb.g, c.grey);
        EXPECT_EQ(thumb.b, c.grey);
        EXPECT_EQ(raster.alpha(c.outsideX, c.outsideY), 0);
        // The track: column 0 in black at 0x26 alpha, for both orientations, down the whole height.
        for (int y : { 0, c.height / 2, c.height - 1 })
        {
            EXPECT_EQ(raster.at(0, y).a, 0x26) << y;
            EXPECT_EQ(raster.at(0, y).r, 0) << y;
        }
    }

    // The thumb's ends: vertical runs from thumbStart + 1 to thumbStart + size - 1 (rounded corners inside).
    WMKScrollBar bar(true);
    configure(bar, 8, 200, 1000, 400, 600);
    auto const raster = paintOnce(bar);
    EXPECT_EQ(raster.alpha(4, 80), 0);
    EXPECT_GT(raster.alpha(4, 81), 200);
    EXPECT_GT(raster.alpha(4, 118), 200);
    EXPECT_EQ(raster.alpha(4, 119), 0);
    EXPECT_EQ(raster.alpha(1, 100), 0) << "the thumb starts at x 2";
    bar.setBounds(0, 0, 8, 47);
    EXPECT_FALSE(anyInk(paintOnce(bar))) << "a bar without a track draws nothing";
}

class ScrollBarMouseTest : public scrolling_window::WindowTest
{
protected:
    void SetUp() override
    {
        JuceWindowTest::SetUp();
        window = std::make_unique<scrolling_window::Window>();
        bar = std::make_unique<WMKScrollBar>(true);
        bar->setBounds(100, 50, 8, 200);
        window->panel.addChildComponent(*bar);
        bar->setRangeLimits(1000);
        bar->setVisibleRange(400, 600);
        bar->setVisible(true);
        log = std::make_unique<MoveLog>(*bar);
    }

    void TearDown() override
    {
        log.reset();
        bar.reset();
        window.reset();
        JuceWindowTest::TearDown();
    }

    /** A point on the bar, y along it, in the window's coordinates. */
    juce::Point<float> at(int y) const { return window->inWindow(*bar, { 4, y }); }

    std::unique_ptr<scrolling_window::Window> window;
    std::unique_ptr<WMKScrollBar> bar;
    std::unique_ptr<MoveLog> log;
};

TEST_F(ScrollBarMouseTest, TrackClicksMoveOnePageClampedAndAHeldButtonDoesNotRepeat)
{
    ASSERT_TRUE(bar->isShowing());
    struct Click
    {
        double from;
        int y;
        double visibleStart;
        bool emits;
    };
    // A 200-long visible range of 1000 on a 200-pixel track: the thumb is 40 long
    // and starts at from / 5. Above it pages back, below it pages on.
    Click const clicks[] = {
        { 400, 10, 200, true },   // thumb 80..120
        { 400, 150, 600, true },
        { 100, 10, 0, true },     // thumb 20..60: clamped at the start
        { 700, 190, 800, true },  // thumb 140..180: clamped at the end
        { 0, 20, 0, false },      // on the thumb (0..40): no move
        { 800, 199, 800, false }, // on the thumb at the end (160..200)
    };
    for (Click const& c : clicks)
    {
        bar->setVisibleRange(c.from, c.from + 200);
        log->starts.clear();
        window->click(at(c.y));
        EXPECT_EQ(bar->visibleStart, c.visibleStart) << c.from << ", click at " << c.y;
        EXPECT_EQ(bar->visibleEnd - bar->visibleStart, 200.0);
        EXPECT_EQ(log->starts.size(), c.emits ? 1u : 0u) << c.from << ", click at " << c.y;
    }

    bar->setVisibleRange(100, 300);
    log->starts.clear();
    window->moveTo(at(190));
    window->press(at(190));
    paint_harness::runMessageLoop(400);
    EXPECT_EQ(log->starts, std::vector<double>{ 300.0 }) << "one page for one press, however long it is held";
    window->release(at(190));
}

TEST_F(ScrollBarMouseTest, DraggingTheThumbMovesTheRangeInProportion)
{
    // Thumb 80..120 on a 200-pixel track: 160 pixels of travel for 800 of range.
    window->moveTo(at(100));
    window->press(at(100));
    EXPECT_TRUE(bar->dragging);
    window->mouse(at(116), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(bar->visibleStart, 480.0);
    window->mouse(at(84), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(bar->visibleStart, 320.0);
    window->mouse(at(250), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(bar->visibleStart, 800.0) << "clamped at the end";
    window->release(at(250));
    EXPECT_FALSE(bar->dragging);
    auto const moves = log->starts.size();
    window->moveTo(at(60));
    EXPECT_EQ(log->starts.size(), moves) << "no drag after release";

    // A bar without a track cannot be dragged wherever it is pressed.
    bar->setBounds(100, 50, 8, 47);
    bar->setRangeLimits(1000);
    bar->setVisibleRange(400, 600);
    ASSERT_TRUE(bar->isShowing());
    for (int y = 0; y < 47; ++y)
    {
        window->moveTo(at(y));
        window->press(at(y));
        EXPECT_FALSE(bar->dragging) << y;
        window->release(at(y));
    }
}

TEST_F(ScrollBarMouseTest, TheWheelMovesAtLeastOneStep)
{
    bar->singleStep = 16.0;
    struct Turn
    {
        float deltaY;
        double visibleStart;
    };
    Turn const turns[] = {
        { -0.001f, 416 },  // d = -0.01 becomes -1: one step on
        { 0.001f, 400 },   // and one back
        { 0.5f, 320 },     // d = 5 steps
        { -2.0f, 640 },    // d = -20 steps
        { 0.0f, 640 },     // no vertical delta: nothing
    };
    for (Turn const& t : turns)
    {
        window->wheel(at(100), 0.0f, t.deltaY);
        EXPECT_EQ(bar->visibleStart, t.visibleStart) << t.deltaY;
    }
    EXPECT_EQ(window->panel.wheels, 0) << "the bar takes its wheel events";

    // A horizontal bar reads deltaX.
    WMKScrollBar across(false);
    across.setBounds(100, 300, 200, 8);
    window->panel.addChildComponent(across);
    across.setRangeLimits(1000);
    across.setVisibleRange(0, 200);
    across.setVisible(true);
    window->wheel(window->inWindow(across, { 100, 4 }), -0.001f, 5.0f);
    EXPECT_NEAR(across.visibleStart, 0.1, 1e-12) << "one default step of 0.1";
}

TEST_F(ScrollBarMouseTest, MovingUpdatesTheHoverFlagAndOnlyEnteringAndLeavingRepaint)
{
    window->moveTo({ 5.0f, 5.0f });
    bar->scaffold->dirty.exchange(false);
    window->moveTo(at(100));
    EXPECT_TRUE(bar->painter->hovered.load());
    EXPECT_TRUE(bar->scaffold->dirty.exchange(false)) << "entering repaints";

    bar->painter->hovered = false;
    window->moveTo(at(110));
    EXPECT_TRUE(bar->painter->hovered.load()) << "a move over the bar sets the flag";
    EXPECT_FALSE(bar->scaffold->dirty.load()) << "a move does not repaint";

    window->moveTo({ 5.0f, 5.0f });
    EXPECT_FALSE(bar->painter->hovered.load());
    EXPECT_TRUE(bar->scaffold->dirty.load()) << "leaving repaints";
}

} // namespace scroll_bar_window_test
