/*
 * Feeds invented register values to the processor probe and checks the level it reports, the
 * kernel class chosen from it and the rules for installing a kernel; the last tests use the real
 * processor. A test builds a profile with processorAt(), alters it, and passes it to use(), which
 * redirects the probe and drops the cached level before anything is queried. The reader, the
 * cached level and vQVL_currentSIMD are global, so the fixture restores them after each of its
 * tests.
 */
#include "vector/QVLAVX.h"
#include "vector/QVLAVX2FMA.h"
#include "vector/QVLAVX512F.h"
#include "vector/QVLAVXFMA.h"
#include "vector/QVLArray.h"
#include "vector/QVLCPUDetect.h"
#include "vector/QVLSSE41.h"
#include "vector/QVLSelection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace selection_test {

namespace
{

constexpr std::uint32_t bit(int n)
{
    // The shift is done on an unsigned value, so n may run from 0 to 31; bit(5) is 32.
    return 1u << n;
}

/**
    A processor made of registers. Leaves beyond the reported maximum answer
    with every bit set, as a real processor may answer garbage, so reading one
    shows in the level; the reads themselves are recorded too.
*/
class FakeProcessor final : public QVLCPUReader
{
public:
    // High enough to report leaves 7 and 0xD. Tests lower it to 6 or 0xC to hide one of them.
    std::uint32_t maxLeaf = 0xD;
    // Zeroed, as are the feature fields below, so a default processor has no features and sits at
    // level 0.
    QVLCPURegisters leaf1 {};
    std::uint32_t leaf7Ebx = 0;
    std::uint32_t leafDEax = 0;
    // Just high enough to report the leaf that holds extendedEcx; 0x80000000 hides that leaf.
    std::uint32_t maxExtendedLeaf = 0x80000001u;
    std::uint32_t extendedEcx = 0;
    std::uint64_t xcr0 = 0;

    // The readers are const, so what they record has to be mutable. Tests look at these fields
    // after the probe has run.
    mutable int cpuidCalls = 0;
    mutable bool readUnreportedLeaf = false;
    mutable bool xgetbvWithoutOsxsave = false;

    // The second argument is ignored, so leaves 7 and 0xD answer alike for every subleaf.
    QVLCPURegisters cpuid(std::uint32_t leaf, std::uint32_t) const override
    {
        ++cpuidCalls;
        // Basic and extended leaves have separate maxima. With maxLeaf 6, leaf 7 counts as
        // unreported while 0x80000000 is still answered.
        bool const extended = leaf >= 0x80000000u;
        if ((extended && leaf > maxExtendedLeaf) || (! extended && leaf > maxLeaf))
        {
            readUnreportedLeaf = true;
            return {~0u, ~0u, ~0u, ~0u};
        }
        switch (leaf)
        {
            // Register values are listed in the order EAX, EBX, ECX, EDX.
            case 0: return {maxLeaf, 0, 0, 0};
            case 1: return leaf1;
            case 7: return {0, leaf7Ebx, 0, 0};
            case 0xD: return {leafDEax, 0, 0, 0};
            case 0x80000000u: return {maxExtendedLeaf, 0, 0, 0};
            case 0x80000001u: return {0, 0, extendedEcx, 0};
            default: return {};
        }
    }

