/*
 * Checks the vQVL_ calls by running each listed one through the API and then its intended
 * equivalent directly on a kernel, starting from identically seeded data, and comparing the
 * resulting arrays bit for bit. Tables of ForwardCase pair the two calls; expectForwarded walks
 * them with a counting wrapper around the SSE4.1 kernel installed in the global vQVL_currentSIMD.
 * That global is the state shared by the API and the tests, so a scoped guard swaps it and
 * restores it. Further tests use small hand-computed inputs for enumerations, table ranges and
 * packed spectra, and run on whichever kernel is current.
 */
#include "tests/vector/CountingKernel.h"
#include "tests/vector/KernelTestSupport.h"
#include "vector/QVLSSE41.h"
#include "vector/vQVL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vector_api_forwarders_test {

// The vQVL_ forwarders: each call reaches the current kernel exactly once,
// with the caller's arguments in the kernel's order, or with the documented
// translation (enumerations to flags, views to arrays, ranges to scale and
// offset, the packed-spectrum fix-up).

using kerneltest::bitsEqual;
using kerneltest::CountingKernel;
using kerneltest::GuardedBuffer;

namespace
{

/** Makes a kernel current for one test and puts the previous one back. */
class InstalledKernel
{
public:
    // The initializer reads the global before the body overwrites it, so the old pointer is what
    // gets saved. The kernel is not owned: it must outlive this object, which is why callers
    // declare the kernel first and this guard after it.
    explicit InstalledKernel(QVLSIMD* kernel) : mPrevious(vQVL_currentSIMD) { vQVL_currentSIMD = kernel; }
    ~InstalledKernel() { vQVL_currentSIMD = mPrevious; }
    // A copy would write the saved pointer back a second time, possibly after another kernel had
    // been installed, so copying is ruled out.
    InstalledKernel(InstalledKernel const&) = delete;
    InstalledKernel& operator=(InstalledKernel const&) = delete;

private:
    QVLSIMD* mPrevious;
};

/** A counting kernel that reports another set's alignment and lane counts. */
class KernelWithLanes final : public CountingKernel
{
public:
    // The wrapped kernel goes on to CountingKernel, while the three numbers replace its answers to
    // the size queries below. This lets one processor test the API's handling of sizes that belong
    // to wider instruction sets, without running their instructions.
    KernelWithLanes(QVLSIMD const& wrapped, unsigned int alignment, unsigned int floatLanes, unsigned int doubleLanes)
        : CountingKernel(wrapped), mAlignment(alignment), mFloatLanes(floatLanes), mDoubleLanes(doubleLanes)
    {
    }

    unsigned int getAlignment() const override { return mAlignment; }
    // The unnamed pointer is there to select the float or double overload by its type. It is not
    // read, so callers can pass null.
    unsigned int getNumParallel(float const*) const override { return mFloatLanes; }
    unsigned int getNumParallel(double const*) const override { return mDoubleLanes; }

private:
    unsigned int mAlignment, mFloatLanes, mDoubleLanes;
};

// Covers two kinds of query: alignment, which must come back exactly as the kernel reports it, and
// lane counts, which the API may raise.
TEST(ApiForwarders, QueriesFollowTheCurrentKernel)
{
    // The two api fields are the expected answers, and they follow a minimum of 16 floats and 8
    // doubles. A kernel with 4 and 2 lanes is reported as 16 and 8, one with 16 and 8 is
    // unchanged, and one with 32 and 16 passes through because it exceeds the minimum.
    struct Case
    {
        const char* set;
        unsigned int alignment, floatLanes, doubleLanes;
        unsigned int apiFloatLanes, apiDoubleLanes;
    };
    const Case cases[] = {
        {"SSE4.1-like", 16, 4, 2, 16, 8},
        {"AVX-like", 32, 8, 4, 16, 8},
        {"AVX-512-like", 64, 16, 8, 16, 8},
        {"wider than any set", 128, 32, 16, 32, 16},
    };
    QVLSSE41 reference;
    // Aligned to 128, the largest alignment in the table, so that whether an address is aligned
    // depends on the offset alone. Offset 48, for example, passes for alignment 16 but fails for
    // 32, where the remainder is 16.
    alignas(128) static unsigned char block[256];
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.set);
        // Declared before the guard in each pass, so the guard is destroyed first and the global
        // does not keep pointing at a kernel that has gone.
        KernelWithLanes kernel(reference, c.alignment, c.floatLanes, c.doubleLanes);
        InstalledKernel installed(&kernel);

