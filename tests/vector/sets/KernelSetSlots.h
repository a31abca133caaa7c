/*
 * Builds the lists of test cases that run each kernel on numbered arrays. A case bundles a name,
 * the number of arrays, a function from n to their length, a lambda that calls the kernel and,
 * where given, a lambda that computes the same outputs with the scalar model and one that rewrites
 * the inputs first. Kernel and model lambdas share one array layout, so a change to the positions
 * in one must be made in the other. Element-wise, table and reduction, and biquad cases are the
 * same for every set, while the FIR cases depend on a set's vector widths.
 */
#pragma once

// The slots of one element type for the sweep: how each is called on its
// arrays, and for the model class its per-set model. Arrays are named by
// position; an output may be an input where the kernel allows it.

#include "tests/vector/sets/KernelSetSweep.h"

#include <cmath>
#include <limits>

namespace kernelsets::sweep
{

// Valid indices are 0 to 36. The table occupies the front of array 1, so slots that use it must
// ask for arrays of at least this length, however small n is.
inline constexpr unsigned kTableLength = 37;
// The quadratic interpolation reads one entry on each side of its centre, so positions must stay
// below 78, two short of the table's length.
inline constexpr unsigned kQuadTableLength = 80;
// Five coefficients give a polynomial of degree four. They sit in an array of the vPoly slot,
// whose length function therefore never returns less than five.
inline constexpr unsigned kCoefficients = 5;

// Views an interleaved array as complex numbers without copying. Element i covers p[2i] and p[2i +
// 1], real part first, which is how the models index the same memory; n complexes thus need 2n
// values of T.
template <typename T>
QVLComplex<T>* complexes(T* p)
{
    return reinterpret_cast<QVLComplex<T>*>(p);
}

// In-place slots pass one array as both input and output, so their array count is lower than that
// of the plain form. Slots up to the model-class marker leave the model empty. Those after it
// carry one, because their results depend on whether the set fuses and on where its vector part
// ends. No slot here prepares its own inputs.
template <typename T>
std::vector<Slot<T>> elementSlots()
{
    using K = QVLSIMD const&;
    using M = ModelParameters const&;
    using P = T* const*;
    auto same = [](unsigned n) { return size_t {n}; };
    // For arrays holding n complexes: n = 3 gives 6 values, indices 0 to 5. A slot has a single
    // length function, so the real arrays of vComplexToReal get this length too.
    auto twice = [](unsigned n) { return size_t {2 * n}; };
    // Both constants are exact in binary (7/4 and −5/8), so float and double runs use the same
    // values. They differ in sign, and s2 is the smaller, which is why vClip receives s2 before
    // s1. The lambdas capture them by value and so stay valid after this function returns.
    T const s1 = T(1.75), s2 = T(-0.625);

    // Overlapping slots need one element more than n: with n = 4, swapping a[0] with a[0] + 1
    // touches indices 0 to 4. Negative zero is passed as fill value and threshold because it
    // compares equal to zero yet differs in its sign bit.
    std::vector<Slot<T>> slots {
        {"vAbs", 2, same, [](K k, P a, unsigned n) { k.vAbs(a[0], a[1], n); }, {}, {}},
        {"vNeg", 2, same, [](K k, P a, unsigned n) { k.vNeg(a[0], a[1], n); }, {}, {}},
        {"vCopySign", 3, same, [](K k, P a, unsigned n) { k.vCopySign(a[0], a[1], a[2], n); }, {}, {}},
        {"vAdd in place", 2, same, [](K k, P a, unsigned n) { k.vAdd(a[0], a[1], n); }, {}, {}},
        {"vAdd", 3, same, [](K k, P a, unsigned n) { k.vAdd(a[0], a[1], a[2], n); }, {}, {}},
        {"vSub", 3, same, [](K k, P a, unsigned n) { k.vSub(a[0], a[1], a[2], n); }, {}, {}},
        {"vMul in place", 2, same, [](K k, P a, unsigned n) { k.vMul(a[0], a[1], n); }, {}, {}},
        {"vMul", 3, same, [](K k, P a, unsigned n) { k.vMul(a[0], a[1], a[2], n); }, {}, {}},
        {"vDiv", 3, same, [](K k, P a, unsigned n) { k.vDiv(a[0], a[1], a[2], n); }, {}, {}},
        {"svDiv", 2, same, [=](K k, P a, unsigned n) { k.svDiv(s1, a[0], a[1], n); }, {}, {}},
        {"vsDiv", 2, same, [=](K k, P a, unsigned n) { k.vsDiv(a[0], s2, a[1], n); }, {}, {}},
        {"vRec", 2, same, [](K k, P a, unsigned n) { k.vRec(a[0], a[1], n); }, {}, {}},
        {"vsAdd", 2, same, [=](K k, P a, unsigned n) { k.vsAdd(a[0], s1, a[1], n); }, {}, {}},
        {"vsMul", 2, same, [=](K k, P a, unsigned n) { k.vsMul(a[0], s2, a[1], n); }, {}, {}},
        {"vSq in place", 1, same, [](K k, P a, unsigned n) { k.vSq(a[0], n); }, {}, {}},
        {"vSq", 2, same, [](K k, P a, unsigned n) { k.vSq(a[0], a[1], n); }, {}, {}},
        {"vFill", 1, same, [=](K k, P a, unsigned n) { k.vFill(a[0], -T(0), n); }, {}, {}},
        {"vClr", 1, same, [](K k, P a, unsigned n) { k.vClr(a[0], n); }, {}, {}},
        {"vSwap", 2, same, [](K k, P a, unsigned n) { k.vSwap(a[0], a[1], n); }, {}, {}},
        {"vSwap overlapping", 1, [](unsigned n) { return size_t {n + 1}; }, [](K k, P a, unsigned n) { k.vSwap(a[0], a[0] + 1, n); }, {}, {}},
        {"vAddMul", 4, same, [](K k, P a, unsigned n) { k.vAddMul(a[0], a[1], a[2], a[3], n); }, {}, {}},
        {"vSubMul", 4, same, [](K k, P a, unsigned n) { k.vSubMul(a[0], a[1], a[2], a[3], n); }, {}, {}},
        {"vSubsMul", 3, same, [=](K k, P a, unsigned n) { k.vSubsMul(a[0], a[1], s1, a[2], n); }, {}, {}},
        {"vMulMul", 4, same, [](K k, P a, unsigned n) { k.vMulMul(a[0], a[1], a[2], a[3], n); }, {}, {}},
        {"vClip", 2, same, [=](K k, P a, unsigned n) { k.vClip(a[0], s2, s1, a[1], n); }, {}, {}},
        {"vMax", 3, same, [](K k, P a, unsigned n) { k.vMax(a[0], a[1], a[2], n); }, {}, {}},
        {"vMaxMag", 3, same, [](K k, P a, unsigned n) { k.vMaxMag(a[0], a[1], a[2], n); }, {}, {}},
        {"vThreshold", 2, same, [=](K k, P a, unsigned n) { k.vThreshold(a[0], s2, a[1], n); }, {}, {}},
        {"vThreshSignedConst", 2, same, [=](K k, P a, unsigned n) { k.vThreshSignedConst(a[0], T(0.25), s1, a[1], n); }, {}, {}},
        {"vThreshSignedConst at zero", 2, same, [=](K k, P a, unsigned n) { k.vThreshSignedConst(a[0], -T(0), -s1, a[1], n); }, {}, {}},
        {"vSignedThreshold", 2, same, [=](K k, P a, unsigned n) { k.vSignedThreshold(a[0], T(0.25), a[1], n); }, {}, {}},
        {"vSignedThreshold negative", 2, same, [=](K k, P a, unsigned n) { k.vSignedThreshold(a[0], T(-0.25), a[1], n); }, {}, {}},
        {"vSignedThreshold -0", 2, same, [=](K k, P a, unsigned n) { k.vSignedThreshold(a[0], -T(0), a[1], n); }, {}, {}},
        // No value is defined for a NaN threshold: its NaNs meet the reference's as "a NaN", never by bits.
        {"vSignedThreshold NaN", 2, same,
         [=](K k, P a, unsigned n) { k.vSignedThreshold(a[0], std::numeric_limits<T>::quiet_NaN(), a[1], n); }, {}, {}},
        {"vFloor", 2, same, [](K k, P a, unsigned n) { k.vFloor(a[0], a[1], n); }, {}, {}},
        {"vFrac", 2, same, [](K k, P a, unsigned n) { k.vFrac(a[0], a[1], n); }, {}, {}},
        {"vSignSplit", 3, same, [](K k, P a, unsigned n) { k.vSignSplit(a[0], a[1], a[2], n, true); }, {}, {}},
        {"vSignSplit keeping signs", 3, same, [](K k, P a, unsigned n) { k.vSignSplit(a[0], a[1], a[2], n, false); }, {}, {}},
        {"vSignSplit over its input", 2, same, [](K k, P a, unsigned n) { k.vSignSplit(a[0], a[0], a[1], n, true); }, {}, {}},
        {"vMidSide", 4, same, [](K k, P a, unsigned n) { k.vMidSide(a[0], a[1], a[2], a[3], n, false); }, {}, {}},
        {"vMidSide halved in place", 2, same, [](K k, P a, unsigned n) { k.vMidSide(a[0], a[1], a[0], a[1], n, true); }, {}, {}},
        {"vTri", 2, same, [=](K k, P a, unsigned n) { k.vTri(a[0], s2, s1, a[1], n); }, {}, {}},
        {"vComplexToReal", 3, twice, [](K k, P a, unsigned n) { k.vComplexToReal(a[0], a[1], a[2], n); }, {}, {}},
        {"vComplexToReal of complexes", 3, twice, [](K k, P a, unsigned n) { k.vComplexToReal(complexes(a[0]), a[1], a[2], n); }, {}, {}},
        {"zvAdd", 6, same, [](K k, P a, unsigned n) { k.zvAdd(a[0], a[1], a[2], a[3], a[4], a[5], n); }, {}, {}},
        {"zvAdd in place", 4, same, [](K k, P a, unsigned n) { k.zvAdd(a[0], a[1], a[2], a[3], a[0], a[1], n); }, {}, {}},

        // The model class.
        {"vMulAdd", 4, same, [](K k, P a, unsigned n) { k.vMulAdd(a[0], a[1], a[2], a[3], n); },
         [](M m, P a, unsigned n) {
             // Whether the sum rounds once or twice comes from m.fused and can change the result
             // completely. In float, with a = b = 1 + 2^-12 and c = −(1 + 2^-11), the separate
             // product rounds to 1 + 2^-11 and the sum is 0, while the fused step keeps 2^-24.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[3][i] = f.mulAdd(a[0][i], a[1][i], a[2][i]);
         }, {}},
        {"vMulAdd in place", 3, same, [](K k, P a, unsigned n) { k.vMulAdd(a[0], a[1], a[2], a[2], n); },
         [](M m, P a, unsigned n) {
             // Array 2 is both addend and destination. Each addend is read before its own element
             // is overwritten and no other index is involved, so no copy is needed.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[2][i] = f.mulAdd(a[0][i], a[1][i], a[2][i]);
         }, {}},
        {"vMulSub", 4, same, [](K k, P a, unsigned n) { k.vMulSub(a[0], a[1], a[2], a[3], n); },
         [](M m, P a, unsigned n) {
             // The fused form adds the negated third operand. Negation is exact, so the difference
             // still rounds only once.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[3][i] = f.mulSub(a[0][i], a[1][i], a[2][i]);
         }, {}},
        {"vMulSub onto its input shifted", 2, [](unsigned n) { return size_t {n + 1}; },
         [](K k, P a, unsigned n) { k.vMulSub(a[0], a[1], a[1], a[0] + 1, n); },
         [](M m, P a, unsigned n) {
             // Each result becomes the next step's input, so this loop must run upwards one
             // element at a time. With a[0][0] = 2 and a[1] = {3, 1}, it stores 3 in a[0][1] and
             // then 3·1 − 1 = 2 in a[0][2]. Loading several inputs before storing would use the
             // old a[0][1] instead. The last write reaches index n, hence the length n + 1.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[0][i + 1] = f.mulSub(a[0][i], a[1][i], a[1][i]);
         }, {}},
        {"vsMulAdd", 3, same, [=](K k, P a, unsigned n) { k.vsMulAdd(a[0], s1, a[1], a[2], n); },
         [=](M m, P a, unsigned n) {
             // The constant is the multiplier and array 1 the addend, following the kernel's
             // argument order.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[2][i] = f.mulAdd(a[0][i], s1, a[1][i]);
         }, {}},
        {"vsMulsAdd", 2, same, [=](K k, P a, unsigned n) { k.vsMulsAdd(a[0], s1, s2, a[1], n); },
         [=](M m, P a, unsigned n) {
             // Multiplier and addend are both constants: an input of 2 gives 2·1.75 − 0.625 =
             // 2.875.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[1][i] = f.mulAdd(a[0][i], s1, s2);
         }, {}},
        {"vMulMulAdd", 5, same, [](K k, P a, unsigned n) { k.vMulMulAdd(a[0], a[1], a[2], a[3], a[4], n); },
         [](M m, P a, unsigned n) {
             // The product of arrays 2 and 3 is rounded on its own, and the product of arrays 0
             // and 1 is then fused onto it. Exchanging the two would change the last bits on a
             // fusing set.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[4][i] = f.mulAdd(a[0][i], a[1][i], a[2][i] * a[3][i]);
         }, {}},
        {"vMulMulSub", 5, same, [](K k, P a, unsigned n) { k.vMulMulSub(a[0], a[1], a[2], a[3], a[4], n); },
         [](M m, P a, unsigned n) {
             // The second product is rounded before the subtraction. If both products have equal
             // factors, a fusing set therefore returns the rounding error of that product rather
             // than zero.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[4][i] = f.mulSub(a[0][i], a[1][i], a[2][i] * a[3][i]);
         }, {}},
        {"vsMulsMulAdd", 3, same, [=](K k, P a, unsigned n) { k.vsMulsMulAdd(a[0], s1, a[1], s2, a[2], n); },
         [=](M m, P a, unsigned n) {
             // The product with s2 is rounded first and the one with s1 fused onto it. Inputs 2
             // and 4 give 3.5 − 2.5 = 1.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 a[2][i] = f.mulAdd(a[0][i], s1, a[1][i] * s2);
         }, {}},
        {"vCrossfade", 4, same, [](K k, P a, unsigned n) { k.vCrossfade(a[0], a[1], a[2], a[3], n); },
         [](M m, P a, unsigned n) { model::crossfade(m, a[0], a[1], a[2], a[3], n); }, {}},
        {"vPoly", 3, [](unsigned n) { return size_t {n > kCoefficients ? n : kCoefficients}; },
         [](K k, P a, unsigned n) { k.vPoly(a[0], a[1], kCoefficients, a[2], n); },
         [](M m, P a, unsigned n) { model::polynomial(m, a[0], a[1], kCoefficients, a[2], n); }, {}},
        {"vTriNorm", 2, same, [](K k, P a, unsigned n) { k.vTriNorm(a[0], a[1], n); },
         [](M m, P a, unsigned n) { model::triangleNormalised(m, a[0], a[1], n); }, {}},
        {"vTriNorm in place", 1, same, [](K k, P a, unsigned n) { k.vTriNorm(a[0], a[0], n); },
         [](M m, P a, unsigned n) { model::triangleNormalised(m, a[0], a[0], n); }, {}},
        {"zvMul", 3, twice, [](K k, P a, unsigned n) { k.zvMul(complexes(a[0]), complexes(a[1]), complexes(a[2]), n); },
         [](M m, P a, unsigned n) {
             // Real parts are at even indices and imaginary parts at odd ones. For (1 + 2i)(3 +
             // 4i) the model stores 1·3 − 2·4 = −5 and 1·4 + 2·3 = 10.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 model::complexProduct(f, a[0][2 * i], a[0][2 * i + 1], a[1][2 * i], a[1][2 * i + 1], a[2][2 * i], a[2][2 * i + 1]);
         }, {}},
        {"zvMul split", 6, same,
         [](K k, P a, unsigned n) {
             // The split operands are only pairs of pointers to real and imaginary arrays.
             // Declaring z const fixes the pointers, not the data: the product still lands in
             // arrays 4 and 5.
             QVLSplitComplex<T> const x {a[0], a[1]}, y {a[2], a[3]}, z {a[4], a[5]};
             k.zvMul(&x, &y, &z, n);
         },
         [](M m, P a, unsigned n) {
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 model::complexProduct(f, a[0][i], a[1][i], a[2][i], a[3][i], a[4][i], a[5][i]);
         }, {}},
        {"zvMul split in place", 4, same,
         [](K k, P a, unsigned n) {
             // x is both first factor and destination, so unlike y it is not const.
             QVLSplitComplex<T> x {a[0], a[1]};
             QVLSplitComplex<T> const y {a[2], a[3]};
             k.zvMul(&x, &y, n);
         },
         [](M m, P a, unsigned n) {
             // The outputs are references to the first factor's own elements. This works because
             // complexProduct takes its factors by value: storing the real part cannot disturb the
             // imaginary part computed after it.
             model::Arithmetic<T> const f {m.fused};
             for (unsigned i = 0; i < n; ++i)
                 model::complexProduct(f, a[0][i], a[1][i], a[2][i], a[3][i], a[0][i], a[1][i]);
         }, {}},
        {"zvMulAdd", 3, twice, [](K k, P a, unsigned n) { k.zvMulAdd(complexes(a[0]), complexes(a[1]), complexes(a[2]), n); },
         [](M m, P a, unsigned n) { model::multiplyAddInterleaved(m, a[0], a[1], a[2], n); }, {}},
        {"zvMulAdd split", 6, same, [](K k, P a, unsigned n) { k.zvMulAdd(a[0], a[1], a[2], a[3], a[4], a[5], n); },
         [](M m, P a, unsigned n) { model::multiplyAddSplit(m, m.zvMulAddSplitStep, a[0], a[1], a[2], a[3], a[4], a[5], n); }, {}},
        {"zvMulAdd split onto a multiplicand", 4, same, [](K k, P a, unsigned n) { k.zvMulAdd(a[0], a[1], a[2], a[3], a[0], a[1], n); },
         [](M m, P a, unsigned n) { model::multiplyAddSplit(m, m.zvMulAddSplitStep, a[0], a[1], a[2], a[3], a[0], a[1], n); }, {}},
        {"zvMulAdd2", 10, same, [](K k, P a, unsigned n) { k.zvMulAdd2(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], n); },
         [](M m, P a, unsigned n) {
             // Two products share the factor in arrays 4 and 5 and accumulate into separate
             // outputs, so the order of these two calls does not matter. Both take zvMulAdd2Step,
             // which decides where the vector grouping gives way to the tail grouping.
             model::multiplyAddSplit(m, m.zvMulAdd2Step, a[0], a[1], a[4], a[5], a[6], a[7], n);
             model::multiplyAddSplit(m, m.zvMulAdd2Step, a[2], a[3], a[4], a[5], a[8], a[9], n);
         }, {}},
    };
    return slots;
}

