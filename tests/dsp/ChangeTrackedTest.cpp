/*
 * Feeds a tracked value single updates from a table, each from a fresh 120, and checks the new
 * value, the old one and the flags for a change and its direction. NaN updates and the end of a
 * block follow on one shared object, so the order of those steps matters.
 */
#include "dsp/core/QVLChangeTracked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace change_tracked_test {

TEST(ChangeTracked, RemembersHowTheValueChanged)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        char const* name;
        // Spent by one update: 90 lands in value and previous alike, so changed is set without a
        // direction.
        bool takeNextAsInitial;
        double update;
        double value, previous;
        bool changed, rose, fell;
    };
    for (auto const& c : {
             Case{"same value", false, 120.0, 120.0, 120.0, false, false, false},
             Case{"higher", false, 128.0, 128.0, 120.0, true, true, false},
             Case{"lower", false, 60.0, 60.0, 120.0, true, false, true},
             Case{"initial", true, 90.0, 90.0, 90.0, true, false, false},
         })
    {
        QVLChangeTracked<double> tempo{120.0, 120.0};
        tempo.takeNextAsInitial = c.takeNextAsInitial;
        tempo.update(c.update);
        EXPECT_EQ(tempo.value, c.value) << c.name;
        EXPECT_EQ(tempo.previous, c.previous) << c.name;
        EXPECT_EQ(tempo.changed, c.changed) << c.name;
        EXPECT_EQ(tempo.rose, c.rose) << c.name;
        EXPECT_EQ(tempo.fell, c.fell) << c.name;
        EXPECT_FALSE(tempo.takeNextAsInitial) << c.name;
    }

    // A NaN never equals the held value, so each one counts as a change.
    QVLChangeTracked<double> tempo{120.0, 120.0};
    tempo.update(nan);
    // Cleared by hand, or the flag left by the first NaN would satisfy the check after the second.
    tempo.changed = false;
    tempo.update(nan);
    EXPECT_TRUE(tempo.changed);
    EXPECT_TRUE(std::isnan(tempo.value));
    EXPECT_FALSE(tempo.rose || tempo.fell);

    tempo.update(130.0);
    tempo.endBlock();
    EXPECT_FALSE(tempo.changed || tempo.rose || tempo.fell);
    EXPECT_EQ(tempo.previous, 130.0);
}

} // namespace change_tracked_test