        EXPECT_EQ(vQVL_alignment(), c.alignment);
        EXPECT_EQ(vQVL_getNumParallel(static_cast<float const*>(nullptr)), c.apiFloatLanes);
        EXPECT_EQ(vQVL_getNumParallel(static_cast<double const*>(nullptr)), c.apiDoubleLanes);
        for (unsigned int offset : {0u, 4u, 16u, 32u, 48u, 64u, 128u})
            EXPECT_EQ(vQVL_isAligned(block + offset), offset % c.alignment == 0) << "offset " << offset;
    }

    // The reference set itself, installed whatever this processor's choice:
    // an address 16 bytes past a 32-byte boundary passes.
    InstalledKernel installedReference(&reference);
    EXPECT_EQ(vQVL_alignment(), 16u);
    EXPECT_TRUE(vQVL_isAligned(block + 16));
    // 8 is not a multiple of 16, so this address fails even for the smallest alignment tested
    // here.
    EXPECT_FALSE(vQVL_isAligned(block + 8));
    EXPECT_EQ(vQVL_getNumParallel(static_cast<float const*>(nullptr)), 16u);
    EXPECT_EQ(vQVL_getNumParallel(static_cast<double const*>(nullptr)), 8u);
    EXPECT_TRUE(vQVL_vsMulsMulAdd<float>());
    EXPECT_TRUE(vQVL_vsMulsMulAdd<double>());
}

// Works on the kernel that is already current, because the mode bits are switched through the API
// and read back through that kernel.
TEST(ApiForwarders, SetDAZFTZSwitchesTheKernelsModeBits)
{
    QVLSIMD const& kernel = *vQVL_currentSIMD;
    // The register value is saved in full and written back at the end, so the switched mode does
    // not leak into later tests. The checks in between are EXPECT rather than ASSERT, since an
    // early return would skip that restore.
    long const saved = kernel.getCSR();
    long const mask = kernel.getDAZFTZMask();

    vQVL_setDAZFTZ(true);
    // Comparing with the mask itself demands that all of its bits are set; a plain non-zero check
    // would accept just one of them. Bits outside the mask are ignored.
    EXPECT_EQ(kernel.getCSR() & mask, mask);
    vQVL_setDAZFTZ(false);
    EXPECT_EQ(kernel.getCSR() & mask, 0);
    kernel.setCSR(saved);
}

// ----------------------------------------------------------------------------
// Every array a forwarder may touch, filled with distinct values, so that a
// swapped or dropped argument changes the result.

constexpr unsigned int kLength = 128;
// Covers an empty call, a single element and two lengths that leave a remainder for any even lane
// count. With 16 lanes, 37 splits into two full blocks and 5 left over. The largest count also has
// to fit in the second half of an array, where some cases place an accumulator: 64 + 37 = 101,
// within kLength.
constexpr unsigned int kCounts[] = {0, 1, 5, 37};

// One complete set of arguments for a case. Two objects built from the same seed must start out
// equal, because the tests run one call on each and then expect equal contents.
template <typename T>
struct Operands
{
    explicit Operands(unsigned int seed)
    {
        // Each array gets its own seed, and the groups start far enough apart not to meet. With
        // seed 1 the real arrays use 1 to 8, the integers 21 to 23, the real parts 31 to 33 and
        // the imaginary parts 41 to 43.
        for (unsigned int k = 0; k < 8; ++k)
            real.push_back(kerneltest::randomValues<T>(kLength, seed + k));
        for (unsigned int k = 0; k < 3; ++k)
        {
            auto values = kerneltest::randomValues<T>(kLength, seed + 20 + k, T(-300), T(300));
            // Building the int vector from floating-point values truncates toward zero, so 12.7
            // becomes 12 and -12.7 becomes -12.
            ints.emplace_back(values.begin(), values.end());
            auto re = kerneltest::randomValues<T>(kLength, seed + 30 + k);
            auto im = kerneltest::randomValues<T>(kLength, seed + 40 + k);
            complex.emplace_back();
            for (unsigned int i = 0; i < kLength; ++i)
                complex.back().push_back({re[i], im[i]});
        }
    }

    // These accessors hand out raw pointers into the vectors, with no check of the index: 0 to 7
    // for real arrays, 0 to 2 for integer and complex ones. The pointers hold as long as the
    // object lives and its vectors are not resized.
    T* r(int k) { return real[k].data(); }
    int* i(int k) { return ints[k].data(); }
    QVLComplex<T>* z(int k) { return complex[k].data(); }
    // Builds a view over two of the real arrays without copying, so writes through it land in
    // those arrays and are seen by sameContents.
    QVLSplitComplex<T> split(int re, int im) { return {r(re), r(im)}; }

