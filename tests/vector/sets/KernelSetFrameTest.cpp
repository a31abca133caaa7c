#include "tests/vector/sets/KernelSetFixture.h"

#include "vector/QVLArray.h"
#include "vector/QVLSelection.h"

#include <xmmintrin.h>

#include <cstdint>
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
    for (unsigned offset = 0; offset <= 128; offset += 4)
    {
        SCOPED_TRACE(offset);
        auto const* p = reinterpret_cast<float const*>(base + offset);
        EXPECT_EQ(kernels().getIsAligned(p), offset % set.alignment == 0);
    }
    EXPECT_TRUE(kernels().getIsAligned(doubles));
    EXPECT_EQ(kernels().getIsAligned(doubles + 4), 32 % set.alignment == 0);
    EXPECT_FALSE(kernels().getIsAligned(doubles + 1));
}

TEST_P(KernelSetFrame, DenormalModesSetAndClearBothBitsAlone)
{
    ControlRegisterGuard guard;
    EXPECT_EQ(kernels().getDAZFTZMask(), 0x8040);

    struct Case
    {
        unsigned int before;
        bool on;
        unsigned int after;
    };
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
    EXPECT_EQ(typeid(*made), typeid(*direct));

    QVLSIMD* const previous = vQVL_currentSIMD;
    ASSERT_TRUE(vQVL_vSSETestInit(set.selectionLevel, set.selectionFma));
    EXPECT_EQ(typeid(*vQVL_currentSIMD), typeid(*direct));
    EXPECT_EQ(vQVL_currentSIMD->getAlignment(), set.alignment);
    {
        QVLArray<float> floats(37, true);
        QVLArray<double> doubles(37, true);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(floats.data()) % set.alignment, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(doubles.data()) % set.alignment, 0u);
    }
    EXPECT_TRUE(vQVL_wrapperReset());
    EXPECT_NE(vQVL_currentSIMD, nullptr);
    (void) previous;
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(KernelSetFrame);

} // namespace

} // namespace kernel_set_frame_test
