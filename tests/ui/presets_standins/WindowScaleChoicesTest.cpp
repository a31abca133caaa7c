// The neighbours of the current window size among the sizes the width limits permit.

#include "ui/presets/WindowScaleChoices.h"

#include <gtest/gtest.h>

#include <climits>

namespace window_scale_choices_test {

TEST(WindowScaleChoicesTest, neighboursOfTheClosestPermittedSize)
{
    struct Case
    {
        int current;
        unsigned minimum, maximum, base;
        bool canGrow, canShrink;
        float smaller, larger;
    };
    Case const cases[] = {
        // All five sizes fit.
        { 100, 100, 2000, 466, true, true, 80, 120 },
        // The AAX limits with the pane closed permit 100 to 200.
        { 100, 453, 1511, 466, true, false, 100, 120 },
        // With the pane open they permit 80 to 140.
        { 200, 453, 1511, 826, false, true, 120, 140 },
        // 100 and 120 are equally close to 110: the first wins.
        { 110, 100, 2000, 466, true, true, 80, 120 },
        // At either end the closest size is its own neighbour.
        { 80, 100, 2000, 466, true, false, 80, 100 },
        { 200, 100, 2000, 466, false, true, 140, 200 },
        // Limits that permit no size.
        { 100, 5000, 6000, 466, false, false, 100, 100 },
        { 100, 1000, 900, 466, false, false, 100, 100 },
        // Exactly on a limit is permitted: 0.8 x 500 = 400 and 2 x 500 = 1000.
        { 100, 400, 1000, 500, true, true, 80, 120 },
        // A width 1 above a size's keeps it out: 1.4 x 500 = 700.
        { 140, 100, 699, 500, false, true, 100, 120 },
        // Percentages far outside the offered ones.
        { INT_MIN, 100, 2000, 466, true, false, 80, 100 },
        { INT_MAX, 100, 2000, 466, false, true, 140, 200 },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.current << " in " << c.minimum << ".." << c.maximum << " base "
                                          << c.base);
        WindowSizeChoice const choice = windowScaleChoices(c.current, c.minimum, c.maximum, c.base);
        EXPECT_EQ(choice.canGrow, c.canGrow);
        EXPECT_EQ(choice.canShrink, c.canShrink);
        EXPECT_EQ(choice.smaller, c.smaller);
        EXPECT_EQ(choice.larger, c.larger);
    }
}

TEST(WindowScaleChoicesTest, widthsAreComparedInSinglePrecision)
{
    // 1.2f x 400 is 480.00003 in float, above a maximum of 480, so 120 does not fit
    // (in exact or double arithmetic it would).
    WindowSizeChoice const choice = windowScaleChoices(100, 100, 480, 400);
    EXPECT_FALSE(choice.canGrow);
    EXPECT_TRUE(choice.canShrink);
    EXPECT_EQ(choice.smaller, 80.0f);
    EXPECT_EQ(choice.larger, 100.0f);
}

} // namespace window_scale_choices_test
