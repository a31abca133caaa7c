// The viewport in a real window: which bars show for which content, the
// wheel (modifiers, deltas, limits, passing on to the parent), the re-entrant
// run of updateScrollBars, contentPositionFor through transforms, and a
// 200-row list scrolled with the vertical bar only.

#include "tests/ui/toolkit/widgets/ScrollingWindow.h"
#include "ui/toolkit/widgets/WMKViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace viewport_window_test {

namespace
{

using scrolling_window::expectConsistent;
using scrolling_window::makeList;

/** A viewport that records how deeply updateScrollBars runs inside itself. */
struct NestingViewport : juce::WMKViewport
{
    // The base class calls this through the virtual table, so a run started from inside another is
    // counted too. While the base works, depth is the number of runs on the stack: 1 for the
    // first, 2 for one started within it, and 0 again when both are done. deepest keeps the peak
    // until a test clears it.
    void updateScrollBars() override
    {
        ++depth;
        deepest = std::max(deepest, depth);
        juce::WMKViewport::updateScrollBars();
        --depth;
    }
    int depth = 0;
    int deepest = 0;
};

class ViewportTest : public scrolling_window::WindowTest
{
protected:
    void SetUp() override
    {
        JuceWindowTest::SetUp();
        window = std::make_unique<scrolling_window::Window>();
        viewport = std::make_unique<NestingViewport>();
        viewport->setBounds(50, 50, 200, 300);
        window->panel.addAndMakeVisible(*viewport);
    }

    void TearDown() override
    {
        // The viewport goes first and so leaves a panel that still exists. A test may already have
        // destroyed it, in which case this reset does nothing.
        viewport.reset();
        window.reset();
        JuceWindowTest::TearDown();
    }

    // Views a new plain component of the given size. Some callers drop the returned pointer and go
    // on through viewport->content, so they depend on the viewport's own hold on it.
    std::shared_ptr<juce::Component> view(int width, int height)
    {
        auto content = std::make_shared<juce::Component>();
        content->setSize(width, height);
        viewport->setViewedComponent(content);
        return content;
    }

    /** Scrolls the way owners do: the viewed component to contentPositionFor the position. */
    void scrollTo(int x, int y)
    {
        // The component's position is the scroll position negated: scrolling to y 120 puts its top
        // at -120. The viewport follows the move itself, so lastVisibleArea is up to date on
        // return.
        viewport->content->setTopLeftPosition(viewport->contentPositionFor({ x, y }));
    }

    /** A point inside the viewport's content area, in the window's coordinates. */
    juce::Point<float> overContent() const { return window->inWindow(*viewport, { 20, 20 }); }

    std::unique_ptr<scrolling_window::Window> window;
    std::unique_ptr<NestingViewport> viewport;
};

} // namespace

