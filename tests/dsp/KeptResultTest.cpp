#include "dsp/core/QVLKeptResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kept_result_test {

namespace
{

// A sequence of arguments and whether each one must be computed afresh:
// only a change of bit pattern recomputes, so 0 and −0 differ and a NaN
// repeated with the same bits is kept.
TEST(KeptResult, RecomputesOnlyWhenTheArgumentsBitsChange)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Step
    {
        double argument;
        bool computed;
    };
    std::vector<Step> const steps{{1.5, true}, {1.5, false}, {2.0, true}, {0.0, true}, {0.0, false},
                                  {-0.0, true}, {-0.0, false}, {nan, true}, {nan, false}, {-nan, true},
                                  {1.5, true}};
    QVLKeptResult<double> kept;
    int calls = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        int const before = calls;
        double const result = kept.of(steps[i].argument, [&](double x) {
            ++calls;
            return std::signbit(x) ? -1.0 : x * 2.0;
        });
        EXPECT_EQ(calls - before, steps[i].computed ? 1 : 0);
        double const expected = std::signbit(steps[i].argument) ? -1.0 : steps[i].argument * 2.0;
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(result));
        else
            EXPECT_EQ(result, expected);
    }
}

} // namespace

} // namespace kept_result_test