    std::uint64_t xgetbv(std::uint32_t) const override
    {
        // On a real processor XGETBV raises an invalid-opcode fault unless the system has enabled
        // it, which the OSXSAVE bit reports. The fake cannot fault, so it records the forbidden
        // call.
        if ((leaf1.ecx & bit(27)) == 0)
            xgetbvWithoutOsxsave = true;
        return xcr0;
    }
};

/** A processor with every feature of the levels up to `level` and nothing beyond. */
FakeProcessor processorAt(int level)
{
    // The steps below add up: a level gets its own bits and those of all lower levels. Level 0 or
    // less leaves the processor bare.
    FakeProcessor p;
    if (level >= 1)
        p.leaf1.edx |= bit(0) | bit(15) | bit(23) | bit(24) | bit(25);
    if (level >= 2)
        p.leaf1.edx |= bit(26);
    if (level >= 3)
        p.leaf1.ecx |= bit(0);
    if (level >= 4)
        p.leaf1.ecx |= bit(9);
    if (level >= 5)
        p.leaf1.ecx |= bit(19);
    // This level needs SSE4.2 and POPCNT together; with only one of them the probe must stay at 5.
    if (level >= 6)
        p.leaf1.ecx |= bit(20) | bit(23);
    if (level >= 7)
    {
        // The AVX bit alone is not enough: OSXSAVE must be set, and XCR0 must show that the system
        // saves SSE state (bit 1) and AVX state (bit 2).
        p.leaf1.ecx |= bit(27) | bit(28);
        p.xcr0 |= bit(0) | bit(1) | bit(2);
    }
    if (level >= 8)
        p.leaf7Ebx |= bit(5);
    if (level >= 9)
    {
        // Level 9 needs AVX-512F, three further XCR0 bits, and bits 5 and 6 in leaf 0xD. Losing a
        // single one of them drops the result to 8.
        p.leaf7Ebx |= bit(16);
        p.xcr0 |= bit(5) | bit(6) | bit(7);
        p.leafDEax |= bit(5) | bit(6);
    }
    return p;
}

// FMA3 is kept out of processorAt() because it is not part of the level: a processor of level 7 or
// more may have it or lack it. The profile is taken by value, so the caller's object stays as it
// was.
FakeProcessor withFMA3(FakeProcessor p)
{
    p.leaf1.ecx |= bit(12);
    return p;
}

/** Points the probe at a fake processor; afterwards the real processor and a real kernel are back. */
class SelectionTest : public ::testing::Test
{
protected:
    // Only the address is handed over, so the processor must stay alive while the probe may read
    // it. Without the reset, the next query would still answer with the level cached for the
    // previous processor.
    void use(FakeProcessor const& processor)
    {
        QVLCPUDetect::setReader(&processor);
        QVLCPUDetect::resetCache();
    }

    static void useRealProcessor()
    {
        // A null reader stands for the real processor.
        QVLCPUDetect::setReader(nullptr);
        QVLCPUDetect::resetCache();
    }

