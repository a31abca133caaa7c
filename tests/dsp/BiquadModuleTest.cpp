// The biquad module and its bank: the response measured from an impulse
// against the module's own sections, crossfade timing and hand-over measured
// on the output, restarts of the unsmoothed module, reset, and allocation-free
// design and processing.

#include "dsp/filters/QVLBiquad.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/core/QVLResetter.h"

#include "tests/support/AllocationCounter.h"
#include "tests/dsp/FilterResponseSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

namespace biquad_module_test {

namespace
{

using namespace QVLFilterTypes;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
// A full crossfade at 22050 Hz lasts ceil(22050 / 6.666…) = ceil(3307.5) samples.
constexpr double kFadeRate = 22050.0;
constexpr size_t kFadeLength = 3308;
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

template <typename T>
std::unique_ptr<QVLBiquad<T>> makeModule(unsigned int maxSections, bool smoothed, double rate = kRate)
{
    return std::make_unique<QVLBiquad<T>>(QVLAudioConfig{kBlock, rate, nullptr}, maxSections, smoothed);
}

QVLFilterSpec gainSpec(double gainDb)
{
    return {0.0, gainDb, 0.0, 0.0, gain, false};
}

template <typename T, typename Module>
std::vector<T> run(Module& module, std::vector<T> signal)
{
    for (size_t start = 0; start < signal.size(); start += kBlock)
        module.process(signal.data() + start, static_cast<unsigned int>(std::min<size_t>(kBlock, signal.size() - start)));
    return signal;
}

template <typename T>
std::vector<T> constant(size_t n, T value)
{
    return std::vector<T>(n, value);
}

template <typename T>
class BiquadModule : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(BiquadModule, SampleTypes);

// ---------------------------------------------------------------- response

struct ResponseCase
{
    char const* label;
    std::vector<QVLFilterSpec> specs;
};

std::vector<ResponseCase> const kResponseCases = {
    {"equaliser",
     {{200, 6, 1, 0, lowShelf, false},
      {1000, -9, 2, 0, peaking, false},
      {8000, -4, 0.7, 0, highShelf, false},
      {150, 0, 0, 3, hpButterworth, false}}},
    {"crossover with notch and all-pass, inverted",
     {{5000, 0, 0, 4, lpLinkwitzRiley, true},
      {3000, 0, 2, 0, notch, false},
      {700, 0, 0, 0, allPassFirstOrder, false},
      {0, -3, 0, 0, gain, false}}},
    {"band-pass between passthroughs",
     {{0, 0, 0, 0, passthrough, false},
      {2000, 6, 3, 0, bandPass, false},
      {0, 0, 0, 0, passthrough, false},
      {300, 0, 0.7, 0, rbjHighPass, false}}},
    {"resonant low-pass", {{6000, 4, 0, 5, lpButterworth, false}}},
};

// Smoothed or not, the first design is in force from the first block: the
// impulse response is measured from the very first sample. In float, the
// rounding noise of sections with poles close to z = 1 (the low corners here)
// is amplified near 0 Hz to about −50 dB, and a plain scalar float recursion
// gives the same bits; so the float comparison stops at −40 dB.
TYPED_TEST(BiquadModule, ImpulseResponseMatchesItsOwnSections)
{
    using T = TypeParam;
    constexpr size_t kLength = 16384;
    double const floorDb = std::is_same_v<T, float> ? -40.0 : -80.0;
    for (bool smoothed : {false, true})
        for (auto const& c : kResponseCases)
        {
            SCOPED_TRACE(::testing::Message() << c.label << (smoothed ? ", smoothed" : ""));
            auto module = makeModule<T>(6, smoothed);
            module->setFilterSpecs(c.specs.data(), c.specs.size());
            std::vector<T> impulse(kLength, T(0));
            impulse[0] = T(1);
            std::vector<T> const response = run(*module, impulse);

            std::vector<double> measured(response.begin(), response.end());
            double const* sections = module->coefficients.data();
            uint32_t const count = module->numSections;
            EXPECT_TRUE(filtertest::matchesMagnitude(measured, [&](double omega) {
                return std::abs(filtertest::sectionsResponse<T>(sections, count, omega));
            }, 0.01, floorDb));
        }
}

TYPED_TEST(BiquadModule, SpecsConcatenateTheirSectionsInOrder)
{
    auto module = makeModule<TypeParam>(4, false);
    std::vector<QVLFilterSpec> const specs = {
        {1000, 0, 0, 3, lpButterworth, false}, {0, 0, 0, 0, passthrough, false}, {0, 6, 0, 0, gain, false}};
    module->setFilterSpecs(specs.data(), specs.size());
    ASSERT_EQ(module->numSections, 3u);

    QVLDesignRows rows(2);
    ASSERT_EQ(designBiquadCascade(rows, lpButterworth, false, kRate, 1000, 0, 0, 3), 2u);
    double expected[15] = {};
    normaliseDesignRows(rows, 2, expected);
    rows[0] = {std::exp(6 * 0.11512925464970228), 0, 0, 1, 0, 0};
    normaliseDesignRows(rows, 1, expected + 10);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(module->coefficients[i], expected[i]) << i;
    EXPECT_EQ(module->coefficients[15], 1.0) << "the unused section stays pass-through";
}

// ---------------------------------------------------------------- crossfades

/**
    A smoothed module whose cascade outputs nothing (a gain of −∞ dB), then
    changed to 0 dB: on a constant 1 its output is the crossfade weight itself.
*/
template <typename T>
std::unique_ptr<QVLBiquad<T>> silencedModule()
{
    auto module = makeModule<T>(1, true, kFadeRate);
    QVLFilterSpec const silence = gainSpec(kMinusInfinity);
    module->setFilterSpecs(&silence, 1);
    run(*module, constant<T>(kBlock, T(1)));
    return module;
}

/** Index of the first sample equal to value, or the signal's length. */
template <typename T>
size_t firstEqual(std::vector<T> const& signal, T value, size_t from = 0)
{
    for (size_t i = from; i < signal.size(); ++i)
        if (signal[i] == value)
            return i;
    return signal.size();
}

TYPED_TEST(BiquadModule, CrossfadeTakesFullLengthThenTheNewCascadeAlone)
{
    using T = TypeParam;
    auto module = silencedModule<T>();
    QVLFilterSpec const unity = gainSpec(0.0);
    module->setFilterSpecs(&unity, 1);
    std::vector<T> const out = run(*module, constant<T>(kFadeLength + 4 * kBlock, T(1)));

    EXPECT_GT(out[0], T(0)) << "the crossfade starts with the first block after the change";
    EXPECT_EQ(firstEqual(out, T(1)), kFadeLength - 1);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.begin() + kFadeLength));
    EXPECT_TRUE(std::all_of(out.begin() + kFadeLength, out.end(), [](T v) { return v == T(1); }));
}

