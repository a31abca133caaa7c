// The response mapper: interpolation in log frequency onto the equaliser's
// points, the 0 Hz point, and the straight continuation of the top third of
// an octave above 48 kHz at high sample rates.

#include "product/tape/ResponseMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace response_mapper_test {

namespace
{

using QVL0047AnalogTape::ResponseMapper;

constexpr uint32_t kSourcePoints = 8192;
constexpr double kZeroHzValue = 7.0;
constexpr double kBendHz = 30000.0; // below the top third of an octave (38.1 kHz)
constexpr double kLowSlope = -1.5;  // dB per octave below the bend
constexpr double kTopSlope = -6.0;  // dB per octave above it

double sourceFrequency(uint32_t i)
{
    return static_cast<double>(i) * 48000.0 / (kSourcePoints - 1);
}

/** Piecewise straight in log frequency: a gentle slope up to 30 kHz, a steep one above. */
double shape(double hz)
{
    double const bend = kLowSlope * std::log2(kBendHz / 1000.0);
    if (hz <= kBendHz)
        return kLowSlope * std::log2(hz / 1000.0);
    return bend + kTopSlope * std::log2(hz / kBendHz);
}

std::vector<double> makeSource()
{
    std::vector<double> source(kSourcePoints);
    source[0] = kZeroHzValue;
    for (uint32_t i = 1; i < kSourcePoints; ++i)
        source[i] = shape(sourceFrequency(i));
    return source;
}

struct RateCase
{
    double sampleRate;
    uint32_t targetPoints;
    bool extrapolates;
};

class ResponseMapperRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(ResponseMapperRates, FollowsTheSourceAndContinuesTheTopSlope)
{
    RateCase const c = GetParam();
    ResponseMapper mapper(kSourcePoints, c.targetPoints, c.sampleRate);
    auto const source = makeSource();
    std::vector<double> output(c.targetPoints, -1000.0);
    mapper.map(source.data(), output.data(), 1.0);

    EXPECT_EQ(mapper.extrapolate, c.extrapolates);
    EXPECT_EQ(output[0], kZeroHzValue);

    double const top = source.back();
    for (uint32_t i = 2; i < c.targetPoints; ++i)
    {
        double const hz = static_cast<double>(i) * (c.sampleRate / 2) / (c.targetPoints - 1);
        // Inside the source range the mapping is exact for a response that is
        // straight in log frequency between source points.
        if (std::fabs(hz - kBendHz) < 48000.0 / (kSourcePoints - 1))
            continue; // the source segment across the bend is not straight
        double const expected = hz <= 48000.0 ? shape(hz) : top + kTopSlope * std::log2(hz / 48000.0);
        ASSERT_NEAR(output[i], expected, 1e-6) << "point " << i << " at " << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, ResponseMapperRates,
                         ::testing::Values(RateCase{44100.0, 4096, false}, RateCase{48000.0, 4096, false},
                                           RateCase{96000.0, 8192, true}, RateCase{176400.0, 16384, true},
                                           RateCase{192000.0, 16384, true}));

TEST(ResponseMapper, NoExtrapolationWhereTheGridEndsInsideTheSource)
{
    ResponseMapper mapper(kSourcePoints, 4096, 48000.0);
    auto const source = makeSource();
    std::vector<double> output(4096);
    mapper.map(source.data(), output.data(), 1.0);
    EXPECT_FALSE(mapper.extrapolate);
    EXPECT_EQ(mapper.insideCount, 4096u);
}

TEST(ResponseMapper, TheFirstSegmentInterpolatesInLinearFrequency)
{
    // The hiss grid: 1025 points, 46.875 Hz apart; the equaliser's first
    // point above 0 Hz lies about halfway to the first of them.
    ResponseMapper mapper(1025, 1024, 48000.0);
    std::vector<double> source(1025, 0.0);
    source[0] = 10.0;
    source[1] = 20.0;
    std::vector<double> output(1024);
    mapper.map(source.data(), output.data(), 1.0);
    EXPECT_NEAR(output[1], 10.0 + 10.0 * (24000.0 / 1023.0) / 46.875, 1e-12);
}

TEST(ResponseMapper, OneTargetPointIsDisabledAndWritesNothing)
{
    ResponseMapper mapper(kSourcePoints, 1, 48000.0);
    auto const source = makeSource();
    double output = -1.0;
    mapper.map(source.data(), &output, 1.0);
    EXPECT_FALSE(mapper.enabled);
    EXPECT_EQ(output, -1.0);
}

} // namespace

// The grids depend only on their sizes and rates: every tape machine of every
// instance in the process maps on the same two read-only tables.
TEST(ResponseMapper, MappersOfTheSameSizesAndRateShareTheirGrids)
{
    ResponseMapper a(kSourcePoints, 4096, 48000.0);
    ResponseMapper b(kSourcePoints, 4096, 48000.0);
    ResponseMapper faster(kSourcePoints, 4096, 96000.0);
    EXPECT_EQ(&a.source, &b.source);
    EXPECT_EQ(&a.target, &b.target);
    EXPECT_EQ(&faster.source, &a.source);
    EXPECT_NE(&faster.target, &a.target);
    EXPECT_DOUBLE_EQ(faster.target.frequencies[4095], 48000.0);
    EXPECT_DOUBLE_EQ(a.target.frequencies[4095], 24000.0);
}

} // namespace response_mapper_test
