#include "ui/toolkit/core/WMKSeriesExp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace series_exp_test {

namespace
{
std::uint32_t bitsOf(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

/** e^x below zero as a recursion, one call per unit, over seriesExp's own non-negative part. */
float recursiveSeriesExp(float x)
{
    if (x < 0.0f)
        return recursiveSeriesExp(x + 1.0f) / 2.7182817f;
    return seriesExp(x);
}

struct BitsCase
{
    float x;
    std::uint32_t bits;
};

class SeriesExpBits : public testing::TestWithParam<BitsCase>
{
};
} // namespace

TEST_P(SeriesExpBits, GivesTheseExactBits)
{
    EXPECT_EQ(bitsOf(seriesExp(GetParam().x)), GetParam().bits) << seriesExp(GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(Arguments, SeriesExpBits,
                         testing::Values(BitsCase{0.0f, 0x3f800000},      // 1
                                         BitsCase{1e-8f, 0x3f800000},     // 1: 1 + x rounds to 1
                                         BitsCase{-5.0f, 0x3bdcca01},     // 0.006737948, 1 divided by e five times
                                         BitsCase{1.0f, 0x402df855},      // 2.718282, one ulp above the e divided by
                                         // The sum before the last term, which would still add one ulp:
                                         BitsCase{0.1f, 0x3f8d763d},      // e^0.1 rounded is 0x3f8d763e
                                         BitsCase{0.5f, 0x3fd3094c}));    // the last term gives 0x3fd3094d

TEST(SeriesExp, ANegativeArgumentIsTheNextUnitUpDividedByE)
{
    EXPECT_EQ(bitsOf(seriesExp(-0.5f)), bitsOf(seriesExp(0.5f) / 2.7182817f));
    EXPECT_EQ(bitsOf(seriesExp(-3.25f)), bitsOf(seriesExp(-2.25f) / 2.7182817f));
}

TEST(SeriesExp, NegativeArgumentsFollowTheRecursionBitForBit)
{
    for (float x = -30.0f; x < 0.0f; x += 0.0625f)
        ASSERT_EQ(bitsOf(seriesExp(x)), bitsOf(recursiveSeriesExp(x))) << x;
    for (float x : {-200.0f, -120.0f, -104.3f, -87.9f, -1.2e-7f})
        EXPECT_EQ(bitsOf(seriesExp(x)), bitsOf(recursiveSeriesExp(x))) << x;
}

TEST(SeriesExp, StaysCloseToTheExponential)
{
    for (float x = -20.0f; x <= 12.0f; x += 0.125f)
        ASSERT_NEAR(seriesExp(x) / std::exp(static_cast<double>(x)), 1.0, 1e-5) << x;
}

TEST(SeriesExp, ArgumentsNoCallerPassesStillGiveAnAnswer)
{
    float const inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(seriesExp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(seriesExp(-inf), 0.0f);
    EXPECT_EQ(seriesExp(-1e30f), 0.0f);
    EXPECT_EQ(seriesExp(-201.0f), 0.0f);
    EXPECT_EQ(seriesExp(inf), inf);
    EXPECT_EQ(seriesExp(100.0f), inf);
    EXPECT_EQ(seriesExp(1e30f), inf);
}

} // namespace series_exp_test
