/*
 * Checks how the SSE4.1 kernel and vQVL_dazftzSentry read, change and restore MXCSR, the
 * per-thread floating-point control register. Tests of the register run a step through underCsr,
 * which loads a starting value, runs the step and puts the thread's own value back before anything
 * is compared. The sentry tests rely on its destructor running inside that step, so the register
 * handed back is the one it left behind.
 */
#include "vector/QVLSSE41.h"
#include "vector/vQVL_dazftzSentry.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <functional>
#include <limits>

namespace floating_point_guard_test {

namespace
{

constexpr unsigned int kDefault = 0x1F80;       // every exception masked, round to nearest
constexpr unsigned int kBothBits = 0x9FC0;      // default plus denormals-are-zero and flush-to-zero
// The default plus 0x8000, the flush-to-zero bit alone.
constexpr unsigned int kFlushOnly = 0x9F80;
// The default plus 0x0040, the denormals-are-zero bit alone.
constexpr unsigned int kDenormalsOnly = 0x1FC0;
// Both rounding-control bits; combined with another value by OR, as it masks no exceptions itself.
constexpr unsigned int kRoundTowardZero = 0x6000;
// The default with bit 0x0200 cleared.
constexpr unsigned int kZeroDivideUnmasked = 0x1D80;

/**
    Restores the thread's MXCSR after each test. `underCsr` runs a step with a
    given starting register and hands back the register it left, restoring the
    saved value before any check runs under an unusual mode.
*/
class FloatingPointGuard : public ::testing::Test
{
protected:
    void SetUp() override { mSaved = _mm_getcsr(); }
    void TearDown() override { _mm_setcsr(mSaved); }

    // The register must be read before the saved value goes back, or every test would see mSaved.
    // If the step throws, TearDown still restores it.
    unsigned int underCsr(unsigned int start, std::function<void()> const& step)
    {
        _mm_setcsr(start);
        step();
        unsigned int const left = _mm_getcsr();
        _mm_setcsr(mSaved);
        return left;
    }

    QVLSSE41 const kernel;

private:
    unsigned int mSaved = 0;
};

} // namespace

TEST_F(FloatingPointGuard, KernelReadsAndWritesTheRegister)
{
    EXPECT_EQ(kernel.getDAZFTZMask(), 0x8040);

    long read = 0;
    underCsr(kBothBits | kRoundTowardZero, [&] { read = kernel.getCSR(); });
    EXPECT_EQ(read, long(kBothBits | kRoundTowardZero));

    // Only the low 32 bits are loaded.
    long const withHighBits = (0x7FFFFFFFL << 32) | kBothBits;
    EXPECT_EQ(underCsr(kDefault, [&] { kernel.setCSR(withHighBits); }), kBothBits);
}

TEST_F(FloatingPointGuard, SetDAZFTZChangesOnlyItsTwoBits)
{
    struct Case
    {
        unsigned int start;
        bool on;
        unsigned int expected;
    };
    // Starting with just one of the bits set shows that each is set or cleared whatever the other
    // holds. The rows with another rounding mode or exception mask show that the rest is kept:
    // 0x1D80 becomes 0x9DC0.
    const Case cases[] = {
        {kDefault, true, kBothBits},
        {kBothBits, false, kDefault},
        {kFlushOnly, true, kBothBits},
        {kDenormalsOnly, false, kDefault},
        {kDefault | kRoundTowardZero, true, kBothBits | kRoundTowardZero},
        {kBothBits | kRoundTowardZero, false, kDefault | kRoundTowardZero},
        {kZeroDivideUnmasked, true, kZeroDivideUnmasked | 0x8040},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << (c.on ? " on" : " off"));
        EXPECT_EQ(underCsr(c.start, [&] { kernel.setDAZFTZ(c.on); }), c.expected);
    }
}

TEST_F(FloatingPointGuard, SentrySetsBothBitsAndRestoresTheSavedValue)
{
    struct Case
    {
        unsigned int start;
        unsigned int inside;
    };
    const Case cases[] = {
        {kDefault, kBothBits},
        {kBothBits, kBothBits},
        {kFlushOnly, kBothBits},
        {kDenormalsOnly, kBothBits},
        {kDefault | kRoundTowardZero, kBothBits | kRoundTowardZero},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.start);
        unsigned int inside = 0;
        // The sentry is destroyed as the lambda returns, before underCsr reads the register, so
        // after shows the restored value.
        unsigned int const after = underCsr(c.start, [&] {
            vQVL_dazftzSentry sentry;
            inside = _mm_getcsr();
        });
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(after, c.start);
    }
}

TEST_F(FloatingPointGuard, SentryUndoesChangesMadeInsideItsScope)
{
    // The sentry puts back the whole saved register, not just its two bits, so the rounding mode
    // set inside is lost as well.
    unsigned int const after = underCsr(kDefault, [] {
        vQVL_dazftzSentry sentry;
        _mm_setcsr(kBothBits | kRoundTowardZero);
    });
    EXPECT_EQ(after, kDefault);
}

// A guard that changed nothing writes nothing at its end either: a change
// made inside its scope survives it.
TEST_F(FloatingPointGuard, SentryThatFoundBothBitsWritesNothing)
{
    unsigned int const after = underCsr(kBothBits, [] {
        vQVL_dazftzSentry sentry;
        _mm_setcsr(kBothBits | kRoundTowardZero);
    });
    EXPECT_EQ(after, kBothBits | kRoundTowardZero);
}

TEST_F(FloatingPointGuard, NestedSentriesLeaveTheRestoreToTheOuter)
{
    unsigned int afterInner = 0;
    // The inner sentry finds both bits already set by the outer one and so leaves 0xFFC0 in place
    // at its end. The outer one saw 0x1F80 and restores it.
    unsigned int const afterOuter = underCsr(kDefault, [&] {
        vQVL_dazftzSentry outer;
        {
            vQVL_dazftzSentry inner;
            _mm_setcsr(kBothBits | kRoundTowardZero);
        }
        afterInner = _mm_getcsr();
    });
    EXPECT_EQ(afterInner, kBothBits | kRoundTowardZero);
    EXPECT_EQ(afterOuter, kDefault);
}

TEST_F(FloatingPointGuard, SentryFlushesDenormalResults)
{
    // Volatile keeps the products from being computed at compile time, where the register has no
    // effect. Half of the smallest normal float, 2^-127, is a denormal that float holds exactly.
    volatile float const smallest = std::numeric_limits<float>::min();
    volatile float guarded = 1.0f;
    volatile float unguarded = 0.0f;
    underCsr(kDefault, [&] {
        // Has to run before the sentry exists, to show that the same product survives without it.
        unguarded = smallest * 0.5f;
        vQVL_dazftzSentry sentry;
        guarded = smallest * 0.5f;
    });
    EXPECT_EQ(guarded, 0.0f);
    EXPECT_EQ(unguarded, std::numeric_limits<float>::min() * 0.5f);
}

} // namespace floating_point_guard_test