// A change made during a crossfade waits for it to end; one made before the
// next crossfade starts replaces it.
TYPED_TEST(BiquadModule, ChangesDuringACrossfadeWaitAndOnlyTheLatestIsUsed)
{
    using T = TypeParam;
    auto module = silencedModule<T>();
    QVLFilterSpec const unity = gainSpec(0.0);
    module->setFilterSpecs(&unity, 1);

    std::vector<T> out = constant<T>(32 * kBlock * 3, T(1));
    QVLFilterSpec const half = gainSpec(-6.020599913279624);
    QVLFilterSpec const quarter = gainSpec(-12.041199826559248);
    for (size_t start = 0, block = 0; start < out.size(); start += kBlock, ++block)
    {
        if (block == 3)
            module->setFilterSpecs(&half, 1);
        if (block == 9)
            module->setFilterSpecs(&quarter, 1);
        module->process(out.data() + start, kBlock);
    }

    // The first crossfade lands at kFadeLength − 1, in the block that starts
    // at 3072; the next block hands over to the new cascade and the one after
    // it, at 3584, starts the crossfade to the latest design.
    size_t const secondStart = (kFadeLength / kBlock + 2) * kBlock;
    EXPECT_EQ(firstEqual(out, T(1)), kFadeLength - 1);
    EXPECT_TRUE(std::all_of(out.begin() + kFadeLength - 1, out.begin() + secondStart, [](T v) { return v == T(1); }));
    EXPECT_LT(out[secondStart], T(1));
    EXPECT_EQ(firstEqual(out, T(0.25), secondStart), secondStart + kFadeLength - 1);
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend() - secondStart)) << "one glide, from 1 down to 0.25";
    EXPECT_EQ(out.back(), T(0.25));
}