    std::vector<std::vector<T>> real;
    std::vector<std::vector<int>> ints;
    std::vector<std::vector<QVLComplex<T>>> complex;
};

// Compares whole arrays, not just the first n elements, and includes the inputs. A call that
// writes past its count or changes an operand it should leave alone therefore fails as well. The
// first difference found ends the comparison.
template <typename T>
::testing::AssertionResult sameContents(Operands<T> const& expected, Operands<T> const& actual)
{
    for (size_t k = 0; k < expected.real.size(); ++k)
        if (auto same = bitsEqual(expected.real[k], actual.real[k]); ! same)
            return same << " in array " << k;
    if (expected.ints != actual.ints)
        return ::testing::AssertionFailure() << "integer arrays differ";
    // memcmp compares representations, so 0 and -0 count as different while two NaNs with the same
    // bits count as equal.
    for (size_t k = 0; k < expected.complex.size(); ++k)
        if (std::memcmp(expected.complex[k].data(), actual.complex[k].data(), kLength * sizeof(QVLComplex<T>)) != 0)
            return ::testing::AssertionFailure() << "complex array " << k << " differs";
    return ::testing::AssertionSuccess();
}

/** One forwarder: the call through the API, and what it should amount to on the kernel. */
template <typename T>
struct ForwardCase
{
    // Appears in the failure trace with the count. Overloads listed through the macro share the
    // operation's name, so two vAdd entries read the same there.
    std::string name;
    std::function<void(Operands<T>&, unsigned int)> api;
    // Takes the kernel as a parameter so that the expected result can be computed on the plain
    // reference, without passing through the global or the call counter.
    std::function<void(QVLSIMD const&, Operands<T>&, unsigned int)> kernel;
};

// Most forwarders take the kernel operation's own name and arguments.
#define VARN_SAME_ARGS(op, ...)                                                       \
    ForwardCase<T>                                                                    \
    {                                                                                 \
        #op, [](Operands<T>& o, unsigned int n) { vQVL_##op(__VA_ARGS__); },          \
            [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.op(__VA_ARGS__); } \
    }

template <typename T>
QVLRange<T> range(double a, double b)
{
    return {static_cast<T>(a), static_cast<T>(b)};
}

// Slope of the line that maps the domain onto the table positions. The domain's ends must differ,
// as their difference is the divisor. Mapping {-4, 4} onto {-3, 40} gives 43 / 8 = 5.375.
template <typename T>
T scaleOf(QVLRange<T> domain, QVLRange<T> positions)
{
    return (positions.second - positions.first) / (domain.second - domain.first);
}

// Position at which an input of 0 lands, computed with one rounding so that it can be compared bit
// for bit. For {-4, 4} onto {-3, 40} it is 4 · 5.375 - 3 = 18.5; then -4 maps to -21.5 + 18.5 = -3
// and 4 maps to 40.
template <typename T>
T offsetOf(QVLRange<T> domain, QVLRange<T> positions)
{
    return std::fma(domain.first, -scaleOf(domain, positions), positions.first);
}