    void TearDown() override
    {
        // This must come first. The test's local fakes are already destroyed here, and
        // vQVL_wrapperReset() probes again to choose a kernel, so it must see the processor that
        // will run it.
        useRealProcessor();
        ASSERT_TRUE(vQVL_wrapperReset());
    }
};

struct LevelCase
{
    std::string name;
    // The level given to processorAt() before change is applied.
    int profile;
    std::function<void(FakeProcessor&)> change;
    int expectedLevel;
};

std::vector<LevelCase> levelCases()
{
    std::vector<LevelCase> cases;
    // These ten cases change nothing and check that each full profile gives exactly its own level.
    for (int level = 0; level <= 9; ++level)
        cases.push_back({"every feature up to level " + std::to_string(level), level, [](FakeProcessor&) {}, level});

    // Each of these cases starts from a complete level 9 and takes something away. All higher bits
    // stay set, so the expected level also shows that the climb stops at the first gap: without
    // SSE3 the result is 2, although AVX2 is still reported.
    auto add = [&cases](std::string name, std::function<void(FakeProcessor&)> change, int level) {
        cases.push_back({std::move(name), 9, std::move(change), level});
    };
    // Here even leaf 1 lies beyond the maximum, so its feature bits may not be read.
    add("highest leaf 0", [](FakeProcessor& p) { p.maxLeaf = 0; }, 0);
    // The bit number is captured by value because the change runs long after this loop has ended.
    for (int b : {0, 15, 23, 24, 25})
        add("leaf 1 EDX without bit " + std::to_string(b), [b](FakeProcessor& p) { p.leaf1.edx &= ~bit(b); }, 0);
    add("no SSE2", [](FakeProcessor& p) { p.leaf1.edx &= ~bit(26); }, 1);
    add("no SSE3", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(0); }, 2);
    add("no SSSE3", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(9); }, 3);
    add("no SSE4.1", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(19); }, 4);
    add("SSE4.2 without POPCNT", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(23); }, 5);
    add("POPCNT without SSE4.2", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(20); }, 5);
    add("no OSXSAVE", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(27); }, 6);
    // The mask is widened before it is inverted. Inverting the 32-bit value first would give a
    // mask with a zero upper half and clear that half of XCR0 too.
    add("system does not save SSE state", [](FakeProcessor& p) { p.xcr0 &= ~std::uint64_t(bit(1)); }, 6);
    add("system does not save AVX state", [](FakeProcessor& p) { p.xcr0 &= ~std::uint64_t(bit(2)); }, 6);
    add("no AVX", [](FakeProcessor& p) { p.leaf1.ecx &= ~bit(28); }, 6);
    // AVX is reported in leaf 1, so level 7 survives; AVX2 sits in leaf 7, which is now out of
    // range.
    add("leaf 7 not reported", [](FakeProcessor& p) { p.maxLeaf = 6; }, 7);
    add("no AVX2", [](FakeProcessor& p) { p.leaf7Ebx &= ~bit(5); }, 7);
    add("no AVX-512F", [](FakeProcessor& p) { p.leaf7Ebx &= ~bit(16); }, 8);
    for (int b : {5, 6, 7})
        add("system does not save XCR0 bit " + std::to_string(b), [b](FakeProcessor& p) { p.xcr0 &= ~std::uint64_t(bit(b)); }, 8);
    add("leaf 0xD with bit 5 only", [](FakeProcessor& p) { p.leafDEax &= ~bit(6); }, 8);
    add("leaf 0xD with bit 6 only", [](FakeProcessor& p) { p.leafDEax &= ~bit(5); }, 8);
    // Same idea one step higher: leaf 7 can still be read, leaf 0xD cannot, so AVX2 is the last
    // level reached.
    add("leaf 0xD not reported", [](FakeProcessor& p) { p.maxLeaf = 0xC; }, 8);
    return cases;
}

} // namespace

TEST_F(SelectionTest, LevelFollowsTheFeatureLadder)
{
    for (auto const& c : levelCases())
    {
        SCOPED_TRACE(c.name);
        // A new processor for each case also starts with both recording flags cleared.
        FakeProcessor processor = processorAt(c.profile);
        c.change(processor);
        use(processor);

        EXPECT_EQ(QVLCPUDetect::instrset_detect(), c.expectedLevel);
        // These catch a forbidden read even when its answer happened not to change the level.
        EXPECT_FALSE(processor.readUnreportedLeaf);
        EXPECT_FALSE(processor.xgetbvWithoutOsxsave);
    }
}

TEST_F(SelectionTest, LevelIsProbedOnceAndCachedUntilReset)
{
    FakeProcessor processor = processorAt(8);
    use(processor);
    ASSERT_EQ(QVLCPUDetect::instrset_detect(), 8);
    int const callsAfterProbe = processor.cpuidCalls;
    // Proves that the probe went through the fake; otherwise the equal call counts below would
    // hold trivially at zero.
    ASSERT_GT(callsAfterProbe, 0);

    // AVX2 disappears behind the probe's back. The cached 8 must remain, with no further cpuid
    // call, until the reset makes the probe see 7.
    processor.leaf7Ebx = 0;
    EXPECT_EQ(QVLCPUDetect::instrset_detect(), 8);
    EXPECT_EQ(processor.cpuidCalls, callsAfterProbe);

    QVLCPUDetect::resetCache();
    EXPECT_EQ(QVLCPUDetect::instrset_detect(), 7);
}