// The new cascade starts from silence when its crossfade starts and carries on
// with its own state after the hand-over: from then on the output is that of
// the new design started at the change. A slow low-pass keeps the start
// visible long after the crossfade.
TYPED_TEST(BiquadModule, NewCascadeRunsFromSilenceAtTheChangeAndCarriesOn)
{
    using T = TypeParam;
    auto module = makeModule<T>(1, true, kFadeRate);
    QVLFilterSpec const before = {2, 0, 0, 2, lpButterworth, false};
    module->setFilterSpecs(&before, 1);
    run(*module, constant<T>(8 * kBlock, T(1)));

    QVLFilterSpec const after = {3, 0, 0, 2, lpButterworth, false};
    module->setFilterSpecs(&after, 1);
    auto reference = makeModule<T>(1, false, kFadeRate);
    reference->setFilterSpecs(&after, 1);

    std::vector<T> const input = constant<T>(kFadeLength + 4 * kBlock, T(1));
    std::vector<T> const out = run(*module, input);
    std::vector<T> const expected = run(*reference, input);
    size_t const handedOver = (kFadeLength / kBlock + 2) * kBlock;
    EXPECT_TRUE(std::equal(out.begin() + handedOver, out.end(), expected.begin() + handedOver));
    EXPECT_GT(std::abs(expected.back() - T(1)), T(1e-3)) << "the new design has not settled yet";
}

TYPED_TEST(BiquadModule, PassthroughOnlyLeavesTheSignalAfterFadingOut)
{
    using T = TypeParam;
    auto module = silencedModule<T>();
    QVLFilterSpec const none = {0, 0, 0, 0, passthrough, false};
    module->setFilterSpecs(&none, 1);
    EXPECT_EQ(module->numSections, 0u);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<T> input(kFadeLength + 2 * kBlock);
    for (auto& v : input)
        v = static_cast<T>(noise(random));
    std::vector<T> const out = run(*module, input);
    size_t const settled = (kFadeLength / kBlock + 1) * kBlock;
    EXPECT_NE(out[10], input[10]);
    EXPECT_TRUE(std::equal(out.begin() + settled, out.end(), input.begin() + settled));
}

// ---------------------------------------------------------------- restarts and reset

/** A low-pass fed a constant 1 until it settles near 1. */
template <typename T>
std::unique_ptr<QVLBiquad<T>> settledLowPass(bool smoothed)
{
    auto module = makeModule<T>(2, smoothed);
    QVLFilterSpec const lowPass = {300, 0, 0, 3, lpButterworth, false};
    module->setFilterSpecs(&lowPass, 1);
    std::vector<T> const out = run(*module, constant<T>(20 * kBlock, T(1)));
    EXPECT_NEAR(out.back(), T(1), 1e-3);
    return module;
}

TYPED_TEST(BiquadModule, UnsmoothedChangeRestartsFromSilence)
{
    using T = TypeParam;
    auto module = settledLowPass<T>(false);
    QVLFilterSpec const moved = {320, 0, 0, 3, lpButterworth, false};
    module->setFilterSpecs(&moved, 1);
    std::vector<T> const out = run(*module, constant<T>(kBlock, T(1)));
    // From zero state a constant 1 gives b0 of the first section, times the
    // second section's b0 on its first sample.
    double const b0 = static_cast<T>(module->coefficients[0]) * static_cast<T>(module->coefficients[5]);
    EXPECT_NEAR(out[0], b0, 1e-6 * b0);
}

TYPED_TEST(BiquadModule, ResetZeroesTheFilterState)
{
    using T = TypeParam;
    for (bool smoothed : {false, true})
    {
        auto module = settledLowPass<T>(smoothed);
        module->reset();
        std::vector<T> const out = run(*module, constant<T>(kBlock, T(0)));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](T v) { return v == T(0); })) << smoothed;
    }
}

struct ResetCase
{
    char const* label;
    bool processBetween;
    bool jumps;
};

TYPED_TEST(BiquadModule, ChangeAfterResetJumpsUnlessASteadyBlockCameBetween)
{
    using T = TypeParam;
    for (ResetCase const c : {ResetCase{"reset, change", false, true}, ResetCase{"reset, block, change", true, false}})
    {
        SCOPED_TRACE(c.label);
        auto module = silencedModule<T>();
        module->reset();
        if (c.processBetween)
            run(*module, constant<T>(kBlock, T(1)));
        QVLFilterSpec const unity = gainSpec(0.0);
        module->setFilterSpecs(&unity, 1);
        std::vector<T> const out = run(*module, constant<T>(kBlock, T(1)));
        EXPECT_EQ(out[0] == T(1), c.jumps);
    }
}