// The macro expands one argument list into both lambdas, so the API call and the kernel call
// cannot drift apart. Inside it, o and n name the lambda's own parameters. The argument types pick
// the overload, which is how vMul appears for real arrays and for integers with real factors.
// Adding a forwarder means adding a line here, provided its kernel signature matches.
template <typename T>
std::vector<ForwardCase<T>> plainForwarders()
{
    return {
        VARN_SAME_ARGS(dotProduct, o.r(0), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(dotProduct2, o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), n),
        VARN_SAME_ARGS(meanSq, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(sumSq, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vAdd, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vAdd, o.r(0), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(vSub, o.r(0), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(vAddMul, o.r(0), o.r(1), o.r(2), o.r(3), n),
        VARN_SAME_ARGS(vSubMul, o.r(0), o.r(1), o.r(2), o.r(3), n),
        VARN_SAME_ARGS(vSubsMul, o.r(0), o.r(1), T(1.75), o.r(3), n),
        VARN_SAME_ARGS(vsAdd, o.r(0), T(-2.5), o.r(1), n),
        VARN_SAME_ARGS(vsAdd, o.i(0), 77, o.i(1), n),
        VARN_SAME_ARGS(vsMul, o.i(0), -3, o.i(1), n),
        VARN_SAME_ARGS(vsMulAdd, o.r(0), T(0.375), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(vsMulsMulAdd, o.r(0), T(0.375), o.r(1), T(-1.5), o.r(2), n),
        VARN_SAME_ARGS(vMul, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vMul, o.r(0), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(vMul, o.i(0), o.r(1), o.i(2), n),
        VARN_SAME_ARGS(vMulMul, o.r(0), o.r(1), o.r(2), o.r(3), n),
        VARN_SAME_ARGS(vMulAdd, o.r(0), o.r(1), o.r(2), o.r(3), n),
        VARN_SAME_ARGS(vMulSub, o.r(0), o.r(1), o.r(2), o.r(3), n),
        VARN_SAME_ARGS(vMulMulAdd, o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), n),
        VARN_SAME_ARGS(vMulMulSub, o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), n),
        VARN_SAME_ARGS(vSq, o.r(0), n),
        VARN_SAME_ARGS(vSq, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(svDiv, T(3.5), o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vRec, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vFill, o.r(0), T(0.625), n),
        VARN_SAME_ARGS(vSwap, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vCrossfade, o.r(0), o.r(1), o.r(2), o.r(3), n),
        VARN_SAME_ARGS(vSignSplit, o.r(0), o.r(1), o.r(2), n, true),
        VARN_SAME_ARGS(vSignSplit, o.r(0), o.r(1), o.r(2), n, false),
        VARN_SAME_ARGS(vDownsample, o.r(0), 2, o.r(1), 5u, o.r(2), n),
        VARN_SAME_ARGS(vDownsample2, o.r(0), o.r(1), 2, o.r(2), 5u, o.r(3), o.r(4), n),
        VARN_SAME_ARGS(vPoly, o.r(0), o.r(1), 4u, o.r(2), n),
        VARN_SAME_ARGS(vSignedThreshold, o.r(0), T(0.5), o.r(1), n),
        VARN_SAME_ARGS(vTri, o.r(0), T(1.5), T(0.75), o.r(1), n),
        VARN_SAME_ARGS(vTriNorm, o.r(0), o.r(1), n),
        VARN_SAME_ARGS(vComplexToReal, o.r(0), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(vComplexToReal, o.z(0), o.r(1), o.r(2), n),
        VARN_SAME_ARGS(zvAdd, o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), n),
        VARN_SAME_ARGS(zvMul, o.z(0), o.z(1), o.z(2), n),
        VARN_SAME_ARGS(zvMulAdd, o.z(0), o.z(1), o.z(2), n),
    };
}

// Holds the forwarders whose kernel call differs from the API call, or whose operands need a view
// built first, so both sides are written out by hand. Array indices are deliberately out of
// sequence in places: a view made from arrays 5 and 0 exposes a swap of real and imaginary parts.
template <typename T>
std::vector<ForwardCase<T>> adaptedForwarders()
{
    // With a value that is neither encode nor decode, the expected flag is false. A forwarder that
    // tested for "not decode" would pass true here and fail, so the flag has to come from a
    // comparison with encode. The sort type below works the same way with ascending.
    auto const otherMode = static_cast<vQVL_vMidSide_Mode>(7);
    auto const otherOrder = static_cast<vQVL_vSortIndex_Type>(5);
    // These ranges give a scale of 5.375 and an offset of 18.5, both exact in float and double.
    // The positions run from -3 to 40, past both ends of the 32-entry table used with them.
    auto const domain = range<T>(-4, 4);
    auto const positions = range<T>(-3, 40);
    // Lambdas that need the locals above capture them by value, because the cases are returned and
    // run after this function has ended. The zvMulAdd2 case takes ten pointers but there are eight
    // real arrays, so its second accumulator starts at element 64 of arrays 0 and 1, clear of the
    // inputs in their first 37 elements.
    std::vector<ForwardCase<T>> cases {
        {"vMidSide encode halves",
         [](Operands<T>& o, unsigned int n) { vQVL_vMidSide(o.r(0), o.r(1), o.r(2), o.r(3), n, vQVL_vMidSide_Encode); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vMidSide(o.r(0), o.r(1), o.r(2), o.r(3), n, true); }},
        {"vMidSide decode does not halve",
         [](Operands<T>& o, unsigned int n) { vQVL_vMidSide(o.r(0), o.r(1), o.r(2), o.r(3), n, vQVL_vMidSide_Decode); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vMidSide(o.r(0), o.r(1), o.r(2), o.r(3), n, false); }},
        {"vMidSide any other mode decodes",
         [otherMode](Operands<T>& o, unsigned int n) { vQVL_vMidSide(o.r(0), o.r(1), o.r(2), o.r(3), n, otherMode); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vMidSide(o.r(0), o.r(1), o.r(2), o.r(3), n, false); }},
        {"vSortIndex ascending",
         [](Operands<T>& o, unsigned int n) { vQVL_vSortIndex(o.r(0), o.i(0), n, vQVL_vSortIndex_Ascending); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vSortIndex(o.r(0), o.i(0), n, true); }},
        {"vSortIndex descending",
         [](Operands<T>& o, unsigned int n) { vQVL_vSortIndex(o.r(0), o.i(0), n, vQVL_vSortIndex_Descending); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vSortIndex(o.r(0), o.i(0), n, false); }},
        {"vSortIndex any other type descends",
         [otherOrder](Operands<T>& o, unsigned int n) { vQVL_vSortIndex(o.r(0), o.i(0), n, otherOrder); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vSortIndex(o.r(0), o.i(0), n, false); }},
        {"vComplexToReal into a split view",
         [](Operands<T>& o, unsigned int n) { auto out = o.split(3, 1); vQVL_vComplexToReal(o.z(0), &out, n); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vComplexToReal(o.z(0), o.r(3), o.r(1), n); }},
        {"zvMul in place on a split view",
         [](Operands<T>& o, unsigned int n) { auto io = o.split(0, 1); auto b = o.split(2, 3); vQVL_zvMul(&io, &b, n); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { auto io = o.split(0, 1); auto b = o.split(2, 3); k.zvMul(&io, &b, n); }},
        {"zvMulAdd on arrays, not packed",
         [](Operands<T>& o, unsigned int n) { vQVL_zvMulAdd(o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), n, false); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.zvMulAdd(o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), n); }},
        {"zvMulAdd on views, not packed",
         [](Operands<T>& o, unsigned int n) { auto a = o.split(5, 0); auto b = o.split(1, 4); auto acc = o.split(2, 3); vQVL_zvMulAdd(&a, &b, &acc, n, false); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.zvMulAdd(o.r(5), o.r(0), o.r(1), o.r(4), o.r(2), o.r(3), n); }},
        {"zvMulAdd2, not packed",
         [](Operands<T>& o, unsigned int n) { vQVL_zvMulAdd2(o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), o.r(6), o.r(7), o.r(0) + 64, o.r(1) + 64, n, false); },
         [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.zvMulAdd2(o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), o.r(6), o.r(7), o.r(0) + 64, o.r(1) + 64, n); }},
        {"vTabiExtrp over ranges",
         [=](Operands<T>& o, unsigned int n) { vQVL_vTabiExtrp(o.r(0), domain, positions, o.r(1), 32u, o.r(2), n); },
         [=](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vTabiExtrp(o.r(0), scaleOf(domain, positions), offsetOf(domain, positions), o.r(1), 32u, o.r(2), n); }},
    };
    // For float this branch is discarded at instantiation, so the calls inside it are compiled for
    // double alone.
    if constexpr (std::is_same_v<T, double>)
    {
        // The six-array form of zvMul is expected to wrap its pointers in three views, so its
        // kernel side is the same call as for the split-view case above it.
        std::vector<ForwardCase<T>> doubleOnly {
            VARN_SAME_ARGS(vTabi, o.r(0), T(3.25), T(-1.5), o.r(1), 16u, o.r(2), n),
            VARN_SAME_ARGS(vThreshSignedConst, o.r(0), T(0.25), T(3), o.r(1), n),
            {"vTabi over ranges",
             [=](Operands<T>& o, unsigned int n) { vQVL_vTabi(o.r(0), domain, positions, o.r(1), 32u, o.r(2), n); },
             [=](QVLSIMD const& k, Operands<T>& o, unsigned int n) { k.vTabi(o.r(0), scaleOf(domain, positions), offsetOf(domain, positions), o.r(1), 32u, o.r(2), n); }},
            {"zvMul on split views",
             [](Operands<T>& o, unsigned int n) { auto a = o.split(0, 1); auto b = o.split(2, 3); auto out = o.split(4, 5); vQVL_zvMul(&a, &b, &out, n); },
             [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { auto a = o.split(0, 1); auto b = o.split(2, 3); auto out = o.split(4, 5); k.zvMul(&a, &b, &out, n); }},
            {"zvMul on six arrays",
             [](Operands<T>& o, unsigned int n) { vQVL_zvMul(o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), n); },
             [](QVLSIMD const& k, Operands<T>& o, unsigned int n) { auto a = o.split(0, 1); auto b = o.split(2, 3); auto out = o.split(4, 5); k.zvMul(&a, &b, &out, n); }},
        };
        cases.insert(cases.end(), doubleOnly.begin(), doubleOnly.end());
    }
    return cases;
}

#undef VARN_SAME_ARGS

template <typename T>
class ApiForwardersTyped : public ::testing::Test
{
protected:
    // Runs each case at each count, on the API and on the kernel, and requires one kernel call and
    // identical contents. Both sides end in the same SSE4.1 code, so exact comparison does not
    // depend on the kernel chosen for this processor.
    void expectForwarded(std::vector<ForwardCase<T>> const& cases)
    {
        // The order of these three matters: each refers to the one before it, and destruction in
        // reverse puts the old global back before the kernels disappear.
        QVLSSE41 reference;
        CountingKernel counting(reference);
        InstalledKernel installed(&counting);
        for (auto const& c : cases)
        {
            for (unsigned int n : kCounts)
            {
                SCOPED_TRACE(c.name + ", n = " + std::to_string(n));
                // Both objects share a seed and are rebuilt for each case and count, so results
                // written by one call do not become the input of the next.
                Operands<T> viaApi(n + 1), direct(n + 1);
                // Must come right before the API call, so that the count read below belongs to
                // that call alone. One call is expected for n = 0 too: the forwarder leaves the
                // empty case to the kernel.
                counting.resetCalls();
                c.api(viaApi, n);
                EXPECT_EQ(counting.calls(), 1);
                c.kernel(reference, direct, n);
                EXPECT_TRUE(sameContents(direct, viaApi));
            }
        }
    }
};

using FloatTypes = ::testing::Types<float, double>;
// Has to precede the typed tests below, each of which is then run once for float and once for
// double.
TYPED_TEST_SUITE(ApiForwardersTyped, FloatTypes);

TYPED_TEST(ApiForwardersTyped, PlainForwardersPassTheirArgumentsOnUnchanged)
{
    // The fixture is a template, so its inherited member is found only through this->.
    this->expectForwarded(plainForwarders<TypeParam>());
}

TYPED_TEST(ApiForwardersTyped, AdaptedForwardersTranslateTheirArguments)
{
    this->expectForwarded(adaptedForwarders<TypeParam>());
}

// Pins down the results themselves, which the comparison with the kernel cannot do: if both sides
// were given the wrong flag, they would still agree.
TYPED_TEST(ApiForwardersTyped, EnumerationsChooseTheDocumentedDirection)
{
    using T = TypeParam;
    // The fields first and second are the expected outputs for the given mode number. Mode 9
    // repeats the results of mode 1, which shows that an unlisted value decodes.
    struct MidSideCase
    {
        int mode;
        T first, second;
    };
    // left 3, right 1: encode gives mid 2 and side 1, decode gives 4 and 2.
    for (auto const& c : {MidSideCase {0, 2, 1}, MidSideCase {1, 4, 2}, MidSideCase {9, 4, 2}})
    {
        T left = 3, right = 1, first = 0, second = 0;
        vQVL_vMidSide(&left, &right, &first, &second, 1, static_cast<vQVL_vMidSide_Mode>(c.mode));
        EXPECT_EQ(first, c.first) << "mode " << c.mode;
        EXPECT_EQ(second, c.second) << "mode " << c.mode;
    }

    struct SortCase
    {
        int type;
        std::vector<int> indices;
    };
    // Distinct values keep the order free of ties. Ascending visits 1, 2, 3, found at indices 1,
    // 2, 0; descending visits 3, 2, 1 at indices 0, 2, 1.
    std::vector<T> values {3, 1, 2};
    for (auto const& c : {SortCase {0, {1, 2, 0}}, SortCase {1, {0, 2, 1}}, SortCase {-1, {0, 2, 1}}})
    {
        // Filled with -1, which is no valid index, so an entry left unwritten shows up as a
        // mismatch.
        std::vector<int> indices(3, -1);
        vQVL_vSortIndex(values.data(), indices.data(), 3, static_cast<vQVL_vSortIndex_Type>(c.type));
        EXPECT_EQ(indices, c.indices) << "type " << c.type;
    }
}

TYPED_TEST(ApiForwardersTyped, TableRangesMapTheDomainOntoTablePositions)
{
    using T = TypeParam;
    // Entry k holds k, so the interpolated result equals the position that was looked up, and the
    // mapping can be read straight from the output.
    std::vector<T> identity(16);
    for (size_t k = 0; k < identity.size(); ++k)
        identity[k] = static_cast<T>(k);

    // Domain {0, 1} over positions {0, 15}: x is looked up at 15·x.
    std::vector<T> x {0, 0.2, 0.5, 1, 1.2};
    std::vector<T> out(x.size());
    vQVL_vTabiExtrp(x.data(), range<T>(0, 1), range<T>(0, 15), identity.data(), 16, out.data(), 5);
    // The last input lies outside the domain and maps to position 18, beyond the last entry, 15.
    // Extrapolation continues the final slope of 1 and so yields 18.
    std::vector<T> const expected {0, 15 * T(0.2), 7.5, 15, 15 * T(1.2)};
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-4) << "x = " << x[i];

    if constexpr (std::is_same_v<T, double>)
    {
        // Reuses the output array, where element 4 still holds about 18 from the extrapolating
        // call, so the second check below also shows that this call wrote it.
        vQVL_vTabi(x.data(), range<T>(0, 1), range<T>(0, 15), identity.data(), 16, out.data(), 5);
        EXPECT_EQ(out[3], 15.0);
        EXPECT_EQ(out[4], 15.0) << "vTabi clamps at the last entry";
    }
}