// The cases follow from bars 8 px thick, taken out of the holder. One bar can make the other
// necessary: content 196 wide fits in 200 but not in the 192 that a vertical bar leaves, so both
// show. A viewport with a side of 8 would have nothing left and shows neither, while 9 x 9 still
// leaves a 1 x 1 holder.
TEST_F(ViewportTest, BarsShowOnlyWhenNeededAllowedAndPossible)
{
    struct Case
    {
        char const* what;
        int width, height, contentWidth, contentHeight;
        bool allowH, allowV;
        bool hShown, vShown;
        juce::Rectangle<int> holder, visible;
    };
    Case const cases[] = {
        { "smaller content fits", 200, 300, 50, 40, true, true, false, false, { 0, 0, 200, 300 }, { 0, 0, 50, 40 } },
        { "content of the same size fits", 200, 300, 200, 300, true, true, false, false, { 0, 0, 200, 300 }, { 0, 0, 200, 300 } },
        { "taller", 200, 300, 150, 1000, true, true, false, true, { 0, 0, 192, 300 }, { 0, 0, 150, 300 } },
        { "taller, and too wide once the vertical bar takes 8", 200, 300, 196, 1000, true, true, true, true,
          { 0, 0, 192, 292 }, { 0, 0, 192, 292 } },
        { "wider", 200, 300, 500, 100, true, true, true, false, { 0, 0, 200, 292 }, { 0, 0, 200, 100 } },
        { "both", 200, 300, 500, 1000, true, true, true, true, { 0, 0, 192, 292 }, { 0, 0, 192, 292 } },
        { "vertical bar only, as the preset browser has it", 200, 300, 196, 1000, false, true, false, true,
          { 0, 0, 192, 300 }, { 0, 0, 192, 300 } },
        { "no bar allowed", 200, 300, 500, 1000, false, false, false, false, { 0, 0, 200, 300 }, { 0, 0, 200, 300 } },
        { "8 wide: never a bar", 8, 300, 500, 1000, true, true, false, false, { 0, 0, 8, 300 }, { 0, 0, 8, 300 } },
        { "8 high: never a bar", 300, 8, 500, 1000, true, true, false, false, { 0, 0, 300, 8 }, { 0, 0, 300, 8 } },
        { "9 square is enough", 9, 9, 500, 1000, true, true, true, true, { 0, 0, 1, 1 }, { 0, 0, 1, 1 } },
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Dropping the old content keeps the new flags and size from being tried on it. view()
        // comes last and lays out the bars with the whole case in place.
        viewport->setViewedComponent(nullptr);
        viewport->showHorizontalBar = c.allowH;
        viewport->showVerticalBar = c.allowV;
        viewport->setBounds(50, 50, c.width, c.height);
        view(c.contentWidth, c.contentHeight);
        EXPECT_EQ(viewport->horizontalBar->isVisible(), c.hShown);
        EXPECT_EQ(viewport->verticalBar->isVisible(), c.vShown);
        EXPECT_EQ(viewport->contentHolder.getBounds(), c.holder);
        EXPECT_EQ(viewport->lastVisibleArea, c.visible);
        // This holds for hidden bars as well: with a holder 200 wide the vertical bar's bounds
        // start at x 200, just past the viewport's right edge.
        EXPECT_EQ(viewport->verticalBar->getBounds(), juce::Rectangle<int>(c.holder.getWidth(), 0, 8, c.holder.getHeight()));
        EXPECT_EQ(viewport->horizontalBar->getBounds(), juce::Rectangle<int>(0, c.holder.getHeight(), c.holder.getWidth(), 8));
        EXPECT_EQ(viewport->verticalBar->singleStep, 16.0);
        expectConsistent(*viewport, c.what);
    }
}