// ---------------------------------------------------------------- bank

TYPED_TEST(BiquadModule, BankChannelsCopiedFromChannelZeroFilterAlike)
{
    using T = TypeParam;
    auto registry = std::make_shared<QVLResetter>();
    QVLBiquadM<T> bank(QVLAudioConfigM{kBlock, kRate, registry, 2}, 3, true);
    ASSERT_EQ(bank.channels.size(), 2u);
    ASSERT_EQ(bank.children->modules.size(), 2u);
    EXPECT_EQ(bank.children->modules[0], bank.channels[0].get());
    EXPECT_EQ(bank.children->modules[1], bank.channels[1].get());

    std::vector<QVLFilterSpec> const specs = {{900, 3, 1.5, 0, peaking, false}, {4000, 0, 0, 3, lpButterworth, false}};
    bank.channels[0]->setFilterSpecs(specs.data(), specs.size());
    bank.channels[1]->clearFilters();
    bank.channels[1]->copyFiltersFrom(*bank.channels[0]);

    std::vector<T> impulse(4 * kBlock, T(0));
    impulse[0] = T(1);
    std::vector<T> const left = run(*bank.channels[0], impulse);
    std::vector<T> const right = run(*bank.channels[1], impulse);
    EXPECT_EQ(left, right);
    EXPECT_NE(left, impulse);

    // A reset through the owner's registry reaches both channels.
    run(*bank.channels[0], constant<T>(kBlock, T(1)));
    run(*bank.channels[1], constant<T>(kBlock, T(1)));
    for (auto* module : registry->modules)
        module->reset();
    for (auto& channel : bank.channels)
    {
        std::vector<T> const out = run(*channel, constant<T>(kBlock, T(0)));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](T v) { return v == T(0); }));
    }
}

// ---------------------------------------------------------------- pairs

/**
    Two modules filtered as a pair, through processPair and through the bank,
    against twins filtered one at a time: bit for bit in every block, across
    first designs, redesigns (restarts and crossfades, one module mid-fade
    while the other is steady), unequal section counts and a module with
    nothing designed.
*/
TYPED_TEST(BiquadModule, PairsFilterBitForBitAsEachModuleAlone)
{
    using T = TypeParam;
    using Specs = std::vector<QVLFilterSpec>;
    Specs const none;
    Specs const two = {{900, 3, 1.5, 0, peaking, false}, {4000, 0, 0, 3, lpButterworth, false}};
    Specs const one = {{300, -4, 0.7, 0, lowShelf, false}};
    Specs const five = {{120, 0, 0, 4, hpLinkwitzRiley, false}, {2500, 6, 2, 0, peaking, false},
                        {8000, 0, 0, 3, lpButterworth, false}};
    struct Side
    {
        bool smoothed;
        Specs const* first;
        Specs const* later; // designed at the side's redesign block
        int redesignBlock;
    };
    struct Case
    {
        char const* label;
        Side a;
        Side b;
    };
    Case const cases[] = {
        {"unsmoothed, equal counts", {false, &two, &five, 3}, {false, &two, &one, 7}},
        {"smoothed, one fading while the other is steady", {true, &two, &one, 2}, {true, &two, &two, 30}},
        {"smoothed, unequal counts", {true, &five, &two, 9}, {true, &one, &five, 9}},
        {"smoothed with unsmoothed", {true, &one, &five, 4}, {false, &five, &one, 4}},
        {"one side never designed", {false, &none, &none, 0}, {true, &two, &five, 5}},
    };
    unsigned int const counts[] = {kBlock, 1, 37, 100, kBlock};
    constexpr int kBlocks = 45; // outlasts a crossfade at 48 kHz

    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto registry = std::make_shared<QVLResetter>();
        QVLBiquadM<T> bank(QVLAudioConfigM{kBlock, kRate, registry, 2}, 6, c.a.smoothed);
        bank.channels[1] = std::make_unique<QVLBiquad<T>>(QVLAudioConfig{kBlock, kRate, nullptr}, 6, c.b.smoothed);
        auto pairA = makeModule<T>(6, c.a.smoothed);
        auto pairB = makeModule<T>(6, c.b.smoothed);
        auto soloA = makeModule<T>(6, c.a.smoothed);
        auto soloB = makeModule<T>(6, c.b.smoothed);
        std::vector<QVLBiquad<T>*> const sideA{pairA.get(), soloA.get(), bank.channels[0].get()};
        std::vector<QVLBiquad<T>*> const sideB{pairB.get(), soloB.get(), bank.channels[1].get()};
        auto design = [](std::vector<QVLBiquad<T>*> const& modules, Specs const& specs) {
            for (auto* module : modules)
                module->setFilterSpecs(specs.data(), specs.size());
        };
        design(sideA, *c.a.first);
        design(sideB, *c.b.first);

        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (int block = 0; block < kBlocks; ++block)
        {
            SCOPED_TRACE(block);
            if (block == c.a.redesignBlock && block > 0)
                design(sideA, *c.a.later);
            if (block == c.b.redesignBlock && block > 0)
                design(sideB, *c.b.later);
            unsigned int const n = counts[block % std::size(counts)];
            std::vector<T> a(n), b(n);
            for (unsigned int i = 0; i < n; ++i)
            {
                a[i] = static_cast<T>(noise(random));
                b[i] = static_cast<T>(noise(random));
            }
            auto pairedA = a, pairedB = b, bankA = a, bankB = b;
            QVLBiquad<T>::processPair(*pairA, pairedA.data(), *pairB, pairedB.data(), n);
            T* const bankData[] = {bankA.data(), bankB.data()};
            bank.process(bankData, 2, n);
            soloA->process(a.data(), n);
            soloB->process(b.data(), n);
            ASSERT_EQ(0, std::memcmp(a.data(), pairedA.data(), n * sizeof(T)));
            ASSERT_EQ(0, std::memcmp(b.data(), pairedB.data(), n * sizeof(T)));
            ASSERT_EQ(0, std::memcmp(a.data(), bankA.data(), n * sizeof(T)));
            ASSERT_EQ(0, std::memcmp(b.data(), bankB.data(), n * sizeof(T)));
        }
    }
}

