/*
 * Checks the clip, threshold, maximum, floor, fraction, copy-sign and sign-split kernels of the
 * current kernel set against one-line scalar formulas. Each case factory pairs a kernel call with
 * a model of one element, and the tests use that pair in two ways: runSweep compares kernel and
 * model over generated inputs, while checkExamples compares the kernel with literal results and
 * does not consult the model. Ties, signed zeros and NaN get special care, since there the operand
 * order decides the result.
 */
#include "tests/vector/sets/FoldedKernelTest.h"

#include "tests/vector/sets/ElementwiseCases.h"
#include "tests/vector/sets/ElementwiseSweep.h"
#include "tests/vector/KernelTestSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace clip_round_sign_kernels_test {

using namespace kerneltest;

using kernelsets::currentKernels;

namespace
{

template <typename T>
T flipSign(T x)
{
    return std::bit_cast<T>(std::bit_cast<Bits<T>>(x) ^ kSignBit<T>);
}

template <typename T>
T magnitudeWithSignOf(T a, T b)
{
    return std::bit_cast<T>((std::bit_cast<Bits<T>>(a) & ~kSignBit<T>) | (std::bit_cast<Bits<T>>(b) & kSignBit<T>));
}

// The comparison rules: a false comparison (equal, or NaN) picks q.
template <typename T>
T maxOf(T p, T q)
{
    // Not symmetric: maxOf(+0, -0) is -0 because equal picks q, maxOf(NaN, 2) is 2, and maxOf(1,
    // NaN) is the NaN.
    return (p > q) ? p : q;
}

template <typename T>
T minOf(T p, T q)
{
    return (p < q) ? p : q;
}

template <typename T>
T nan()
{
    return std::numeric_limits<T>::quiet_NaN();
}

/** The value SSE arithmetic produces for an invalid operation such as ∞ − ∞. */
template <typename T>
T defaultNaN()
{
    return flipSign(nan<T>());
}

template <typename T>
SweepCase<T, 1, 1> clipCase(T lo, T hi)
{
    // The raise to lo must come first: with lo = 1 and hi = -1, an input of 3 stays 3, then drops
    // to -1, whereas the opposite order would end at 1.
    return sweepCase<T, 1>(
        "vClip", [lo, hi](auto in, auto out, unsigned n) { currentKernels().vClip(in[0], lo, hi, out[0], n); },
        [lo, hi](auto x) { return minOf(maxOf(x[0], lo), hi); });
}

template <typename T>
SweepCase<T, 1, 1> thresholdCase(T t)
{
    // Unlike maxOf, a tie keeps x, so -0 against t = 0 stays -0. A NaN x or a NaN t fails the
    // comparison and gives t.
    return sweepCase<T, 1>(
        "vThreshold", [t](auto in, auto out, unsigned n) { currentKernels().vThreshold(in[0], t, out[0], n); },
        [t](auto x) { return (t <= x[0]) ? x[0] : t; });
}

template <typename T>
SweepCase<T, 1, 1> floorCase()
{
    return sweepCase<T, 1>(
        "vFloor", [](auto in, auto out, unsigned n) { currentKernels().vFloor(in[0], out[0], n); },
        [](auto x) { return std::floor(x[0]); });
}

template <typename T>
SweepCase<T, 1, 1> fracCase()
{
    // Truncation keeps the sign of x on the fraction: -2.75 - (-2) is -0.75, where subtracting the
    // floor would give 0.25.
    return sweepCase<T, 1>(
        "vFrac", [](auto in, auto out, unsigned n) { currentKernels().vFrac(in[0], out[0], n); },
        [](auto x) { return x[0] - std::trunc(x[0]); });
}

template <typename T>
SweepCase<T, 2, 1> maxCase()
{
    return sweepCase<T, 2>(
        "vMax", [](auto in, auto out, unsigned n) { currentKernels().vMax(in[0], in[1], out[0], n); },
        [](auto x) { return maxOf(x[0], x[1]); });
}

template <typename T>
SweepCase<T, 2, 1> maxMagCase()
{
    return sweepCase<T, 2>(
        "vMaxMag", [](auto in, auto out, unsigned n) { currentKernels().vMaxMag(in[0], in[1], out[0], n); },
        [](auto x) { return maxOf(clearSign(x[0]), clearSign(x[1])); });
}

template <typename T>
SweepCase<T, 2, 1> copySignCase()
{
    return sweepCase<T, 2>(
        "vCopySign", [](auto in, auto out, unsigned n) { currentKernels().vCopySign(in[0], in[1], out[0], n); },
        [](auto x) { return magnitudeWithSignOf(x[0], x[1]); });
}

/** x >= 0 (-0 included) goes to pos; negatives and NaN go to neg, sign-flipped for a magnitude. */
template <typename T>
SweepCase<T, 1, 2> signSplitCase(bool magnitude)
{
    // sweepCase() builds one-output cases only, so this two-output case is assembled by hand.
    SweepCase<T, 1, 2> c;
    c.name = magnitude ? "vSignSplit magnitude" : "vSignSplit";
    c.kernel = [magnitude](auto in, auto out, unsigned n) { currentKernels().vSignSplit(in[0], out[0], out[1], n, magnitude); };
    c.model = [magnitude](auto x) {
        // A comparison rather than a sign-bit test puts -0 in the first output unchanged; a NaN
        // fails it and falls through to the second.
        if (x[0] >= T(0))
            return std::array<T, 2> {x[0], T(0)};
        return std::array<T, 2> {T(0), magnitude ? flipSign(x[0]) : x[0]};
    };
    c.inPlace = false;
    return c;
}

class ClipRoundSignKernels : public kernelsets::FoldedKernelTest
{
};

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, ComparisonsKeepTheOperandOrder)
{
    using T = TypeParam;
    runSweep(clipCase(T(-1.5), T(2.5)));
    runSweep(thresholdCase(T(0.5)));
    runSweep(maxCase<T>());
    runSweep(maxMagCase<T>());
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, RoundingAndSignOperationsMatchTheirFormulas)
{
    using T = TypeParam;
    runSweep(floorCase<T>());
    runSweep(fracCase<T>());
    runSweep(copySignCase<T>());
    runSweep(signSplitCase<T>(true));
    runSweep(signSplitCase<T>(false));
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, ClipRaisesThenLowers)
{
    using T = TypeParam;
    T const q = nan<T>();
    // For the NaN, q > -1 is false, so the first step yields lo = -1, which is already below hi.
    checkExamples(clipCase(T(-1), T(1)), {{{T(-2)}, T(-1)}, {{T(-1)}, T(-1)}, {{T(0.5)}, T(0.5)},
                                          {{T(1)}, T(1)}, {{T(2)}, T(1)}, {{q}, T(-1)}});
    // Crossed bounds: every element ends at hi.
    checkExamples(clipCase(T(1), T(-1)), {{{T(-2)}, T(-1)}, {{T(0)}, T(-1)}, {{T(3)}, T(-1)}, {{q}, T(-1)}});
    // x equal to lo gives lo, so -0 against +0 comes out +0.
    checkExamples(clipCase(T(0), T(1)), {{{T(-0.0)}, T(0)}});
    // A NaN lo gives hi everywhere; a NaN hi gives that NaN everywhere.
    checkExamples(clipCase(q, T(1)), {{{T(-2)}, T(1)}, {{T(0.5)}, T(1)}, {{q}, T(1)}});
    T const hiNaN = nanWithPayload<T>(false, 0x2a);
    checkExamples(clipCase(T(-1), hiNaN), {{{T(-2)}, hiNaN}, {{T(0.5)}, hiNaN}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, MaxAndThresholdOnTiesAndNaN)
{
    using T = TypeParam;
    // The two NaNs differ in sign and payload, which lets the expected values tell which operand a
    // kernel returned.
    T const bNaN = nanWithPayload<T>(false, 0x2a), aNaN = nanWithPayload<T>(true, 0x15);
    checkExamples(maxCase<T>(), {{{T(0), T(-0.0)}, T(-0.0)}, {{aNaN, T(2)}, T(2)}, {{T(1), bNaN}, bNaN}});
    checkExamples(maxMagCase<T>(), {{{T(-3), T(1)}, T(3)}, {{T(2), T(-2)}, T(2)}, {{aNaN, T(-2)}, T(2)},
                                    {{T(5), flipSign(bNaN)}, bNaN}});
    checkExamples(thresholdCase(T(0.5)), {{{T(0.2)}, T(0.5)}, {{T(0.5)}, T(0.5)}, {{T(0.7)}, T(0.7)}, {{aNaN}, T(0.5)}});
    checkExamples(thresholdCase(T(0)), {{{T(-0.0)}, T(-0.0)}});
    checkExamples(thresholdCase(bNaN), {{{T(1)}, bNaN}, {{T(-1)}, bNaN}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, FloorAndFractionEdgeValues)
{
    using T = TypeParam;
    T const inf = std::numeric_limits<T>::infinity();
    T const q = nanWithPayload<T>(false, 0x2a);
    // For float this is 2^23 + 1 = 8388609, an odd integer at which neighbouring values are 1
    // apart, so floor must return it unchanged and the fraction must be 0.
    T const beyondFraction = std::ldexp(T(1), std::numeric_limits<T>::digits - 1) + T(1); // no fraction bits left
    checkExamples(floorCase<T>(), {{{T(-0.5)}, T(-1)}, {{T(-0.0)}, T(-0.0)}, {{T(2.7)}, T(2)}, {{T(-2.7)}, T(-3)},
                                   {{-inf}, -inf}, {{q}, q}, {{-beyondFraction}, -beyondFraction}});
    // Zero fractions are +0 even for negative inputs, since -3 - (-3) and -0 - (-0) both give +0.
    // An infinity minus itself is invalid and gives the default NaN, while a NaN input keeps its
    // own bits.
    checkExamples(fracCase<T>(), {{{T(2.75)}, T(0.75)}, {{T(-2.75)}, T(-0.75)}, {{T(-1.25)}, T(-0.25)},
                                  {{T(-3)}, T(0)}, {{T(-0.0)}, T(0)}, {{inf}, defaultNaN<T>()},
                                  {{-inf}, defaultNaN<T>()}, {{q}, q}, {{-beyondFraction}, T(0)}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, CopySignTakesOnlyTheSignBit)
{
    using T = TypeParam;
    T const q = nanWithPayload<T>(false, 0x2a);
    // A NaN takes part on either side as plain bits: as magnitude it keeps its payload, as sign
    // source it lends only its sign bit.
    checkExamples(copySignCase<T>(), {{{T(2), T(-0.0)}, T(-2)}, {{T(-2), T(0)}, T(2)}, {{q, T(-1)}, flipSign(q)},
                                      {{T(3), flipSign(q)}, T(-3)}});
}

VARN_TEST_P_OVER_ELEMENT_TYPES(ClipRoundSignKernels, SignSplitSeparatesNonNegativeFromNegative)
{
    using T = TypeParam;
    T const inf = std::numeric_limits<T>::infinity();
    T const q = nanWithPayload<T>(false, 0x2a);
    // With magnitude set, the NaN in the second output has its sign flipped just as -2 becomes 2,
    // so a positive NaN comes out negative.
    checkExamples(signSplitCase<T>(true), {{{T(3)}, {T(3), T(0)}}, {{T(-2)}, {T(0), T(2)}},
                                           {{T(-0.0)}, {T(-0.0), T(0)}}, {{inf}, {inf, T(0)}},
                                           {{q}, {T(0), flipSign(q)}}});
    checkExamples(signSplitCase<T>(false), {{{T(3)}, {T(3), T(0)}}, {{T(-2)}, {T(0), T(-2)}},
                                            {{T(-0.0)}, {T(-0.0), T(0)}}, {{inf}, {inf, T(0)}},
                                            {{q}, {T(0), q}}});
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(ClipRoundSignKernels);

} // namespace

} // namespace clip_round_sign_kernels_test
