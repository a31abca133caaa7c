/*
 * Unit tests for `QVLEasingFloat`, which moves a value towards a target along a smooth curve and
 * writes it out sample by sample. The typical path is to build an easing, place it with `jumpTo`,
 * set its limits, start it with `setTarget`, then call `process` and compare `block`, `current`
 * and `output` with double-precision references computed here. Later tests attach transforms and
 * other easings as operands; an operand has to be processed before the easing that reads it,
 * because the result is built from the operand's block. The last tests use the eased value as a
 * crossfade position and as an exponent. Tables hold the cases, and `SCOPED_TRACE` names the
 * failing row.
 */
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/core/QVLResetter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace smoothed_value_test {

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Float results carry far more rounding error than double ones, so each sample type gets its own
// limit. `closeTo` scales it by the size of the expected value.
template <typename T>
double relativeTolerance()
{
    return std::is_same_v<T, float> ? 1e-5 : 1e-12;
}

/** Both NaN, or within a relative tolerance of the reference. */
template <typename T>
::testing::AssertionResult closeTo(T actual, double expected)
{
    // NaN compares unequal to everything, itself included, so a matching pair needs its own
    // branch. If just one side is NaN, the comparison below is false and the check fails.
    if (std::isnan(expected) && std::isnan(actual))
        return ::testing::AssertionSuccess();
    // The scale never drops below 1, so small references get an absolute tolerance: for float, an
    // expected 0.001 is accepted within 1e-5, while an expected 100 is accepted within 1e-3. Equal
    // infinities do not pass, since their difference is NaN; tests expecting infinity compare with
    // `EXPECT_EQ`.
    double const tolerance = relativeTolerance<T>() * std::max(1.0, std::abs(expected));
    if (std::abs(static_cast<double>(actual) - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

/** The eased curve from 0 to 1 with no carried slope, at normalised time t. */
double smoothStep(double t)
{
    // The slope is 6t(1 - t), which is zero at both ends and largest in the middle. At t = 0.9 the
    // value is 2.43 - 1.458 = 0.972.
    return 3.0 * t * t - 2.0 * t * t * t;
}

// Builds an easing that no registry knows about unless one is passed in. The tests never ask
// `process` for more samples than the `blockSize` given here.
template <typename T>
std::unique_ptr<QVLEasingFloat<T>> makeEasing(uint32_t blockSize = 64, double sampleRate = 48000.0,
                                              std::shared_ptr<QVLResetter> registry = nullptr)
{
    return std::make_unique<QVLEasingFloat<T>>(QVLAudioConfig{blockSize, sampleRate, std::move(registry)});
}

// An empty fixture that exists to carry the type parameter; each `TYPED_TEST` on it runs once for
// float and once for double.
template <typename T>
class Easing : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Easing, SampleTypes);

// Ramp lengths --------------------------------------------------------------

struct LengthCase
{
    std::string name;
    double sampleRate;
    // `rampTime` is in seconds and applies to a change of 1 at range 1, so smaller changes take
    // proportionally less.
    double from, to, rampTime;
    // An absent value leaves the easing's own default in place, which differs from 0.0, a real
    // limit that lets the value make no progress.
    std::optional<double> maxStep; // per sample; the default when absent
    double range;
    uint32_t expected;
};

std::vector<LengthCase> const kLengthCases = {
    {"full traverse bounded by the slope", 48000, 0, 1, 0, {}, 1, 4800},
    {"falling traverse", 48000, 1, 0, 0, {}, 1, 4800},
    {"small change bounded by the ramp time", 48000, 0, 0.1, 0.25, {}, 1, 1200},
    {"ramp time measured against the range", 48000, 0, 0.1, 0.25, {}, 2, 2400},
    {"ramp time at 44.1 kHz", 44100, 0, 0.1, 0.25, {}, 1, 1103},
    {"50 ms fade", 48000, 0, 1, 0, 1000.0 / 50.0 / 48000.0, 1, 2400},
    {"tiny change still takes a sample", 48000, 0, 1e-6, 0, {}, 1, 1},
    {"zero slope never arrives", 48000, 0, 1, 0.25, 0.0, 1, std::numeric_limits<uint32_t>::max()},
};

TYPED_TEST(Easing, RampLengthFollowsTheSlopeAndTheRampTime)
{
    using T = TypeParam;
    for (auto const& c : kLengthCases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEasing<T>(64, c.sampleRate);
        e->jumpTo(T(c.from));
        e->setRange(T(c.range));
        if (c.maxStep)
            e->setMaxStep(T(*c.maxStep));
        // The target comes last because the ramp length is read straight after this call, before
        // any `process`, so the start value, range and step limit must already be in place.
        e->setTarget(T(c.to), T(c.rampTime));
        EXPECT_TRUE(e->ramping);
        EXPECT_EQ(e->rampLength, c.expected);
    }
}

// Sample i sits at (i + 1) / 4800 of the ramp, so the first sample has already left the start
// value and the start is not repeated.
TYPED_TEST(Easing, FirstSampleOfARampIsOnTheCurveOneStepIn)
{
    using T = TypeParam;
    auto e = makeEasing<T>();
    e->setTarget(T(1), T(0));
    ASSERT_EQ(e->rampLength, 4800u);

    e->process(64);
    EXPECT_GT(e->block[0], T(0));
    // The tolerance is a fraction of the reference itself. The first sample is only about 1.3e-7,
    // so the floor of 1 in `closeTo` would accept a plain 0 for float.
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_NEAR(e->block[i], smoothStep((i + 1) / 4800.0), 1e-5 * smoothStep((i + 1) / 4800.0)) << i;
    // After a block, `output` is its last sample and `previous` the one before it.
    EXPECT_EQ(e->output, e->block[63]);
    EXPECT_EQ(e->previous, e->block[62]);
}

// Landing -------------------------------------------------------------------

struct LandingCase
{
    std::string name;
    double from, to;
    // Must be above 64 and at most 128, so that the ramp is still running after the first block of
    // 64 and ends in the second.
    uint32_t length;
    // An absent bound leaves that side unlimited.
    std::optional<double> lower, upper;
    double landsOn;
};

std::vector<LandingCase> const kLandingCases = {
    {"rising, ends inside the block", 0.1, 0.7, 100, {}, {}, 0.7},
    {"rising, ends on the block's last sample", 0.1, 0.7, 128, {}, {}, 0.7},
    {"falling", 0.9, -0.3, 100, {}, {}, -0.3},
    {"upper clamp", 0, 1, 100, {}, 0.8, 0.8},
    {"lower clamp", 1, -1, 100, -0.5, {}, -0.5},
};

TYPED_TEST(Easing, RampLandsExactlyOnTheBoundedTargetAndSettlesOneBlockLater)
{
    using T = TypeParam;
    for (auto const& c : kLandingCases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEasing<T>(64);
        e->jumpTo(T(c.from));
        // Turns the wanted length into a step limit: 0.1 to 0.7 in 100 samples gives 0.006 per
        // sample. With a ramp time of 0 the slope alone decides the length. The clamps do not
        // shorten it, as the assertion below uses the unclamped distance.
        e->setMaxStep(T(std::abs(c.to - c.from) / c.length));
        e->setClamps(c.lower ? std::optional<T>(T(*c.lower)) : std::nullopt,
                     c.upper ? std::optional<T>(T(*c.upper)) : std::nullopt);
        e->setTarget(T(c.to), T(0));
        ASSERT_EQ(e->rampLength, c.length);

        double const low = c.lower.value_or(-1e9), high = c.upper.value_or(1e9);
        // The clamp is applied to the finished curve, not to its end point. With an upper bound of
        // 0.8 the value follows the full curve from 0 to 1 and then stays flat once it reaches
        // 0.8.
        auto curve = [&](double t) { return std::clamp(c.from + (c.to - c.from) * smoothStep(t), low, high); };

        e->process(64);
        for (uint32_t i = 0; i < 64; ++i)
            EXPECT_TRUE(closeTo(e->block[i], curve((i + 1.0) / c.length))) << i;

        e->process(64);
        // For a length of 100 this is 36: index 35 is at (64 + 35 + 1) / 100 = 1, the landing
        // sample, and later ones hold. For 128 it is 64, so the landing sample is the block's last
        // and the holding loop below has nothing to check.
        uint32_t const end = c.length - 64; // first sample past the ramp's end
        for (uint32_t i = 0; i < end; ++i)
            EXPECT_TRUE(closeTo(e->block[i], curve((64.0 + i + 1.0) / c.length))) << i;
        for (uint32_t i = end; i < 63; ++i)
            EXPECT_TRUE(closeTo(e->block[i], curve(1.0))) << i;
        // Exact equality is required here, with no tolerance, so rounding left over from the curve
        // must not survive in the landed value.
        EXPECT_EQ(e->block[63], T(c.landsOn));
        EXPECT_EQ(e->current, T(c.landsOn));
        EXPECT_EQ(e->output, T(c.landsOn));
        EXPECT_TRUE(e->isEasing()) << "still easing through the block in which the ramp lands";

        // This block starts with the ramp already finished, so the easing counts as settled and
        // every sample must equal the bounded target exactly.
        e->process(64);
        EXPECT_FALSE(e->isEasing());
        for (uint32_t i = 0; i < 64; ++i)
            EXPECT_EQ(e->block[i], T(c.landsOn)) << i;
    }
}

// Re-targeting --------------------------------------------------------------

struct RetargetCase
{
    std::string name;
    double from, to, newTarget;
    double bound; // the old target, which the continuing slope would pass
};

// After 900 of 1000 samples the rising ramp stands at 0.972, just past the new target 0.97, yet is
// still moving up. The falling row mirrors this with 0.028 and 0.03.
std::vector<RetargetCase> const kRetargetCases = {
    {"rising ramp turned back down", 0, 1, 0.97, 1},
    {"falling ramp turned back up", 1, 0, 0.03, 0},
};

TYPED_TEST(Easing, RetargetedRampKeepsItsSlopeButStaysWithinBothTargets)
{
    using T = TypeParam;
    for (auto const& c : kRetargetCases)
    {
        SCOPED_TRACE(c.name);
        // Multiplying by this sign lets one set of checks serve rising and falling ramps.
        double const direction = c.to > c.from ? 1 : -1;
        auto e = makeEasing<T>(100);
        e->jumpTo(T(c.from));
        e->setMaxStep(T(1.0 / 1000));
        e->setTarget(T(c.to), T(0));
        // Nine blocks of 100 samples put the 1000-sample ramp at u = 0.9, the point at which the
        // reference below takes its slope.
        for (int b = 0; b < 9; ++b)
            e->process(100);

        double const before = e->current;
        e->setTarget(T(c.newTarget), T(0.5));
        e->process(100);
        EXPECT_GT(direction * (e->block[0] - before), 0.0) << "the old slope carries on";
        // Hermite segment from the current value with the old curve's slope at u = 0.9.
        double const g = before, h = c.newTarget, slope = (c.to - c.from) * 6.0 * 0.9 * 0.1, t = 1.0 / 500;
        // Cubic Hermite form with end slope 0: it starts at g with the given slope and reaches h
        // at t = 1. The new segment is 500 samples long, so its first sample is at t = 1/500. The
        // slope is 6 * 0.9 * 0.1 = 0.54 per unit of normalised time and is carried over as it
        // stands.
        double const first = g + slope * t + (3 * (h - g) - 2 * slope) * t * t + (2 * (g - h) + slope) * t * t * t;
        EXPECT_TRUE(closeTo(e->block[0], first));

        double furthest = before;
        // The first block of the new ramp has already been processed, so each pass reads the block
        // before asking for the next. The landing block is still read, since `isEasing` stays true
        // through it. The limit of 20 keeps a ramp that never settles from hanging the test.
        for (int b = 0; b < 20 && e->isEasing(); ++b)
        {
            for (uint32_t i = 0; i < 100; ++i)
                furthest = direction > 0 ? std::max<double>(furthest, e->block[i]) : std::min<double>(furthest, e->block[i]);
            e->process(100);
        }
        // Unbounded, the rising segment would climb to about 1.05 near t = 1/3, so it has to be
        // held at 1. Equality shows both that the bound is reached and that it is not exceeded.
        EXPECT_EQ(furthest, T(c.bound)) << "reaches the old target but never passes it";
        EXPECT_EQ(e->current, T(c.newTarget));
        EXPECT_FALSE(e->isEasing());
    }
}

TYPED_TEST(Easing, RetargetingToTheCurrentValueStopsTheRampThere)
{
    using T = TypeParam;
    auto e = makeEasing<T>();
    e->setTarget(T(1), T(0));
    e->process(64);
    T const here = e->current;

    // Unlike a retarget to a different value, this drops the ramp's slope at once: there is no
    // distance left to cover, and the next block is flat.
    e->setTarget(here, T(0.25));
    EXPECT_FALSE(e->isEasing());
    EXPECT_EQ(e->target, here);
    e->process(64);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(e->block[i], here);
}

// Jumps and the changed flag -----------------------------------------------

TYPED_TEST(Easing, ResetThroughTheRegistryMakesTheNextTargetAJump)
{
    using T = TypeParam;
    // The easing adds itself to the resetter it was built with, which is how the loop below
    // reaches it without naming it.
    auto engine = std::make_shared<QVLResetter>();
    auto e = makeEasing<T>(64, 48000.0, engine);
    e->setTarget(T(0.5), T(0.25));
    e->process(64);

    for (auto* module : engine->modules)
        module->reset();
    // Cleared by hand so that the check below proves that the jump itself raises the flag.
    e->changed = false;
    e->setTarget(T(0.7), T(0.25));
    EXPECT_FALSE(e->isEasing());
    EXPECT_EQ(e->current, T(0.7));
    EXPECT_EQ(e->output, T(0.7));
    EXPECT_TRUE(e->changed);
    e->process(64);
    EXPECT_EQ(e->block[63], T(0.7));

    // A block processed after the reset drops the armed jump.
    e->reset();
    e->process(64);
    e->setTarget(T(0.2), T(0.25));
    EXPECT_TRUE(e->isEasing());
}

// With no limit on the step, the ramp time of 0.25 s is ignored as well, and `output` is up to
// date without a `process` call.
TYPED_TEST(Easing, InfiniteSlopeMakesEveryTargetAJump)
{
    using T = TypeParam;
    auto e = makeEasing<T>();
    e->setMaxStep(std::numeric_limits<T>::infinity());
    for (T value : {T(0.25), T(-3), T(1)})
    {
        e->setTarget(value, T(0.25));
        EXPECT_FALSE(e->isEasing());
        EXPECT_EQ(e->output, value);
    }
}

// A new easing starts with `changed` set. The test clears it after the jump, then shows that
// `setTarget` raises it only when the target differs from the settled value, and does so before
// any block is processed.
TYPED_TEST(Easing, TargetEqualToTheSettledValueChangesNothing)
{
    using T = TypeParam;
    auto e = makeEasing<T>();
    EXPECT_TRUE(e->changed);
    e->jumpTo(T(0.4));
    e->changed = false;

    e->setTarget(T(0.4), T(0.25));
    EXPECT_FALSE(e->changed);
    EXPECT_FALSE(e->isEasing());

    e->setTarget(T(0.6), T(0.25));
    EXPECT_TRUE(e->changed);
}

// However the value was reached (a jump, which fills one sample, or a ramp
// that landed in the block before) and however long the block, a settled
// easing's block holds its value in every sample, with a transform to run
// (decibels to gain) or with none.
TYPED_TEST(Easing, SettledBlockHoldsTheValueInEverySample)
{
    using T = TypeParam;
    for (bool decibels : {true, false})
        for (uint32_t n : {1u, 64u})
        {
            SCOPED_TRACE(::testing::Message() << "decibels=" << decibels << " n=" << n);
            auto e = makeEasing<T>();
            // With the transform attached, -6 and -3 are decibels and come out as about 0.501 and
            // 0.708; without it they come out unchanged. The easing itself still moves in the
            // untransformed domain.
            if (decibels)
                e->addTransform(0);
            e->jumpTo(T(-6));
            EXPECT_TRUE(closeTo(e->output, decibels ? 0.50118723362727 : -6.0)) << "a jump transforms at once";
            e->process(n);
            for (uint32_t i = 0; i < n; ++i)
                EXPECT_TRUE(closeTo(e->block[i], decibels ? 0.50118723362727 : -6.0)) << i;

            // A distance of 3 at 3/8 per sample takes 8 samples, so the ramp lands early in the
            // next block. The block after that must hold the value in all n samples, also when n
            // is 1.
            e->setMaxStep(T(3.0 / 8.0));
            e->setTarget(T(-3), T(0));
            ASSERT_EQ(e->rampLength, 8u);
            e->process(64);
            ASSERT_TRUE(e->isEasing()) << "the block in which the ramp lands";
            e->process(n);
            EXPECT_FALSE(e->isEasing());
            for (uint32_t i = 0; i < n; ++i)
                EXPECT_TRUE(closeTo(e->block[i], decibels ? 0.70794578438413791 : -3.0)) << i;
        }
}

// With a block size of 0 there is no buffer to fill, so `process` is not called. The jump alone
// must run the chain: 3 squared gives 9.
TYPED_TEST(Easing, KeepsItsValueWithoutABlock)
{
    using T = TypeParam;
    auto e = makeEasing<T>(0);
    e->addTransform(4);
    e->setMaxStep(std::numeric_limits<T>::infinity());
    e->setTarget(T(3), T(0));
    EXPECT_EQ(e->output, T(9));
}

TYPED_TEST(Easing, EmptyBlockCallChangesNothing)
{
    using T = TypeParam;
    auto e = makeEasing<T>();
    e->setTarget(T(1), T(0));
    e->process(64);
    T const value = e->current;
    e->process(0);
    EXPECT_EQ(e->current, value);
    // `rampPosition` counts the samples processed since the ramp began, so a call for zero samples
    // leaves it at 64.
    EXPECT_EQ(e->rampPosition, 64u);
}

// Transforms and combinations ------------------------------------------------

double transformReference(uint32_t number, double x)
{
    switch (number)
    {
        case 0: return std::pow(10.0, x / 20.0);
        case 1: return std::exp(x);
        case 2: return std::pow(2.0, x);
        case 3: return std::abs(x);
        case 4: return x * x;
        case 5: return x < 0 ? kNaN : std::sqrt(x);
        case 6: return x < 0 ? kNaN : std::cbrt(x);
        case 7: return x < 0 ? kNaN : std::pow(x, 0.25);
        case 8: return 1.0 - x;
        case 9: return x < 0 ? kNaN : std::log(x);
        default: return x;
    }
}

struct TransformCase
{
    uint32_t number;
    double input;
    double expected;
};

std::vector<TransformCase> const kTransformCases = {
    {0, -6, 0.501187}, {0, 20, 10},         {1, 1, 2.718281828}, {2, 3, 8},        {3, -2.5, 2.5},
    {4, -3, 9},        {5, 16, 4},          {5, -4, kNaN},       {6, 27, 3},       {6, -8, kNaN},
    {7, 16, 2},        {7, -16, kNaN},      {8, 0.25, 0.75},     {9, 2.718281828459045, 1}, {9, -1, kNaN},
    {42, 1.5, 1.5},
};

TYPED_TEST(Easing, EveryTransformSettledAndPerSample)
{
    using T = TypeParam;
    for (auto const& c : kTransformCases)
    {
        SCOPED_TRACE("transform " + std::to_string(c.number) + " of " + std::to_string(c.input));
        auto e = makeEasing<T>();
        e->addTransform(c.number);
        e->jumpTo(T(c.input));
        e->process(64);
        // Wider than `closeTo` allows for double because table values such as 0.501187 are
        // rounded. The check against `transformReference` that follows applies the tighter limit.
        double const tolerance = std::isnan(c.expected) ? 0 : 1e-6 * std::max(1.0, std::abs(c.expected));
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(e->output));
        else
            EXPECT_NEAR(e->output, c.expected, tolerance);
        // The input is cast to T first, so the reference starts from the same rounded value that
        // the easing holds.
        EXPECT_TRUE(closeTo(e->block[63], transformReference(c.number, T(c.input))));

        // Ramping: each sample is the transform of the raw curve.
        auto raw = makeEasing<T>();
        // Both easings get the same ramp, but `raw` has no chain, so its block is the
        // untransformed curve. A change of 1 at 1/100 per sample takes 100 samples, so all 64
        // checked here are still moving.
        for (auto* x : {e.get(), raw.get()})
        {
            x->jumpTo(T(c.input));
            x->setMaxStep(T(1.0 / 100));
            x->setTarget(T(c.input + 1), T(0));
            x->process(64);
        }
        for (uint32_t i = 0; i < 64; ++i)
            EXPECT_TRUE(closeTo(e->block[i], transformReference(c.number, raw->block[i]))) << i;
        EXPECT_TRUE(closeTo(e->output, e->block[63]));
    }
}

// Here v is the easing's own value and w the operand's. The two powers differ only in which side
// is the base: for v = 3 and w = 4, kind 2 gives 81 and kind 3 gives 64. Unknown kinds return v.
double combinationReference(uint32_t kind, double v, double w)
{
    switch (kind)
    {
        case 0: return v * w;
        case 1: return v / w;
        case 2: return std::pow(v, w);
        case 3: return std::pow(w, v);
        default: return v;
    }
}

struct CombinationCase
{
    uint32_t kind;
    double expected; // for v = 3, w = 4
};

std::vector<CombinationCase> const kCombinationCases = {{0, 12}, {1, 0.75}, {2, 81}, {3, 64}, {7, 3}};

TYPED_TEST(Easing, EveryCombinationSettledAndWhileEitherSideMoves)
{
    using T = TypeParam;
    for (auto const& c : kCombinationCases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        auto w = makeEasing<T>();
        auto v = makeEasing<T>();
        v->addCombination(c.kind, w.get());
        w->jumpTo(T(4));
        v->jumpTo(T(3));
        // The operand goes first, so that `v` combines with the operand's values for this same
        // block.
        w->process(64);
        v->process(64);
        EXPECT_FALSE(v->isEasing());
        EXPECT_TRUE(closeTo(v->output, c.expected));
        EXPECT_TRUE(closeTo(v->block[63], c.expected));

        // Only the operand moves: this easing turns per-sample all the same.
        w->setTarget(T(5), T(0.01));
        w->process(64);
        v->process(64);
        EXPECT_TRUE(v->isEasing());
        // `ramping` describes the easing's own ramp alone, whereas `isEasing` also covers its
        // operands.
        EXPECT_FALSE(v->ramping);
        for (uint32_t i = 0; i < 64; ++i)
            EXPECT_TRUE(closeTo(v->block[i], combinationReference(c.kind, 3, w->block[i]))) << i;
        EXPECT_EQ(v->output, v->block[63]);

        // Only this easing moves.
        w->jumpTo(T(4));
        auto raw = makeEasing<T>();
        // `raw` makes the same move without a combination and supplies the left-hand value for the
        // reference.
        for (auto* x : {v.get(), raw.get()})
        {
            x->jumpTo(T(3));
            x->setTarget(T(2), T(0.01));
        }
        w->process(64);
        v->process(64);
        raw->process(64);
        for (uint32_t i = 0; i < 64; ++i)
            EXPECT_TRUE(closeTo(v->block[i], combinationReference(c.kind, raw->block[i], 4))) << i;
    }
}

TYPED_TEST(Easing, ChainRunsInTheOrderItWasBuilt)
{
    using T = TypeParam;
    auto w = makeEasing<T>();
    auto v = makeEasing<T>();
    // Only this order gives the expected result: -6 dB becomes about 0.501, times 2 is about
    // 1.002, and its logarithm is about 0.0024. Taking the logarithm first would give NaN for -6.
    v->addTransform(0);
    v->addCombination(0, w.get());
    v->addTransform(9);
    w->jumpTo(T(2));
    v->jumpTo(T(-6));
    w->process(64);
    v->process(64);
    EXPECT_TRUE(closeTo(v->output, std::log(2.0 * std::pow(10.0, -6.0 / 20.0))));
}

// A settled value keeps the chain's last result only while neither its own
// value nor an operand's has changed, down to the sign of a zero.
TYPED_TEST(Easing, SettledChainFollowsEveryChangeOfEitherSide)
{
    using T = TypeParam;
    auto w = makeEasing<T>();
    auto v = makeEasing<T>();
    v->addCombination(1, w.get());
    v->addTransform(4);
    struct Step
    {
        T v, w;
        double expected; // (v / w)²
    };
    double const inf = std::numeric_limits<double>::infinity();
    // The repeated first row checks an unchanged pair, and the following rows change one side at a
    // time. Both zero divisors end at positive infinity after squaring, 0 / 0 gives NaN, and the
    // last row shows that a kept NaN does not stick.
    std::vector<Step> const steps = {
        {T(3), T(4), 0.5625}, {T(3), T(4), 0.5625}, {T(6), T(4), 2.25}, {T(6), T(2), 9.0},
        {T(6), T(0), inf},    {T(6), T(-0.0), inf}, {T(-0.0), T(-0.0), std::nan("")}, {T(6), T(2), 9.0},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        w->jumpTo(steps[i].w);
        v->jumpTo(steps[i].v);
        // The first block has to pick up the change; the second, with nothing changed, has to give
        // the same result again.
        for (int block = 0; block < 2; ++block)
        {
            w->process(64);
            v->process(64);
            if (std::isnan(steps[i].expected))
                EXPECT_TRUE(std::isnan(v->output));
            else if (std::isinf(steps[i].expected))
                EXPECT_EQ(v->output, std::numeric_limits<T>::infinity());
            else
                EXPECT_TRUE(closeTo(v->output, steps[i].expected));
        }
    }

    // v / w before squaring tells 0 from −0.
    auto sign = makeEasing<T>();
    sign->addCombination(1, w.get());
    // 0 and -0 compare equal, so a plain equality test would miss this change, yet 1 / 0 and 1 /
    // -0 are infinities of opposite sign. The sequence switches in both directions.
    for (T const zero : {T(0), T(-0.0), T(0)})
    {
        w->jumpTo(zero);
        sign->jumpTo(T(1));
        w->process(64);
        sign->process(64);
        EXPECT_EQ(sign->output, std::signbit(zero) ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity());
    }

    auto root = makeEasing<T>();
    root->addTransform(5); // the square root keeps the sign of a zero
    for (T const zero : {T(0), T(-0.0), T(0)})
    {
        root->jumpTo(zero);
        root->process(64);
        EXPECT_EQ(std::signbit(root->output), std::signbit(zero));
    }

    // A transform added after a result was kept takes part at once.
    w->jumpTo(T(2));
    w->process(64);
    v->process(64);
    v->addTransform(5);
    w->process(64);
    v->process(64);
    EXPECT_TRUE(closeTo(v->output, 3.0));
}

// A refused call leaves the chain as it was. Since `isEasing` follows operands recursively, two
// easings that referred to each other would have no end to that walk.
TYPED_TEST(Easing, CombinationsRefuseMissingSelfAndDirectCycles)
{
    using T = TypeParam;
    auto a = makeEasing<T>();
    auto b = makeEasing<T>();
    auto c = makeEasing<T>();
    a->addCombination(0, nullptr);
    a->addCombination(0, a.get());
    EXPECT_TRUE(a->chain.empty());

    a->addCombination(0, b.get());
    b->addCombination(0, a.get());
    EXPECT_EQ(a->chain.size(), 1u);
    EXPECT_TRUE(b->chain.empty());

    // isEasing follows operands of operands.
    b->addCombination(0, c.get());
    c->setTarget(T(1), T(0));
    EXPECT_TRUE(a->isEasing());
    EXPECT_FALSE(a->ramping);
}

// Equal-power crossfade ------------------------------------------------------

template <typename T>
struct CrossfadeSignals
{
    // `out` starts at -99, a value the inputs never take, so a sample left unwritten shows up in
    // the comparison.
    std::vector<T> a = std::vector<T>(64), b = std::vector<T>(64), out = std::vector<T>(64, T(-99)), scratch = std::vector<T>(64);
    CrossfadeSignals()
    {
        for (size_t i = 0; i < 64; ++i)
        {
            a[i] = T(std::sin(0.1 * i));
            b[i] = T(0.5 - 0.01 * i);
        }
    }
};

TYPED_TEST(Easing, SettledCrossfadeCopiesOrWeightsTheInputs)
{
    using T = TypeParam;
    auto e = makeEasing<T>();
    CrossfadeSignals<T> s;
    // A copy is needed because the next crossfade writes its output over `s.a`.
    auto const a = s.a;

    e->jumpTo(T(1));
    e->process(64);
    e->crossfadeEqualPower(s.scratch.data(), s.a.data(), s.b.data(), s.a.data(), 64);
    // At the end positions the match is exact: 1 yields the first input and 0 the second. This
    // also holds when the output is the first input itself.
    EXPECT_EQ(s.a, a);
    e->crossfadeEqualPower(s.scratch.data(), s.a.data(), s.b.data(), s.out.data(), 64);
    EXPECT_EQ(s.out, s.a);

    e->jumpTo(T(0));
    e->process(64);
    e->crossfadeEqualPower(s.scratch.data(), s.a.data(), s.b.data(), s.out.data(), 64);
    EXPECT_EQ(s.out, s.b);

    e->jumpTo(T(0.5));
    e->process(64);
    e->crossfadeEqualPower(s.scratch.data(), s.a.data(), s.b.data(), s.out.data(), 64);
    // Halfway, both weights are sin(45°) = cos(45°) = 0.7071, so the squares of the weights add up
    // to 1.
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(s.out[i], 0.70710678 * (s.a[i] + s.b[i]), 1e-6) << i;
}

TYPED_TEST(Easing, MovingCrossfadeWeightsEverySampleWhateverTheOutputAliases)
{
    using T = TypeParam;
    enum class Out { Separate, IntoA, IntoB };
    for (Out where : {Out::Separate, Out::IntoA, Out::IntoB})
    {
        SCOPED_TRACE(static_cast<int>(where));
        auto e = makeEasing<T>();
        e->setTarget(T(1), T(0.01));
        e->process(64);
        ASSERT_TRUE(e->isEasing());

        CrossfadeSignals<T> s;
        // The references need the original inputs, which the call overwrites when the output
        // aliases one of them.
        auto const a = s.a, b = s.b;
        T* out = where == Out::IntoA ? s.a.data() : where == Out::IntoB ? s.b.data() : s.out.data();
        e->crossfadeEqualPower(s.scratch.data(), s.a.data(), s.b.data(), out, 64);
        for (size_t i = 0; i < 64; ++i)
        {
            // Position 0 to 1 maps to an angle of 0 to π/2. The angle is taken from each sample of
            // the block, not once per block.
            double const theta = e->block[i] * 1.5707963267948966;
            EXPECT_NEAR(out[i], a[i] * std::sin(theta) + b[i] * std::cos(theta), 1e-6) << i;
        }
    }
}

// Per-sample exponent --------------------------------------------------------

struct ExponentCase
{
    double exponent;
    double x;
    double expected;
};

// Negative exponents and negative bases both count as 0, and 0 to the power 0 is 1. Hence -2 with
// exponent -0.5 gives 1, while -2 with exponent 2 gives 0 rather than 4.
std::vector<ExponentCase> const kExponentCases = {
    {-0.5, 3, 1}, {-0.5, -2, 1}, {0, 0, 1},   {0, 5, 1},      {1, -2, 0},
    {1, 3, 3},    {2, 3, 9},     {2, -2, 0},  {0.5, 0, 0},    {0.5, 2, 1.4142135623730951},
};

TEST(EasingExponent, SettledExponentTable)
{
    for (auto const& c : kExponentCases)
    {
        SCOPED_TRACE(std::to_string(c.exponent) + " on " + std::to_string(c.x));
        auto e = makeEasing<double>();
        e->jumpTo(c.exponent);
        e->process(64);
        std::vector<double> x(64, c.x);
        e->applyAsExponent(x.data(), 64);
        for (double y : x)
            EXPECT_NEAR(y, c.expected, 1e-12);
    }
}

TEST(EasingExponent, MovingExponentIsClampedAtZeroPerSample)
{
    auto e = makeEasing<double>();
    e->jumpTo(-1);
    // The distance of 2 takes exactly 64 samples, so the exponent crosses 0 at index 31 and
    // reaches 1 on the last sample. Up to the crossing the results are 1; after it they rise
    // towards 2.
    e->setMaxStep(2.0 / 64);
    e->setTarget(1, 0);
    e->process(64);
    ASSERT_TRUE(e->isEasing());

    std::vector<double> x(64, 2.0);
    // Index 5 lies where the exponent is still negative, so both clamps apply there and the result
    // is 0 to the power 0, which is 1.
    x[5] = -3; // negative bases count as 0
    e->applyAsExponent(x.data(), 64);
    for (uint32_t i = 0; i < 64; ++i)
    {
        double const base = i == 5 ? 0.0 : 2.0;
        EXPECT_NEAR(x[i], std::pow(base, std::max(e->block[i], 0.0)), 1e-12) << i;
    }
}

} // namespace

} // namespace smoothed_value_test