TYPED_TEST(BiquadModule, BankFiltersAnOddChannelAlone)
{
    using T = TypeParam;
    QVLBiquadM<T> bank(QVLAudioConfigM{kBlock, kRate, std::make_shared<QVLResetter>(), 3}, 2, false);
    auto solo = makeModule<T>(2, false);
    std::vector<QVLFilterSpec> const specs = {{900, 3, 1.5, 0, peaking, false}};
    for (auto& channel : bank.channels)
        channel->setFilterSpecs(specs.data(), specs.size());
    solo->setFilterSpecs(specs.data(), specs.size());

    std::vector<T> impulse(kBlock, T(0));
    impulse[0] = T(1);
    std::vector<std::vector<T>> data(3, impulse);
    T* const pointers[] = {data[0].data(), data[1].data(), data[2].data()};
    bank.process(pointers, 3, kBlock);
    std::vector<T> const expected = run(*solo, impulse);
    for (auto const& channel : data)
        EXPECT_EQ(0, std::memcmp(expected.data(), channel.data(), kBlock * sizeof(T)));
    EXPECT_NE(expected, impulse);
}

// ---------------------------------------------------------------- allocation

TYPED_TEST(BiquadModule, DesignProcessingAndResetAllocateNothing)
{
    using T = TypeParam;
    for (bool smoothed : {false, true})
    {
        auto module = makeModule<T>(4, smoothed);
        std::vector<QVLFilterSpec> const first = {{500, 0, 0, 4, hpLinkwitzRiley, false}, {0, 2, 0, 0, gain, false}};
        std::vector<QVLFilterSpec> const second = {{2000, 5, 1, 0, peaking, false}};
        std::vector<T> block(kBlock, T(0.25));
        QVLBiquad<T> other(QVLAudioConfig{kBlock, kRate, nullptr}, 4, smoothed);

        AllocationCounter::Scope scope;
        module->setFilterSpecs(first.data(), first.size());
        module->process(block.data(), kBlock);          // first design
        module->setFilterSpecs(second.data(), second.size());
        for (int i = 0; i < 40; ++i)                   // crossfade, hand-over, steady state
            module->process(block.data(), kBlock);
        other.clearFilters();
        other.copyFiltersFrom(*module);
        other.process(block.data(), kBlock);
        module->reset();
        module->process(block.data(), kBlock);
        EXPECT_EQ(scope.allocations(), 0) << (smoothed ? "smoothed" : "unsmoothed");
    }
}

} // namespace

} // namespace biquad_module_test
