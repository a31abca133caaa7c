// The variable-slope Butterworth: the response at whole and fractional orders
// measured from an impulse, the weight glide measured on the output, which
// bank a change of order redesigns, the first setting's jump, and
// allocation-free setting and processing.

#include "dsp/filters/QVLVSButterworth.h"

#include "tests/support/AllocationCounter.h"
#include "tests/dsp/FilterResponseSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace variable_slope_butterworth_test {

namespace
{

using namespace QVLFilterTypes;
using filtertest::Complex;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
// A full swing of the weight at 22050 Hz lasts ceil(22050 / 6.666…) samples.
constexpr double kFadeRate = 22050.0;
constexpr size_t kFadeLength = 3308;

std::unique_ptr<QVLVSButterworth<double>> makeFilter(unsigned int maxOrder, uint32_t channels = 1,
                                                      double rate = kRate)
{
    return std::make_unique<QVLVSButterworth<double>>(QVLAudioConfigM{kBlock, rate, nullptr, channels}, maxOrder);
}

/** Runs every channel of `signals` block by block, channel 0 first. */
void run(QVLVSButterworth<double>& filter, std::vector<std::vector<double>>& signals)
{
    size_t const length = signals[0].size();
    for (size_t start = 0; start < length; start += kBlock)
    {
        auto const n = static_cast<unsigned int>(std::min<size_t>(kBlock, length - start));
        for (unsigned int c = 0; c < signals.size(); ++c)
            filter.processChannel(signals[c].data() + start, c, n);
    }
}

std::vector<double> run(QVLVSButterworth<double>& filter, std::vector<double> signal)
{
    std::vector<std::vector<double>> signals = {std::move(signal)};
    run(filter, signals);
    return signals[0];
}

struct Butterworth
{
    QVLDesignRows rows = QVLDesignRows(3);
    uint32_t count = 0;

    Butterworth(QVLFilterType type, double hz, double order)
        : count(designBiquadCascade(rows, type, false, kRate, hz, 0, 0, order))
    {
    }

    Complex at(double omega) const { return filtertest::rowsResponse(rows, count, omega); }
};

// ---------------------------------------------------------------- response

struct OrderCase
{
    double order;
    double lowOrder;  // the Butterworth orders the output mixes
    double highWeight; // share of lowOrder + 1
};

// With maxOrder 4: whole orders give one Butterworth, fractional ones mix
// the two around them, and orders from 4 on give order 4.
TEST(VariableSlopeButterworth, ImpulseResponseMixesTheNeighbouringOrders)
{
    constexpr size_t kLength = 8192;
    std::vector<OrderCase> const cases = {
        {0.0, 0, 0},    {1.0, 1, 0},    {2.0, 2, 0}, {3.0, 3, 0},     {4.0, 3, 1}, {7.0, 3, 1},
        {1.25, 1, 0.25}, {2.5, 2, 0.5}, {3.75, 3, 0.75},
    };
    for (QVLFilterType type : {lpButterworth, hpButterworth})
        for (auto const& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "type " << type << ", order " << c.order);
            auto filter = makeFilter(4, 2);
            filter->type = type;
            filter->setFrequencyAndOrder(1500.0, c.order);

            std::vector<double> impulse(kLength, 0.0);
            impulse[0] = 1.0;
            std::vector<std::vector<double>> signals = {impulse, impulse};
            run(*filter, signals);
            EXPECT_EQ(signals[0], signals[1]) << "channels filter alike";

            Butterworth const low(type, 1500.0, c.lowOrder);
            Butterworth const high(type, 1500.0, c.lowOrder + 1);
            EXPECT_TRUE(filtertest::matchesMagnitude(signals[0], [&](double omega) {
                return std::abs((1.0 - c.highWeight) * low.at(omega) + c.highWeight * high.at(omega));
            }));
        }
}

// ---------------------------------------------------------------- glide

/**
    maxOrder 1, high-pass at a quarter of the sample rate, on a constant 1:
    order 0 passes it (weight 1 on the pass-through bank), order 1 removes it
    (weight 0), so the output is the weight itself.
*/
std::unique_ptr<QVLVSButterworth<double>> weightProbe(uint32_t channels = 1)
{
    auto filter = makeFilter(1, channels, kFadeRate);
    filter->setFrequencyAndOrder(kFadeRate / 4.0, 0.0);
    std::vector<std::vector<double>> signals(channels, std::vector<double>(4 * kBlock, 1.0));
    run(*filter, signals);
    return filter;
}

