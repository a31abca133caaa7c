// The toy cassette's stereo narrowing: mono passes untouched, a pure side
// signal comes out through the shape's high-pass, blended low-pass and level,
// blend 0 changes nothing, and a take-over allocates nothing.

#include "product/tape/TapeWidth.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "product/tables/ChainTables.h"
#include "dsp/core/QVLResetter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace tape_width_test {

namespace
{

using QVL0047AnalogTape::TapeWidth;
using QVL0047AnalogTape::WidthShape;

constexpr uint32_t kBlock = 480;
constexpr double kRate = 48000.0;
constexpr size_t kLength = 48000;

WidthShape const& toyShape()
{
    return *tapeModeStages()[6].widthShape;
}

std::unique_ptr<TapeWidth> makeWidth(uint32_t channels, WidthShape const* shape, double blend)
{
    auto width = std::make_unique<TapeWidth>(QVLAudioConfigM{kBlock, kRate, std::make_shared<QVLResetter>(), channels});
    width->takeOverMode(shape);
    width->setAmountTarget(blend);
    return width;
}

/** Runs left and right (right empty for mono) through the width block. */
void run(TapeWidth& width, std::vector<double>& left, std::vector<double>& right)
{
    uint32_t const channels = right.empty() ? 1 : 2;
    QVLAudioBuffer<double> buffer(channels, kBlock);
    for (size_t start = 0; start < left.size(); start += kBlock)
    {
        std::copy_n(left.begin() + start, kBlock, buffer.channels[0]);
        if (channels == 2)
            std::copy_n(right.begin() + start, kBlock, buffer.channels[1]);
        width.process(buffer, kBlock);
        std::copy_n(buffer.channels[0], kBlock, left.begin() + start);
        if (channels == 2)
            std::copy_n(buffer.channels[1], kBlock, right.begin() + start);
    }
}

std::vector<double> sine(double hz, double amplitude)
{
    return measures::sine(hz, amplitude, kRate, kLength);
}

/** Amplitude at hz over the last half second (whole periods of the test tones). */
double amplitudeAt(std::vector<double> const& s, double hz)
{
    return measures::amplitudeAt(s, kLength / 2, kLength - kLength / 2, hz, kRate);
}

TEST(TapeWidth, MonoPassesUntouched)
{
    auto const input = sine(300.0, 0.5);
    {
        auto width = makeWidth(1, &toyShape(), 1.0);
        EXPECT_EQ(width->mStereo, nullptr);
        std::vector<double> left = input, none;
        run(*width, left, none);
        EXPECT_EQ(left, input);
    }
    {
        auto width = makeWidth(2, &toyShape(), 1.0);
        std::vector<double> left = input, right = input;
        run(*width, left, right);
        EXPECT_EQ(left, input);
        EXPECT_EQ(right, input);
    }
}

TEST(TapeWidth, BlendZeroLeavesStereoUnchanged)
{
    auto width = makeWidth(2, &toyShape(), 0.0);
    auto const a = sine(300.0, 0.5);
    auto const b = sine(2000.0, 0.3);
    std::vector<double> left = a, right = b;
    run(*width, left, right);
    for (size_t i = 0; i < kLength; ++i)
    {
        ASSERT_NEAR(left[i], a[i], 1e-15);
        ASSERT_NEAR(right[i], b[i], 1e-15);
    }
}

/** The bilinear first-order low-pass at fc, evaluated at hz. */
std::complex<double> firstOrderLowPass(double fc, double hz)
{
    double const k = std::tan(std::numbers::pi * fc / kRate);
    std::complex<double> const zInv = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    return k * (1.0 + zInv) / ((1.0 + k) + (k - 1.0) * zInv);
}

std::complex<double> firstOrderHighPass(double fc, double hz)
{
    double const k = std::tan(std::numbers::pi * fc / kRate);
    std::complex<double> const zInv = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    return (1.0 - zInv) / ((1.0 + k) + (k - 1.0) * zInv);
}

struct SideCase
{
    double lowPassBlend;
    double hz;
};

class TapeWidthSide : public ::testing::TestWithParam<SideCase>
{
};

TEST_P(TapeWidthSide, ThePureSideFollowsTheShape)
{
    SideCase const c = GetParam();
    WidthShape shape = toyShape();
    shape.lowPassBlend = c.lowPassBlend;
    auto width = makeWidth(2, &shape, 1.0);

    auto left = sine(c.hz, 0.5);
    std::vector<double> right(kLength);
    for (size_t i = 0; i < kLength; ++i)
        right[i] = -left[i];
    run(*width, left, right);

    std::complex<double> const lowPart = (1.0 - c.lowPassBlend) + c.lowPassBlend * firstOrderLowPass(shape.lowPassHz, c.hz);
    double const expected = 0.5 * std::abs(firstOrderHighPass(shape.highPassHz, c.hz) * lowPart) * (1.0 - shape.widthLevel);
    EXPECT_NEAR(amplitudeAt(left, c.hz), expected, 1e-4);
    EXPECT_NEAR(amplitudeAt(right, c.hz), expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TapeWidthSide,
                         ::testing::Values(SideCase{1.0, 1000.0}, SideCase{1.0, 200.0}, SideCase{0.5, 4000.0},
                                           SideCase{0.0, 100.0}));

TEST(TapeWidth, TakeOverAllocatesNothing)
{
    // The mode tables are built on their first use, which in the product is the tape's construction;
    // take the shape before counting, or a run of this test alone counts the tables' allocations.
    WidthShape const& shape = toyShape();
    auto width = makeWidth(2, nullptr, 1.0);
    AllocationCounter::Scope scope;
    width->takeOverMode(&shape);
    width->takeOverMode(nullptr);
    width->takeOverMode(&shape);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_TRUE(width->mStereo->enabled);
}

} // namespace

} // namespace tape_width_test