TYPED_TEST(ApiForwardersTyped, TableOffsetIsOneFusedMultiplyAdd)
{
    using T = TypeParam;
    // Ranges whose offset differs between a fused and a separately rounded
    // multiply-add; an input of 0 looks up exactly at the offset.
    QVLRange<T> const candidates[][2] = {
        {range<T>(0.1f, 0.7f), range<T>(1.0f, 15.0f)},
        {range<T>(0.3f, 1.7f), range<T>(2.5f, 13.1f)},
    };
    // Start out empty and equal, so that the check after the loop fails if no candidate was
    // chosen.
    QVLRange<T> domain {}, positions {};
    T fused = 0, separate = 0;
    for (auto const& c : candidates)
    {
        T const scale = scaleOf(c[0], c[1]);
        // Storing the product in a volatile forces it to be rounded to T first. Without that, the
        // compiler could merge the multiplication and the addition into one fused operation, and
        // the two results would not differ.
        volatile T product = c[0].first * -scale;
        if (std::fma(c[0].first, -scale, c[1].first) != product + c[1].first)
        {
            domain = c[0];
            positions = c[1];
            fused = std::fma(c[0].first, -scale, c[1].first);
            separate = product + c[1].first;
            break;
        }
    }
    // ASSERT stops the test here, because with equal values the comparison below could not tell
    // the two ways of rounding apart.
    ASSERT_NE(fused, separate) << "no candidate tells fused from separate rounding";

    // With entry k equal to k, the lookup returns its position, which for an input of 0 is the
    // offset. The second candidate, for example, has a scale of about 7.57 and an offset of about
    // 0.23, between entries 0 and 1.
    std::vector<T> table(32);
    for (size_t k = 0; k < table.size(); ++k)
        table[k] = static_cast<T>(k);
    T const zero = 0;
    T out = -1;
    vQVL_vTabiExtrp(&zero, domain, positions, table.data(), 32, &out, 1);
    // Compared by bits, since the two roundings may differ in the last place, which a tolerance
    // would hide.
    EXPECT_TRUE(bitsEqual(fused, out));
    if constexpr (std::is_same_v<T, double>)
    {
        vQVL_vTabi(&zero, domain, positions, table.data(), 32, &out, 1);
        EXPECT_TRUE(bitsEqual(fused, out));
    }
}