size_t firstBelow(std::vector<double> const& signal, double level)
{
    auto const it = std::find_if(signal.begin(), signal.end(), [&](double v) { return std::abs(v) < level; });
    return static_cast<size_t>(it - signal.begin());
}

// The weight advances once per block, with channel 0: both channels glide alike.
TEST(VariableSlopeButterworth, FullWeightSwingTakesTheFullCrossfadeLength)
{
    auto filter = weightProbe(2);
    filter->setFrequencyAndOrder(kFadeRate / 4.0, 1.0);
    std::vector<std::vector<double>> signals(2, std::vector<double>(kFadeLength + 2 * kBlock, 1.0));
    run(*filter, signals);

    for (auto const& out : signals)
    {
        EXPECT_LT(out[0], 1.0) << "the glide starts with the first block after the change";
        EXPECT_GT(out[0], 0.999);
        EXPECT_EQ(firstBelow(out, 1e-12), kFadeLength - 1);
        EXPECT_TRUE(std::all_of(out.begin() + kFadeLength, out.end(), [](double v) { return std::abs(v) < 1e-12; }));
    }
}

struct JumpCase
{
    char const* label;
    bool resetFirst;
    bool blockBetween;
    bool jumps;
};

TEST(VariableSlopeButterworth, SettingAfterResetJumpsUnlessABlockCameBetween)
{
    for (JumpCase const c : {JumpCase{"steady", false, false, false}, JumpCase{"reset, set", true, false, true},
                             JumpCase{"reset, block, set", true, true, false}})
    {
        SCOPED_TRACE(c.label);
        auto filter = weightProbe();
        if (c.resetFirst)
            filter->reset();
        if (c.blockBetween)
            run(*filter, std::vector<double>(kBlock, 1.0));
        filter->setFrequencyAndOrder(kFadeRate / 4.0, 1.0);
        std::vector<double> const out = run(*filter, std::vector<double>(kBlock, 1.0));
        // A jump leaves only the high-pass's start from silence in the first sample.
        EXPECT_EQ(std::abs(out[1]) < 1e-12, c.jumps);
    }
}

TEST(VariableSlopeButterworth, NewlyBuiltFilterPassesTheSignal)
{
    auto filter = makeFilter(4);
    std::vector<double> input(kBlock);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.1 * static_cast<double>(i));
    EXPECT_EQ(run(*filter, input), input);
}

// ---------------------------------------------------------------- banks

/** Copies of one bank's channel-0 sections. */
std::vector<double> sectionsOf(QVLBiquadM<double> const& bank)
{
    QVLBiquad<double> const& first = *bank.channels[0];
    return {first.coefficients.data(), first.coefficients.data() + 5 * first.numSections};
}

// Crossing order 3 from 2.9 to 3.1 changes only bank A (order 2 to 4), whose
// weight is near 0 there; bank B keeps order 3.
TEST(VariableSlopeButterworth, CrossingAWholeOrderRedesignsOnlyTheBankWithoutWeight)
{
    auto filter = makeFilter(4);
    filter->setFrequencyAndOrder(800.0, 2.9);
    EXPECT_EQ(filter->bankA->channels[0]->numSections, 1u);
    EXPECT_EQ(filter->bankB->channels[0]->numSections, 2u);
    std::vector<double> const bankB = sectionsOf(*filter->bankB);

    filter->setFrequencyAndOrder(800.0, 3.1);
    EXPECT_EQ(filter->bankA->channels[0]->numSections, 2u);
    EXPECT_EQ(sectionsOf(*filter->bankB), bankB);
    EXPECT_NEAR(filter->crossfade.target, 0.1, 1e-12);
}

// ---------------------------------------------------------------- allocation

TEST(VariableSlopeButterworth, SettingProcessingAndResetAllocateNothing)
{
    auto filter = makeFilter(4, 2);
    std::vector<double> left(kBlock, 0.5), right(kBlock, -0.5);

    AllocationCounter::Scope scope;
    filter->setFrequencyAndOrder(200.0, 1.5);
    for (int i = 0; i < 4; ++i)
    {
        filter->processChannel(left.data(), 0, kBlock);
        filter->processChannel(right.data(), 1, kBlock);
    }
    filter->setFrequencyAndOrder(400.0, 3.25); // glides
    for (int i = 0; i < 40; ++i)
    {
        filter->processChannel(left.data(), 0, kBlock);
        filter->processChannel(right.data(), 1, kBlock);
    }
    filter->reset();
    filter->processChannel(left.data(), 0, kBlock);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace variable_slope_butterworth_test