// The view moves 224 px per unit, against the sign of the delta: -0.5 adds 112, so 100 becomes
// 212, and 0.25 takes off 56, giving 44. A turn worth less than a pixel, such as 0.001 x 224 =
// 0.224, still moves by one. The far end is content less holder: 1000 - 292 = 708 with both bars,
// 1000 - 300 = 700 with the vertical one alone.
TEST_F(ViewportTest, TheWheelScrollsByTheShownBarsAndLeavesModifiedTurnsToTheParent)
{
    int const ctrl = juce::ModifierKeys::ctrlModifier;
    int const alt = juce::ModifierKeys::altModifier;
    int const shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        char const* what;
        int contentWidth, contentHeight;
        juce::Point<int> from;
        float deltaX, deltaY;
        int keys;
        juce::Point<int> to;
        bool toParent;
    };
    // 224 pixels per wheel unit. Both bars: 500 x 1000 in a 192 x 292 holder.
    Case const cases[] = {
        { "down", 500, 1000, { 100, 100 }, 0.0f, -0.5f, 0, { 100, 212 }, false },
        { "up", 500, 1000, { 100, 100 }, 0.0f, 0.25f, 0, { 100, 44 }, false },
        { "right", 500, 1000, { 100, 100 }, -0.25f, 0.0f, 0, { 156, 100 }, false },
        { "diagonal", 500, 1000, { 100, 100 }, -0.25f, -0.5f, 0, { 156, 212 }, false },
        { "shift turns vertical into horizontal", 500, 1000, { 100, 100 }, 0.0f, -0.5f, shift, { 212, 100 }, false },
        { "ctrl goes to the parent", 500, 1000, { 100, 100 }, 0.0f, -0.5f, ctrl, { 100, 100 }, true },
        { "alt goes to the parent", 500, 1000, { 100, 100 }, 0.0f, -0.5f, alt, { 100, 100 }, true },
        { "a tiny turn down is one pixel", 500, 1000, { 100, 100 }, 0.0f, -0.001f, 0, { 100, 101 }, false },
        { "a tiny turn up is one pixel", 500, 1000, { 100, 100 }, 0.0f, 0.001f, 0, { 100, 99 }, false },
        { "clamped at the far end", 500, 1000, { 100, 100 }, 0.0f, -10.0f, 0, { 100, 708 }, false },
        // Vertical bar only: 150 x 1000.
        { "vertical only: sideways goes to the parent", 150, 1000, { 0, 100 }, -0.5f, 0.0f, 0, { 0, 100 }, true },
        { "vertical only: shift scrolls vertically", 150, 1000, { 0, 100 }, 0.0f, -0.5f, shift, { 0, 212 }, false },
        { "at the end a tiny turn is still applied and taken", 150, 1000, { 0, 700 }, 0.0f, -0.001f, 0, { 0, 700 }, false },
        { "at the start too", 150, 1000, { 0, 0 }, 0.0f, 0.001f, 0, { 0, 0 }, false },
        // Horizontal bar only: 500 x 100. A vertical turn scrolls sideways.
        { "horizontal only: vertical turn scrolls sideways", 500, 100, { 0, 0 }, 0.0f, -0.5f, 0, { 112, 0 }, false },
        { "no bar: the parent", 50, 40, { 0, 0 }, 0.0f, -0.5f, 0, { 0, 0 }, true },
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.what);
        view(c.contentWidth, c.contentHeight);
        scrollTo(c.from.x, c.from.y);
        ASSERT_EQ(viewport->lastVisibleArea.getPosition(), c.from);
        window->panel.wheels = 0;
        window->wheel(overContent(), c.deltaX, c.deltaY, c.keys);
        EXPECT_EQ(viewport->lastVisibleArea.getPosition(), c.to);
        // Position alone cannot tell a turn taken at the limit from one passed on, as neither
        // moves the view. The parent's count can: a tiny turn down at y 700 leaves it at 0, while
        // ctrl makes it 1.
        EXPECT_EQ(window->panel.wheels, c.toParent ? 1 : 0);
        expectConsistent(*viewport, c.what);
    }
}

// The steps build on each other, so their order matters. A resize clamps the old position to list
// height less visible height: 3700 becomes 1000 - 300 = 700, then 1000 - 600 = 400 in the taller
// viewport, then 0 once the 500 px list fits.
TEST_F(ViewportTest, TheReentrantRunThroughTheBarsEndsConsistent)
{
    auto const list = view(192, 4000);
    struct Step
    {
        char const* what;
        std::function<void()> act;
        juce::Point<int> position;
    };
    // The ranges set directly on the bar are 600 long, the viewport's height by then, so they
    // change the position alone. The stranger's 10.0 is ignored because it is neither of the
    // viewport's own bars.
    Step const steps[] = {
        { "scrolled to the end", [&] { scrollTo(0, 3700); }, { 0, 3700 } },
        // The shorter range moves the bar, whose announcement moves the list,
        // whose move runs updateScrollBars again inside the first run.
        { "the list shrinks under the view", [&] { list->setSize(192, 1000); }, { 0, 700 } },
        { "the viewport grows", [&] { viewport->setSize(200, 600); }, { 0, 400 } },
        { "the list fits again", [&] { list->setSize(192, 500); }, { 0, 0 } },
        { "the list grows", [&] { list->setSize(192, 4000); }, { 0, 0 } },
        { "a bar is moved directly", [&] { viewport->verticalBar->setVisibleRange(1234.4, 1834.4); }, { 0, 1234 } },
        { "rounded half away from zero", [&] { viewport->verticalBar->setVisibleRange(1234.5, 1834.5); }, { 0, 1235 } },
        { "another bar moves nothing", [&] {
              juce::WMKScrollBar stranger(true);
              viewport->scrollBarMoved(&stranger, 10.0);
          }, { 0, 1235 } },
    };
    for (Step const& s : steps)
    {
        viewport->deepest = 0;
        s.act();
        EXPECT_EQ(viewport->lastVisibleArea.getPosition(), s.position) << s.what;
        expectConsistent(*viewport, s.what);
    }

    // The loop leaves the viewport 600 high and the list 4000. The view must stand beyond the end
    // the list is about to have, 3700 against 700, so that the shrink forces the bar to move and
    // starts the inner run.
    viewport->setSize(200, 300);
    scrollTo(0, 3700);
    viewport->deepest = 0;
    list->setSize(192, 1000);
    EXPECT_GE(viewport->deepest, 2) << "the shrink ran updateScrollBars from inside itself";
    expectConsistent(*viewport, "after the nested run");
}