TEST_F(SelectionTest, FMAAndXOPNeedLevel7AndTheirReportedLeaf)
{
    struct Case
    {
        char const* name;
        int level;
        std::uint32_t maxExtendedLeaf;
        bool fma3, fma4, xop;
    };
    // FMA3 is read from leaf 1, so it survives in the last case, where a maximum of 0x80000000
    // puts the leaf for FMA4 and XOP out of reach.
    const Case cases[] = {
        {"level 6 with every bit", 6, 0x80000001u, false, false, false},
        {"level 7 with every bit", 7, 0x80000001u, true, true, true},
        {"level 9 with every bit", 9, 0x80000008u, true, true, true},
        {"extended leaf not reported", 7, 0x80000000u, true, false, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeProcessor processor = withFMA3(processorAt(c.level));
        // The FMA4 and XOP bits are set in every case, so a false result can come only from the
        // level or from the leaf maximum.
        processor.extendedEcx = bit(16) | bit(11);
        processor.maxExtendedLeaf = c.maxExtendedLeaf;
        use(processor);

        EXPECT_EQ(QVLCPUDetect::hasFMA3(), c.fma3);
        EXPECT_EQ(QVLCPUDetect::hasFMA4(), c.fma4);
        EXPECT_EQ(QVLCPUDetect::hasXOP(), c.xop);
        EXPECT_FALSE(processor.readUnreportedLeaf);
    }

    // Level 9 by itself implies none of the three; each needs its own bit.
    FakeProcessor bare = processorAt(9);
    use(bare);
    EXPECT_FALSE(QVLCPUDetect::hasFMA3());
    EXPECT_FALSE(QVLCPUDetect::hasFMA4());
    EXPECT_FALSE(QVLCPUDetect::hasXOP());
}

TEST(KernelChoice, TableOfLevelsAndFMA)
{
    using C = QVLKernelChoice;
    struct Case
    {
        int level;
        C withoutFma;
        C withFma;
    };
    // Without FMA the choice stays at AVX from level 7 upwards, even at 9. Below 7 the flag makes
    // no difference. Levels outside the ladder are accepted: -1 counts as no support and 10 is
    // treated like 9.
    const Case cases[] = {
        {-1, C::None, C::None}, {0, C::None, C::None}, {4, C::None, C::None},
        {5, C::SSE41, C::SSE41}, {6, C::SSE41, C::SSE41},
        {7, C::AVX, C::AVXFMA}, {8, C::AVX, C::AVX2FMA},
        {9, C::AVX, C::AVX512F}, {10, C::AVX, C::AVX512F},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(vQVL_kernelChoice(c.level, false), c.withoutFma);
        EXPECT_EQ(vQVL_kernelChoice(c.level, true), c.withFma);
    }
}

TEST_F(SelectionTest, StartUpChoiceForProcessors)
{
    using C = QVLKernelChoice;
    struct Case
    {
        char const* name;
        FakeProcessor processor;
        C expected;
    };
    // Losing the AVX state drops the level from 9 to 6. FMA3 then counts as absent as well,
    // although its bit is set, because it needs level 7.
    FakeProcessor noAvxState = withFMA3(processorAt(9));
    noAvxState.xcr0 &= ~std::uint64_t(bit(2));
    // Without bit 6 of leaf 0xD the level is 8, which together with FMA3 selects the AVX2 set.
    FakeProcessor avx2OnlyZmmHighState = withFMA3(processorAt(9));
    avx2OnlyZmmHighState.leafDEax &= ~bit(6);

    const Case cases[] = {
        {"SSE4.2 and POPCNT, AVX state not saved", noAvxState, C::SSE41},
        {"AVX and FMA3 without AVX2", withFMA3(processorAt(7)), C::AVXFMA},
        {"AVX without FMA3 or AVX2", processorAt(7), C::AVX},
        {"AVX2 and FMA3, leaf 0xD bit 5 only", avx2OnlyZmmHighState, C::AVX2FMA},
        {"AVX2 without FMA3", processorAt(8), C::AVX},
        {"AVX-512F and FMA3", withFMA3(processorAt(9)), C::AVX512F},
        {"AVX-512F without FMA3", processorAt(9), C::AVX},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fake lives inside the cases array, so its address stays valid through the whole
        // round.
        use(c.processor);
        EXPECT_EQ(vQVL_kernelChoice(QVLCPUDetect::instrset_detect(), QVLCPUDetect::hasFMA3()), c.expected);
    }
}

TEST_F(SelectionTest, SelectRefusesProcessorsWithoutSSE41)
{
    // Level 4 is one step short of the lowest supported level, and the added FMA3 bit must not
    // make up for that.
    FakeProcessor old = withFMA3(processorAt(4));
    use(old);
    // A try block is used because the text of the exception is checked, not just its type.
    try
    {
        vQVL_selectSIMD();
        FAIL() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "vQVL: CPU does not support SSE3");
    }

    FakeProcessor sse41 = processorAt(5);
    use(sse41);
    auto kernel = vQVL_selectSIMD();
    EXPECT_NE(dynamic_cast<QVLSSE41*>(kernel.get()), nullptr);
}