/** Table positions from below the table to beyond it, with whole, half and special positions. */
template <typename T>
void tablePositions(T* x, size_t length, std::mt19937& random, T low, T high)
{
    // Values are drawn in double below the upper bound, but the conversion to float can round one
    // up to the bound itself. Callers that need a strict limit must enforce it afterwards.
    std::uniform_real_distribution<double> spread(static_cast<double>(low), static_cast<double>(high));
    for (size_t i = 0; i < length; ++i)
    {
        // About one position in five becomes a whole number, whatever it held before. Of the rest,
        // only finite values above 1e-3 in magnitude are replaced, so NaNs, infinities, zeros and
        // denormals already in the array mostly survive.
        if (random() % 5 == 0)
            x[i] = static_cast<T>(std::floor(spread(random)));
        else if (! std::isnan(x[i]) && std::isfinite(x[i]) && std::fabs(x[i]) > T(1e-3))
            x[i] = static_cast<T>(spread(random));
    }
}

// Table slots rewrite their inputs before the run, because a lookup needs a finite table and
// positions around its ends. The reductions take the arrays as they come and write a single value,
// so their arrays must hold that value even when n is 0.
template <typename T>
std::vector<Slot<T>> tableAndReductionSlots()
{
    using K = QVLSIMD const&;
    using M = ModelParameters const&;
    using P = T* const*;
    // Returns a length function giving the larger of n and the minimum: atLeast(37) yields 37 for
    // n = 4 and 50 for n = 50. The inner lambda copies the minimum, since the parameter is gone by
    // the time it is called.
    auto atLeast = [](size_t minimum) { return [minimum](unsigned n) { return size_t {n} > minimum ? size_t {n} : minimum; }; };

    // A finite table of kTableLength entries in array 1; positions in array 0.
    auto lookupInputs = [](P a, size_t length, std::mt19937& random) {
        // The range runs from −6 to 42 around a table whose last index is 36, so unscaled
        // positions reach both clamped or extrapolated sides as well as the interior.
        tablePositions(a[0], length, random, T(-6), T(kTableLength + 5));
        std::uniform_real_distribution<double> entries(-2.0, 2.0);
        // Overwrites whatever the array held at these entries, so differences between neighbouring
        // entries are finite.
        for (unsigned k = 0; k < kTableLength; ++k)
            a[1][k] = static_cast<T>(entries(random));
    };
    // Positions below the table's last entry but one, and NaN or −∞ from the special fill.
    auto quadInputs = [](P a, size_t length, std::mt19937& random) {
        std::uniform_real_distribution<double> entries(-2.0, 2.0);
        // Here the table is array 0 and the positions array 1, the reverse of the vTabi slots,
        // following vInterpQuad's argument order.
        for (unsigned k = 0; k < kQuadTableLength; ++k)
            a[0][k] = static_cast<T>(entries(random));
        tablePositions(a[1], length, random, T(-3), T(kQuadTableLength - 2));
        // Must follow the position fill, which may leave +∞ or a value rounded up to 78. Both
        // become 77, whose centre reads entries 76 to 78. The negated comparison would also catch
        // NaN, so NaN is excluded explicitly. NaN and −∞ may stay because the model raises their
        // centre to 1, a valid index.
        for (size_t i = 0; i < length; ++i)
            if (! (a[1][i] < T(kQuadTableLength - 2)) && ! std::isnan(a[1][i]))
                a[1][i] = T(kQuadTableLength - 3);
    };
    auto table = [](P a) { return a[1]; };

    // The scaled slot maps x to 4x − 2, so x = 9.5 lands exactly on the last index, 36. With one
    // entry every position yields that entry. Two entries are the fewest the extrapolating model
    // accepts, and its slopes at both ends are then equal. With n = 0 the model's sums are 0, and
    // the two means divide 0 by 0 and give NaN.
    std::vector<Slot<T>> slots {
        {"vTabi", 3, atLeast(kTableLength), [=](K k, P a, unsigned n) { k.vTabi(a[0], T(1), T(0), table(a), kTableLength, a[2], n); },
         [=](M m, P a, unsigned n) { model::tableLookup(m, model::TableArgs<T> {a[0], T(1), T(0), table(a), kTableLength}, a[2], n); },
         lookupInputs},
        {"vTabi scaled in place", 2, atLeast(kTableLength), [=](K k, P a, unsigned n) { k.vTabi(a[0], T(4), T(-2), table(a), kTableLength, a[0], n); },
         [=](M m, P a, unsigned n) { model::tableLookup(m, model::TableArgs<T> {a[0], T(4), T(-2), table(a), kTableLength}, a[0], n); },
         lookupInputs},
        {"vTabi one entry", 3, atLeast(kTableLength), [=](K k, P a, unsigned n) { k.vTabi(a[0], T(1), T(0), table(a), 1, a[2], n); },
         [=](M m, P a, unsigned n) { model::tableLookup(m, model::TableArgs<T> {a[0], T(1), T(0), table(a), 1}, a[2], n); },
         lookupInputs},
        {"vTabiExtrp", 3, atLeast(kTableLength), [=](K k, P a, unsigned n) { k.vTabiExtrp(a[0], T(1), T(0), table(a), kTableLength, a[2], n); },
         [=](M m, P a, unsigned n) { model::tableLookupExtrapolated(m, model::TableArgs<T> {a[0], T(1), T(0), table(a), kTableLength}, a[2], n); },
         lookupInputs},
        {"vTabiExtrp two entries", 3, atLeast(kTableLength), [=](K k, P a, unsigned n) { k.vTabiExtrp(a[0], T(0.5), T(0.25), table(a), 2, a[2], n); },
         [=](M m, P a, unsigned n) { model::tableLookupExtrapolated(m, model::TableArgs<T> {a[0], T(0.5), T(0.25), table(a), 2}, a[2], n); },
         lookupInputs},
        {"vInterpQuad", 3, atLeast(kQuadTableLength), [](K k, P a, unsigned n) { k.vInterpQuad(a[0], a[1], a[2], n); },
         [](M m, P a, unsigned n) { model::interpolateQuadratic(m, a[0], a[1], a[2], n); }, quadInputs},
        {"mean", 2, atLeast(1), [](K k, P a, unsigned n) { k.mean(a[0], a[1], n); },
         [](M m, P a, unsigned n) { a[1][0] = model::mean(m, a[0], n); }, {}},
        {"meanSq", 2, atLeast(1), [](K k, P a, unsigned n) { k.meanSq(a[0], a[1], n); },
         [](M m, P a, unsigned n) { a[1][0] = model::sumSq(m, a[0], n) / static_cast<T>(n); }, {}},
        {"sumSq", 2, atLeast(1), [](K k, P a, unsigned n) { k.sumSq(a[0], a[1], n); },
         [](M m, P a, unsigned n) { a[1][0] = model::sumSq(m, a[0], n); }, {}},
        {"dotProduct", 3, atLeast(1), [](K k, P a, unsigned n) { k.dotProduct(a[0], a[1], a[2], n); },
         [](M m, P a, unsigned n) { a[2][0] = model::dotProduct(m, a[0], a[1], n); }, {}},
        {"dotProduct2", 5, atLeast(2), [](K k, P a, unsigned n) { k.dotProduct2(a[0], a[1], a[2], a[3], a[4] + 1, n); },
         [](M m, P a, unsigned n) {
             // Both sums share array 2 as second factor. The second result goes to element 1,
             // matching the kernel's pointer a[4] + 1, which is why these arrays have at least two
             // elements.
             a[3][0] = model::dotProduct2(m, a[0], a[2], n);
             a[4][1] = model::dotProduct2(m, a[1], a[2], n);
         }, {}},
    };
    return slots;
}