// ----------------------------------------------------------------------------
// Packed spectra: element 0 holds two real bins, DC in the real part and
// Nyquist in the imaginary part.

TYPED_TEST(ApiForwardersTyped, PackedMulAddKeepsDcAndNyquistApart)
{
    using T = TypeParam;
    // Expected accumulator values for one bin. Packed multiplies the parts separately, giving 11
    // and 25; the ordinary complex product mixes them, giving -10 and 33. These small integers are
    // exact in both types, so equality can be tested directly.
    struct Case
    {
        bool packed;
        T accRe, accIm;
    };
    // a = (DC 2, Nyquist 3), b = (DC 5, Nyquist 7), accumulator starting at (1, 4).
    for (auto const& c : {Case {true, 1 + 10, 4 + 21}, Case {false, 1 + 10 - 21, 4 + 14 + 15}})
    {
        SCOPED_TRACE(c.packed ? "packed" : "complex");
        T aRe = 2, aIm = 3, bRe = 5, bIm = 7, accRe = 1, accIm = 4;
        vQVL_zvMulAdd(&aRe, &aIm, &bRe, &bIm, &accRe, &accIm, 1, c.packed);
        EXPECT_EQ(accRe, c.accRe);
        EXPECT_EQ(accIm, c.accIm);

        // The view overload gets accumulators of its own with the same starting values, because
        // the array call has already added to the first pair.
        T viewRe = 1, viewIm = 4;
        QVLSplitComplex<T> const a {&aRe, &aIm}, b {&bRe, &bIm};
        QVLSplitComplex<T> acc {&viewRe, &viewIm};
        vQVL_zvMulAdd(&a, &b, &acc, 1, c.packed);
        EXPECT_EQ(viewRe, c.accRe);
        EXPECT_EQ(viewIm, c.accIm);
    }

    // zvMulAdd2 shares c = (DC 5, Nyquist 7) between a = (2, 3) and b = (−1, 0.5).
    T aRe = 2, aIm = 3, bRe = -1, bIm = 0.5, cRe = 5, cIm = 7;
    // Different starting values for the two imaginary accumulators reveal a mix-up between the
    // outputs. The results are 10 and 22 for the first, and -5 and 2.5 for the second.
    T acc1Re = 0, acc1Im = 1, acc2Re = 0, acc2Im = -1;
    vQVL_zvMulAdd2(&aRe, &aIm, &bRe, &bIm, &cRe, &cIm, &acc1Re, &acc1Im, &acc2Re, &acc2Im, 1, true);
    EXPECT_EQ(acc1Re, T(10));
    EXPECT_EQ(acc1Im, T(1 + 21));
    EXPECT_EQ(acc2Re, T(-5));
    EXPECT_EQ(acc2Im, T(-1 + 3.5));
}