TEST(KernelFactory, CreatesAFreshObjectOrNullBelowLevel5)
{
    // The factory only creates objects. This pointer is compared at the end to show that nothing
    // was installed.
    QVLSIMD* const current = vQVL_currentSIMD;

    // FMA is requested at level 6, but it matters only from level 7, so the SSE4.1 set is
    // returned.
    auto sse = GetSIMDFor(6, true);
    EXPECT_NE(dynamic_cast<QVLSSE41*>(sse.get()), nullptr);
    EXPECT_NE(sse.get(), current);

    auto const withoutFma = GetSIMDFor(9, false);
    EXPECT_NE(dynamic_cast<QVLAVX*>(withoutFma.get()), nullptr);
    // The temporary owner lives until the end of the full expression, so the raw pointer is still
    // valid during the cast.
    EXPECT_NE(dynamic_cast<QVLAVXFMA*>(GetSIMDFor(7, true).get()), nullptr);
    EXPECT_EQ(GetSIMDFor(4, true), nullptr);
    EXPECT_EQ(GetSIMDFor(-1, false), nullptr);
    EXPECT_EQ(vQVL_currentSIMD, current);
}

TEST_F(SelectionTest, TestInitRefusesWhatTheProcessorLacks)
{
    struct Case
    {
        bool processorHasFma;
        int level;
        bool fma;
        bool accepted;
    };
    // The processor is at level 8 in all cases. Level 9 is refused as too high, 4 and 0 as below
    // the minimum of 5, and FMA when the processor lacks it. Asking for less than the processor
    // offers is accepted, as with level 7 without FMA.
    const Case cases[] = {
        {true, 9, true, false},  {true, 9, false, false}, {true, 4, false, false},
        {true, 0, false, false}, {true, 8, true, true},   {true, 7, false, true},
        {true, 6, true, true},   {false, 8, true, false}, {false, 7, true, false},
        {false, 8, false, true}, {false, 5, false, true},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "processor FMA3 " << c.processorHasFma << ", level " << c.level << ", fma " << c.fma);
        FakeProcessor processor = processorAt(8);
        if (c.processorHasFma)
            processor = withFMA3(processor);
        use(processor);

        // Read again in every round, because an accepted request replaces the installed kernel.
        QVLSIMD* const before = vQVL_currentSIMD;
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(vQVL_vSSETestInit(c.level, c.fma), c.accepted);
        if (c.accepted)
        {
            EXPECT_NE(vQVL_currentSIMD, before);
            ASSERT_NE(vQVL_currentSIMD, nullptr);
            EXPECT_GE(vQVL_currentSIMD->getAlignment(), 16u);
        }
        else
        {
            // A refused request must leave the previous kernel in place, so callers still have one
            // to use.
            EXPECT_EQ(vQVL_currentSIMD, before);
        }
    }
}