TEST_F(ViewportTest, ReplacingTheViewedComponentLetsGoOfTheOldOne)
{
    auto const first = view(500, 1000);
    scrollTo(0, 300);
    auto const second = std::make_shared<juce::Component>();
    // The offset of 40 and JUCE's default of invisible are both states that setViewedComponent has
    // to change, which makes the checks on position and visibility below meaningful.
    second->setBounds(40, 40, 100, 100);
    viewport->setViewedComponent(second);
    EXPECT_EQ(first->getParentComponent(), nullptr);
    EXPECT_EQ(second->getParentComponent(), &viewport->contentHolder);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->getPosition(), juce::Point<int>(0, 0));
    EXPECT_FALSE(viewport->verticalBar->isVisible());
    EXPECT_FALSE(viewport->horizontalBar->isVisible());
    EXPECT_EQ(viewport->lastVisibleArea, juce::Rectangle<int>(0, 0, 100, 100));

    // The old one is no longer listened to; the current one set again changes nothing.
    viewport->deepest = 0;
    // Moves and resizes the old content. If the viewport still listened to it, updateScrollBars
    // would run and deepest would be at least 1.
    first->setBounds(-50, -50, 800, 800);
    viewport->setViewedComponent(second);
    EXPECT_EQ(viewport->deepest, 0);

    viewport->setViewedComponent(nullptr);
    EXPECT_EQ(second->getParentComponent(), nullptr);
    EXPECT_EQ(viewport->contentHolder.getBounds(), juce::Rectangle<int>(0, 0, 200, 300));

    // A viewport destroyed while its viewed component lives on lets go of it.
    viewport->setViewedComponent(second);
    viewport.reset();
    EXPECT_EQ(second->getParentComponent(), nullptr);
    // A listener that the viewport had left on the component would be called here, after its own
    // destruction.
    second->setBounds(0, 0, 10, 10);
}