/** The FIR slots at the tap counts and factors that reach every path of width W. */
template <typename T>
std::vector<Slot<T>> firSlots(ModelParameters const& parameters)
{
    using K = QVLSIMD const&;
    using M = ModelParameters const&;
    using P = T* const*;
    std::vector<Slot<T>> slots;
    // The widths read here only choose the tap counts. The model lambdas take the lane width from
    // the parameters they are called with, so a slot built for one set can be modelled with
    // another set's lanes.
    unsigned const w = parameters.convWidth.template of<T>();
    unsigned const wd = parameters.downsampleWidth.template of<T>();
    // For W = 8 the counts are 0, 1, 7, 8, 9 and 19: an empty sum, two cases with no whole group
    // of taps, exactly one group, one group and a single tap, and two groups with three left over.
    for (unsigned taps : {0u, 1u, w - 1, w, w + 1, 2 * w + 3})
        for (int stride : {1, -1, 3})
        {
            // Array 0 is the signal (n + taps − 1 values), array 1 the filter, array 2 the output.
            auto length = [taps, stride](unsigned n) { return size_t {n + taps + 1} * (stride == 3 ? 3 : 1) + 8; };
            // With stride −1 the filter is read backwards, so the pointer starts at the last
            // coefficient: 8 taps run from a[1][7] down to a[1][0]. The test for zero taps keeps
            // the unsigned taps − 1 from wrapping to a huge offset.
            auto filter = [taps, stride](P a) { return stride == -1 && taps > 0 ? a[1] + (taps - 1) : a[1]; };
            // Taps and stride are part of the name, so each slot can be told apart in test output.
            // The signal is read up to index n + taps − 2, and the filter up to 3·(taps − 1) for
            // stride 3; the length covers both.
            slots.push_back({"vConv taps " + std::to_string(taps) + " stride " + std::to_string(stride), 3, length,
                             [=](K k, P a, unsigned n) { k.vConv(a[0], 1, filter(a), stride, a[2], 1, n, taps); },
                             [=](M m, P a, unsigned n) { model::fir(m, m.convWidth.template of<T>(), a[0], 1, filter(a), stride, taps, a[2], n); },
                             {}});
        }
    // Factor 0 makes every output read the same stretch of input. The model's outputs can still
    // differ in their last bits, since those in whole groups sum through lanes and the remaining
    // ones through a single chain.
    for (unsigned taps : {0u, 1u, wd - 1, wd, wd + 1, 2 * wd + 3})
        for (int factor : {0, 1, 2, 3})
        {
            // The last input index is (n − 1)·factor + taps − 1. For n = 4, factor 3 and 9 taps
            // that is 17, within a length of 29. Factor 0 counts as 1 so that the n outputs still
            // fit.
            auto length = [taps, factor](unsigned n) { return size_t {n} * (factor > 0 ? factor : 1) + taps + 8; };
            // The factor becomes the model's input step, while the taps are read forwards with
            // stride 1.
            slots.push_back({"vDownsample taps " + std::to_string(taps) + " factor " + std::to_string(factor), 3, length,
                             [=](K k, P a, unsigned n) { k.vDownsample(a[0], factor, a[1], taps, a[2], n); },
                             [=](M m, P a, unsigned n) { model::fir(m, m.downsampleWidth.template of<T>(), a[0], factor, a[1], 1, taps, a[2], n); },
                             {}});
            // Two signals, arrays 0 and 3, go through the one filter in array 1 to outputs 2 and
            // 4.
            slots.push_back({"vDownsample2 taps " + std::to_string(taps) + " factor " + std::to_string(factor), 5, length,
                             [=](K k, P a, unsigned n) { k.vDownsample2(a[0], a[3], factor, a[1], taps, a[2], a[4], n); },
                             [=](M m, P a, unsigned n) {
                                 // The model filters each signal separately, with the lane width
                                 // from downsample2Width rather than downsampleWidth.
                                 model::fir(m, m.downsample2Width.template of<T>(), a[0], factor, a[1], 1, taps, a[2], n);
                                 model::fir(m, m.downsample2Width.template of<T>(), a[3], factor, a[1], 1, taps, a[4], n);
                             },
                             {}});
        }
    return slots;
}

/** A 4-section cascade over the count's samples: rows in array 1, state in array 2. */
template <typename T>
Slot<T> biquadSlot()
{
    // Four sections of six coefficients make 24 values. The model does not read the fourth of each
    // row, but it is filled so that the row layout stays complete. State is not set here: it
    // starts from whatever array 2 holds.
    auto rows = [](T* const* a, size_t, std::mt19937& random) {
        std::uniform_real_distribution<double> coefficient(-0.9, 0.9);
        for (unsigned k = 0; k < 24; ++k)
            a[1][k] = static_cast<T>(coefficient(random));
    };
    // The minimum of 24 makes room for the coefficients when n is small, and it also covers the
    // state's two values per section. Samples are filtered in place in array 0 and the state is
    // updated, so both are outputs. With n = 0 the model returns before touching either.
    return {"vBiquadProcess", 3, [](unsigned n) { return size_t {n > 24 ? n : 24}; },
            [](QVLSIMD const& k, T* const* a, unsigned n) { k.vBiquadProcess(a[0], n, a[1], a[2], 4); },
            [](ModelParameters const& m, T* const* a, unsigned n) { model::biquad(m, a[0], n, a[1], a[2], 4); }, rows};
}

} // namespace kernelsets::sweep