// Making a set runs none of its kernels, so the fake processors may name sets
// that the real one cannot run.
TEST_F(SelectionTest, AvxProcessorsWithoutAvx2GetTheAvxSets)
{
    FakeProcessor withFma = withFMA3(processorAt(7));
    use(withFma);
    auto const fused = vQVL_selectSIMD();
    EXPECT_NE(dynamic_cast<QVLAVXFMA*>(fused.get()), nullptr);
    EXPECT_EQ(fused->getAlignment(), 32u);

    FakeProcessor withoutFma = processorAt(7);
    use(withoutFma);
    auto const plain = vQVL_selectSIMD();
    EXPECT_NE(dynamic_cast<QVLAVX*>(plain.get()), nullptr);
    EXPECT_EQ(plain->getAlignment(), 32u);
}

TEST_F(SelectionTest, TestInitInstallsTheAvxSetOnAnAvxProcessor)
{
    FakeProcessor avx = processorAt(7);
    use(avx);
    ASSERT_TRUE(vQVL_vSSETestInit(7, false));
    EXPECT_NE(dynamic_cast<QVLAVX*>(vQVL_currentSIMD), nullptr);
    EXPECT_EQ(vQVL_currentSIMD->getAlignment(), 32u);

    // Same level, but FMA is asked of a processor without it. The next fake differs only in its
    // FMA3 bit, and there the same request succeeds.
    EXPECT_FALSE(vQVL_vSSETestInit(7, true));
    FakeProcessor avxWithFma = withFMA3(processorAt(7));
    use(avxWithFma);
    ASSERT_TRUE(vQVL_vSSETestInit(7, true));
    EXPECT_NE(dynamic_cast<QVLAVXFMA*>(vQVL_currentSIMD), nullptr);
}

// Creating a set runs none of its kernels, so a fake processor can ask for any
// set: the object and its alignment are checked, no kernel is called.
TEST_F(SelectionTest, TestInitInstallsTheWideSetsOnFakeProcessorsWithFma3)
{
    struct Case
    {
        int level;
        // A reference is enough here, since type_info objects live until the program ends.
        std::type_info const& set;
        unsigned int alignment;
    };
    for (auto const& c : {Case {7, typeid(QVLAVXFMA), 32}, Case {8, typeid(QVLAVX2FMA), 32}, Case {9, typeid(QVLAVX512F), 64}})
    {
        SCOPED_TRACE(c.level);
        FakeProcessor const processor = withFMA3(processorAt(c.level));
        use(processor);
        ASSERT_TRUE(vQVL_vSSETestInit(c.level, true));
        ASSERT_NE(vQVL_currentSIMD, nullptr);
        // typeid of the dereferenced pointer gives the exact class, while dynamic_cast would also
        // accept a derived one. The pointer must not be null, hence the assertion before it.
        EXPECT_EQ(typeid(*vQVL_currentSIMD), c.set);
        EXPECT_EQ(vQVL_currentSIMD->getAlignment(), c.alignment);
        // The arrays are created after the installation, so their storage must follow the new
        // kernel's alignment. They hold 20 and 24 bytes, less than one register of these sets.
        QVLArray<float> floats(5, true);
        QVLArray<double> doubles(3, true);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(floats.data()) % c.alignment, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(doubles.data()) % c.alignment, 0u);
        EXPECT_EQ(typeid(*GetSIMDFor(c.level, true)), c.set);

        // All three wide sets depend on FMA3, so the same request is refused once that bit is
        // gone.
        FakeProcessor const withoutFma = processorAt(c.level);
        use(withoutFma);
        EXPECT_FALSE(vQVL_vSSETestInit(c.level, true));
    }
}