// The position is clamped at the holder's scale first, then taken through the inverse transform,
// and its fraction is cut off. The scaled list can move 200 - 192 = 8 px sideways and 1000 - 300 =
// 700 down, so view (5, 5000) becomes (-5, -700), halves to (-2.5, -350) and ends as (-2, -350).
TEST_F(ViewportTest, ContentPositionForClampsAndMapsThroughTheInverseTransformTruncating)
{
    viewport->showHorizontalBar = false;
    auto const list = view(100, 500);
    list->setTransform(juce::AffineTransform::scale(2.0f));
    viewport->updateScrollBars();
    // 200 x 1000 in the holder, which the vertical bar makes 192 x 300.
    ASSERT_EQ(viewport->contentHolder.getBounds(), juce::Rectangle<int>(0, 0, 192, 300));
    struct Case
    {
        juce::Point<int> view, expected;
    };
    Case const cases[] = {
        { { 0, 0 }, { 0, 0 } },
        { { 0, 301 }, { 0, -150 } },    // -150.5 truncated, not floored
        { { 5, 5000 }, { -2, -350 } },  // clamped to -8 and -700 at holder scale, then halved
        { { -40, -40 }, { 0, 0 } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(viewport->contentPositionFor(c.view), c.expected) << c.view.toString();

    // A transform without an inverse maps through itself.
    list->setTransform(juce::AffineTransform(0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 4.0f));
    // The matrix is all zero but for its translation, so it sends every point to (3, 4). Used in
    // place of an inverse, it gives that result whatever position went in.
    viewport->updateScrollBars();
    EXPECT_EQ(viewport->contentPositionFor({ 0, 100 }), juce::Point<int>(3, 4));

    // Without a transform: clamped into the holder, and 0 along a side that fits.
    list->setTransform({});
    viewport->updateScrollBars();
    EXPECT_EQ(viewport->contentPositionFor({ 50, 5000 }), juce::Point<int>(0, -200));
    EXPECT_EQ(viewport->contentPositionFor({ 50, 120 }), juce::Point<int>(0, -120));
}

TEST_F(ViewportTest, AListOf200RowsScrollsWithTheVerticalBarOnly)
{
    constexpr int kRowHeight = 20;
    viewport->showHorizontalBar = false;
    viewport->setSize(240, 300);
    // 200 rows of 20 px make 4000 px, so with 300 visible the last scroll position is 3700.
    auto const list = makeList(236, 200, kRowHeight);
    viewport->setViewedComponent(list);
    auto& bar = *viewport->verticalBar;
    ASSERT_TRUE(bar.isVisible());
    EXPECT_FALSE(viewport->horizontalBar->isVisible()) << "the list is 4 px wider than the holder, yet no bar";
    EXPECT_EQ(viewport->lastVisibleArea, juce::Rectangle<int>(0, 0, 232, 300));
    EXPECT_EQ(bar.thumbSize, 23);  // 300 x 300 / 4000 = 22.5, rounded up

    // Wheel turns of one notch (0.125 on X11) are 28 pixels.
    for (int i = 0; i < 10; ++i)
        window->wheel(overContent(), 0.0f, -0.125f);
    EXPECT_EQ(viewport->lastVisibleArea.getY(), 280);
    EXPECT_EQ(bar.visibleStart, 280.0);
    expectConsistent(*viewport, "after the wheel");

    // A click on the track below the thumb pages by one visible height.
    auto const below = window->inWindow(bar, { 4, bar.thumbStart + bar.thumbSize + 10 });
    window->click(below);
    EXPECT_EQ(viewport->lastVisibleArea.getY(), 580);
    expectConsistent(*viewport, "after a page");

    // Dragging the thumb to the bottom shows the last rows.
    auto const grip = window->inWindow(bar, { 4, bar.thumbStart + bar.thumbSize / 2 });
    window->moveTo(grip);
    window->press(grip);
    // 400 px is more than the whole 300 px bar, so the end of the range decides where the view
    // stops, not the length of the drag.
    window->mouse(grip + juce::Point<float>(0.0f, 400.0f), juce::ModifierKeys::leftButtonModifier);
    window->release(grip + juce::Point<float>(0.0f, 400.0f));
    EXPECT_EQ(viewport->lastVisibleArea.getY(), 3700);
    EXPECT_EQ(bar.thumbStart + bar.thumbSize, 300);
    expectConsistent(*viewport, "after the drag");

    // Bringing row 120 into view from below, as the preset browser does: its bottom at the visible bottom.
    scrollTo(0, 0);
    // Rows count from 0, so row 120 covers y 2400 to 2420. The view then starts at 2420 - 300 =
    // 2120, inside the range, and is not clamped.
    int const rowBottom = 121 * kRowHeight;
    scrollTo(0, rowBottom - viewport->lastVisibleArea.getHeight());
    EXPECT_EQ(viewport->lastVisibleArea.getBottom(), rowBottom);
    expectConsistent(*viewport, "row in view");
}

} // namespace viewport_window_test