TYPED_TEST(ApiForwardersTyped, PackedMulAddLeavesTheOtherBinsToTheKernel)
{
    using T = TypeParam;
    constexpr unsigned int n = 9;
    // The same seed gives both runs equal operands, so any difference afterwards comes from the
    // packed flag.
    Operands<T> packed(3), plain(3);
    vQVL_zvMulAdd(packed.r(0), packed.r(1), packed.r(2), packed.r(3), packed.r(4), packed.r(5), n, true);
    vQVL_zvMulAdd(plain.r(0), plain.r(1), plain.r(2), plain.r(3), plain.r(4), plain.r(5), n, false);
    // Arrays 4 and 5 are the accumulators. Element 0 is expected to differ, so it is overwritten
    // with the plain result; the full comparison then covers bins 1 to 8 as well as the elements
    // past n, which must be untouched.
    for (int k : {4, 5})
    {
        packed.real[k][0] = plain.real[k][0];
        EXPECT_TRUE(bitsEqual(plain.real[k], packed.real[k])) << "accumulator " << k;
    }

    Operands<T> packed2(4), plain2(4);
    // The accumulators are arrays 6 and 7, and the upper halves of arrays 0 and 1, whose lower
    // halves serve as inputs.
    auto run = [](Operands<T>& o, bool isPacked) {
        vQVL_zvMulAdd2(o.r(0), o.r(1), o.r(2), o.r(3), o.r(4), o.r(5), o.r(6), o.r(7), o.r(0) + 64, o.r(1) + 64, n, isPacked);
    };
    run(packed2, true);
    run(plain2, false);
    for (int k : {6, 7, 0, 1})
    {
        // Index of the special bin within each array: 0 for arrays 6 and 7, and 64 for arrays 0
        // and 1, where the accumulator begins halfway in.
        size_t const first = k < 6 ? 64 : 0;
        packed2.real[k][first] = plain2.real[k][first];
        EXPECT_TRUE(bitsEqual(plain2.real[k], packed2.real[k])) << "accumulator " << k;
    }
}

TYPED_TEST(ApiForwardersTyped, PackedMulAddOfNoBinsWritesNothing)
{
    using T = TypeParam;
    // Each vector supplies one bin, with its real part in element 0 and its imaginary part in
    // element 1, so the inputs are readable although the count is 0.
    std::vector<T> a {2, 3}, b {5, 7};
    // The accumulators have no elements, so even the separate treatment of element 0 would write
    // outside them. The guards are checked after both calls, which means re and im cover the two
    // functions together.
    GuardedBuffer<T> re(0, false), im(0, false), re2(0, false), im2(0, false);
    vQVL_zvMulAdd(&a[0], &a[1], &b[0], &b[1], re.data(), im.data(), 0, true);
    vQVL_zvMulAdd2(&a[0], &a[1], &a[0], &a[1], &b[0], &b[1], re.data(), im.data(), re2.data(), im2.data(), 0, true);
    EXPECT_TRUE(re.guardsIntact());
    EXPECT_TRUE(im.guardsIntact());
    EXPECT_TRUE(re2.guardsIntact());
    EXPECT_TRUE(im2.guardsIntact());
}

} // namespace

} // namespace vector_api_forwarders_test