TEST_F(SelectionTest, WrapperResetInstallsAFreshObjectOfTheStartUpClass)
{
    QVLSIMD* const before = vQVL_currentSIMD;
    ASSERT_TRUE(vQVL_wrapperReset());
    ASSERT_NE(vQVL_currentSIMD, nullptr);
    EXPECT_NE(vQVL_currentSIMD, before);

    // This is a separate object that is not installed, so classes are compared and not addresses.
    auto startUpChoice = vQVL_selectSIMD();
    EXPECT_EQ(typeid(*vQVL_currentSIMD), typeid(*startUpChoice));

    FakeProcessor old = processorAt(4);
    use(old);
    QVLSIMD* const installed = vQVL_currentSIMD;
    // The failed reset must report false and keep the installed kernel instead of leaving a null
    // pointer.
    EXPECT_FALSE(vQVL_wrapperReset());
    EXPECT_EQ(vQVL_currentSIMD, installed);
}

TEST_F(SelectionTest, StartUpFailureLeavesNoKernelAndSaysWhy)
{
    // Takes over the installed kernel, so that clearing the global pointer does not leak it.
    std::unique_ptr<QVLSIMD> previous(vQVL_currentSIMD);
    vQVL_currentSIMD = nullptr;

    FakeProcessor old = processorAt(4);
    use(old);
    // The failure must not escape as an exception; it shows as a null kernel and a stored message.
    EXPECT_NO_THROW(vQVL_installStartupKernel());
    EXPECT_EQ(vQVL_currentSIMD, nullptr);
    EXPECT_STREQ(vQVL_startupFailure(), "vQVL: CPU does not support SSE3");

    useRealProcessor();
    // A later success has to install a kernel and also empty the message left by the failure.
    vQVL_installStartupKernel();
    EXPECT_NE(vQVL_currentSIMD, nullptr);
    EXPECT_STREQ(vQVL_startupFailure(), "");
}

TEST(RealProcessor, KernelWasInstalledAtLoad)
{
    EXPECT_NE(vQVL_currentSIMD, nullptr);
    EXPECT_STREQ(vQVL_startupFailure(), "");
}

TEST(RealProcessor, ProbeAgreesWithTheCompilersFeatureTest)
{
    int const level = QVLCPUDetect::instrset_detect();
    // The machine running the tests must reach at least level 5.
    EXPECT_GE(level, 5);
    // Comparing both sides for equality checks both directions: a level claimed too high fails as
    // surely as one too low.
    EXPECT_EQ(level >= 5, __builtin_cpu_supports("sse4.1") != 0);
    EXPECT_EQ(level >= 6, __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt"));
    EXPECT_EQ(level >= 7, __builtin_cpu_supports("avx") != 0);
    EXPECT_EQ(level >= 8, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(level >= 9, __builtin_cpu_supports("avx512f") != 0);
    EXPECT_EQ(QVLCPUDetect::hasFMA3(), level >= 7 && __builtin_cpu_supports("fma"));
}

TEST(RealProcessor, SelectedKernelWorks)
{
    auto kernel = vQVL_selectSIMD();
    ASSERT_NE(kernel, nullptr);
    unsigned int const alignment = kernel->getAlignment();
    EXPECT_TRUE(alignment == 16 || alignment == 32 || alignment == 64);

    // y[n] = x[n] + 0.5 y[n-1]: an impulse decays by halves.
    double samples[4] = {1, 0, 0, 0};
    // The feedback coefficient is subtracted in the recursion, so -0.5 adds half of the previous
    // output.
    double const row[6] = {1, 0, 0, 1, -0.5, 0};
    double state[2] = {0, 0};
    kernel->vBiquadProcess(samples, 4, row, state, 1);
    // The outputs are 1, 0.5, 0.25 and 0.125. Halves are exact in binary, so an exact comparison
    // is justified.
    EXPECT_EQ(samples[3], 0.125);
}

} // namespace selection_test
