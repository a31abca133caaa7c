/*
 * Checks what surrounds the arithmetic of a kernel set: its reported constants, its handling of
 * the MXCSR control register, its choice by level and FMA flag, and the edge behaviour of the
 * biquad cascade. Expected constants come from the KernelSet parameter, so the list of sets and
 * the classes must agree. The selection test replaces the global vQVL_currentSIMD and has to reset
 * it before it ends, and the tests that write MXCSR hold a ControlRegisterGuard for the same
 * reason.
 */
#include "tests/vector/sets/KernelSetFixture.h"

#include "vector/QVLArray.h"
#include "vector/QVLSelection.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

namespace kernel_set_frame_test {

using namespace kernelsets;

namespace
{

class KernelSetFrame : public KernelSetTest
{
};

TEST_P(KernelSetFrame, QueriesGiveTheSetsConstants)
{
    auto const& set = GetParam();
    EXPECT_EQ(kernels().getAlignment(), set.alignment);
    EXPECT_EQ(kernels().getNumParallel(static_cast<float const*>(nullptr)), set.lanes.floats);
    EXPECT_EQ(kernels().getNumParallel(static_cast<double const*>(nullptr)), set.lanes.doubles);

    alignas(64) static float floats[64];
    alignas(64) static double doubles[32];
    auto const* base = reinterpret_cast<unsigned char const*>(floats);
    EXPECT_TRUE(kernels().getIsAligned(static_cast<float const*>(nullptr)));
    EXPECT_TRUE(kernels().getIsAligned(static_cast<double const*>(nullptr)));
    // The buffer starts on a 64-byte boundary, so the offset alone decides alignment. For an
    // alignment of 32, only offsets 0, 32, 64, 96 and 128 pass.
    for (unsigned offset = 0; offset <= 128; offset += 4)
    {
        SCOPED_TRACE(offset);
        auto const* p = reinterpret_cast<float const*>(base + offset);
        EXPECT_EQ(kernels().getIsAligned(p), offset % set.alignment == 0);
    }
    EXPECT_TRUE(kernels().getIsAligned(doubles));
    // Four doubles are 32 bytes, which is aligned for sets of 16 and 32 but not for 64.
    EXPECT_EQ(kernels().getIsAligned(doubles + 4), 32 % set.alignment == 0);
    EXPECT_FALSE(kernels().getIsAligned(doubles + 1));
}

TEST_P(KernelSetFrame, DenormalModesSetAndClearBothBitsAlone)
{
    ControlRegisterGuard guard;
    // Bit 15 (0x8000) is flush-to-zero and bit 6 (0x0040) is denormals-are-zero.
    EXPECT_EQ(kernels().getDAZFTZMask(), 0x8040);

    struct Case
    {
        unsigned int before;
        bool on;
        unsigned int after;
    };
    // Switching off must clear both bits even when just one was set, as in 0x1FC0 and 0x9F80. The
    // last case starts with a rounding-mode bit set, which must survive: 0x3F80 with 0x8040 added
    // is 0xBFC0.
    for (auto c : {Case {0x1F80, true, 0x9FC0}, Case {0x9FC0, false, 0x1F80}, Case {0x1FC0, false, 0x1F80},
                   Case {0x9F80, false, 0x1F80}, Case {0x3F80, true, 0xBFC0}})
    {
        SCOPED_TRACE(c.before);
        _mm_setcsr(c.before);
        kernels().setDAZFTZ(c.on);
        EXPECT_EQ(_mm_getcsr(), c.after);
    }
}

TEST_P(KernelSetFrame, ControlRegisterRoundTripsAndKeepsReservedBitsClear)
{
    ControlRegisterGuard guard;
    _mm_setcsr(0x9FC0);
    long const value = kernels().getCSR();
    EXPECT_EQ(value, 0x9FC0);
    EXPECT_EQ(static_cast<unsigned long>(value) >> 16, 0u);

    kernels().setCSR(0x1F80);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    // The processor faults when a reserved upper bit is loaded into MXCSR, so setCSR has to drop
    // the upper half of its argument. Only 0x9FC0 may arrive.
    kernels().setCSR(value | (long {0x5A5A} << 16));
    EXPECT_EQ(_mm_getcsr(), 0x9FC0u);
}

TEST_P(KernelSetFrame, SelectionMakesThisClassAndAlignsArraysToIt)
{
    auto const& set = GetParam();
    if (set.selectionLevel == 0)
        GTEST_SKIP() << set.name << " is never chosen by selection";

    auto const made = GetSIMDFor(set.selectionLevel, set.selectionFma);
    ASSERT_NE(made, nullptr);
    auto const direct = set.create();
    // Both operands are dereferenced, so typeid compares the classes of the objects and not the
    // pointer types.
    EXPECT_EQ(typeid(*made), typeid(*direct));

    QVLSIMD* const previous = vQVL_currentSIMD;
    ASSERT_TRUE(vQVL_vSSETestInit(set.selectionLevel, set.selectionFma));
    // From here to the reset the checks are EXPECTs: a failing one does not leave the test with
    // the global selection still switched.
    EXPECT_EQ(typeid(*vQVL_currentSIMD), typeid(*direct));
    EXPECT_EQ(vQVL_currentSIMD->getAlignment(), set.alignment);
    {
        // The arrays are created under the selected set and destroyed at the closing brace, before
        // the reset changes the selection.
        QVLArray<float> floats(37, true);
        QVLArray<double> doubles(37, true);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(floats.data()) % set.alignment, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(doubles.data()) % set.alignment, 0u);
    }
    EXPECT_TRUE(vQVL_wrapperReset());
    EXPECT_NE(vQVL_currentSIMD, nullptr);
    (void) previous;
}

// Runs the biquad checks for one element type. Each section takes six coefficients, the fourth of
// which is a0, and two state values, so two sections need twelve and four.
template <typename T>
void expectBiquadFrame(QVLSIMD const& k)
{
    std::vector<T> rows {T(0.3), T(-0.2), T(0.1), T(1), T(-0.5), T(0.25), T(0.7), T(0.1), T(-0.05), T(1), T(0.2), T(0.1)};
    std::vector<T> data {T(1), T(-0.5), T(0.25), T(2), T(-1), T(0.125), T(0.5), T(-0.75), T(0.3)};

    // Nothing is touched without samples or sections.
    std::vector<T> untouched = data, state {T(0.5), T(-0.5), T(0.25), T(0.125)};
    std::vector<T> const stateBefore = state;
    k.vBiquadProcess(untouched.data(), 0, rows.data(), state.data(), 2);
    k.vBiquadProcess(untouched.data(), 9, rows.data(), state.data(), 0);
    EXPECT_EQ(untouched, data);
    EXPECT_EQ(state, stateBefore);

    // An identity section leaves finite data and a zero state alone, whatever a0 holds.
    for (T a0 : {T(1), T(0), std::numeric_limits<T>::quiet_NaN()})
    {
        // Since a0 may be 0 or NaN without effect, the kernel must not divide by it; coefficients
        // have to arrive already normalised.
        std::vector<T> identity {T(1), T(0), T(0), a0, T(0), T(0)}, passed = data, zero(2, T(0));
        k.vBiquadProcess(passed.data(), 9, identity.data(), zero.data(), 1);
        EXPECT_EQ(passed, data);
        EXPECT_EQ(zero, std::vector<T>(2, T(0)));
    }

    // A block in two calls equals one call.
    std::vector<T> whole = data, split = data, wholeState(4, T(0)), splitState(4, T(0));
    // The state has to carry the full history across the cut between samples 4 and 5. The
    // comparison is by bytes, so even a rounding difference between the two paths fails.
    k.vBiquadProcess(whole.data(), 9, rows.data(), wholeState.data(), 2);
    k.vBiquadProcess(split.data(), 4, rows.data(), splitState.data(), 2);
    k.vBiquadProcess(split.data() + 4, 5, rows.data(), splitState.data(), 2);
    EXPECT_EQ(0, std::memcmp(whole.data(), split.data(), whole.size() * sizeof(T)));
    EXPECT_EQ(0, std::memcmp(wholeState.data(), splitState.data(), wholeState.size() * sizeof(T)));

    // A NaN latches into the data and the state.
    std::vector<T> poisoned = data, poisonedState(4, T(0));
    poisoned[3] = std::numeric_limits<T>::quiet_NaN();
    k.vBiquadProcess(poisoned.data(), 9, rows.data(), poisonedState.data(), 2);
    // Samples 0 to 2 come out before the NaN and stay finite. From sample 3 on the feedback keeps
    // each output NaN, and the first section's output passes it into the second section's state.
    for (size_t i = 0; i < poisoned.size(); ++i)
        EXPECT_EQ(std::isnan(poisoned[i]), i >= 3) << i;
    for (T s : poisonedState)
        EXPECT_TRUE(std::isnan(s));
}

TEST_P(KernelSetFrame, BiquadCascadeTouchesNothingWhenEmptyAndLatchesNaN)
{
    expectBiquadFrame<float>(kernels());
    expectBiquadFrame<double>(kernels());
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(KernelSetFrame);

} // namespace

} // namespace kernel_set_frame_test
