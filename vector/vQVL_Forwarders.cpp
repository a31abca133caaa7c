/*
 * Hands vector operations to whichever kernel object is current, so the element loops themselves
 * run in the kernel and the functions here stay thin. Arguments mostly pass straight through; the
 * work done on this side is turning enumerations into flags, range pairs into a scale and an
 * offset, and split views into loose pointers or back. Packed spectra need more: a correction
 * object captures values before the kernel call and repairs element 0 after it, and that order is
 * essential. The one piece of shared state is the current-kernel pointer, which has to be set
 * before the first call that uses it.
 */
#include "vector/vQVL_Forwarders.h"

#include "vector/QVLSIMD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Read at every call: tests and vQVL_vSSETestInit replace the kernel at run time.
QVLSIMD const& kernel()
{
    // The pointer is dereferenced without a null test, so a kernel must be installed by the time
    // any forwarder runs. Callers here use the reference at once and do not keep it, which lets a
    // later call pick up a replacement.
    return *vQVL_currentSIMD;
}

/** Scale and offset that map domain.first to positions.first and domain.second to positions.second. */
template <typename T>
struct TablePlacement
{
    // Table positions per unit of input; negative when one of the two ranges runs backwards and
    // the other does not.
    T scale;
    // The table position that an input of 0 maps to, before any clamping or extrapolation by the
    // kernel.
    T offset;
};

// Fits the straight line through the two end points, so that position = scale · x + offset. For
// the domain (−1, 1) and positions (0, 512), scale is 512 / 2 = 256 and offset is 0 + 1 · 256 =
// 256; then x = −1 lands on 0, x = 0 on 256 and x = 1 on 512. The two ends of the domain must
// differ, because their difference is the divisor and is not tested.
template <typename T>
TablePlacement<T> placeOnTable(QVLRange<T> domain, QVLRange<T> positions)
{
    T const scale = (positions.second - positions.first) / (domain.second - domain.first);
    // This is positions.first − domain.first · scale, with the minus sign moved onto scale to suit
    // fma. The fused form rounds once instead of twice, which keeps the offset close to the exact
    // value when the product and positions.first nearly cancel.
    return {scale, std::fma(domain.first, -scale, positions.first)};
}

/**
    Element 0 of a packed spectrum holds two real bins, DC and Nyquist. The
    complex kernel mixes them, so the Nyquist product is taken aside before the
    call (from the accumulator's old value) and the kernel's element 0 is
    corrected afterwards.
*/
template <typename T>
class PackedBinFixup
{
public:
    // Must run while the accumulator still holds its old value, since the kernel overwrites
    // accIm[0]. The sum may use the product because members are initialised in declaration order
    // and mNyquistProduct is declared first; swapping the two declarations would make it read an
    // uninitialised value.
    PackedBinFixup(T const* aIm, T const* bIm, T const* accIm)
        : mNyquistProduct(aIm[0] * bIm[0]), mNyquistSum(accIm[0] + mNyquistProduct)
    {
    }

    // Expects exactly one kernel call between construction and this call, on the same operands.
    // With a[0] = (2, 3), b[0] = (5, 7) and an accumulator of (1, 1), the constructor stores the
    // product 21 and the sum 22. The kernel leaves (1 + 10 − 21, 1 + 14 + 15) = (−10, 30), and the
    // two lines below turn that into (11, 22), which is 1 + 2 · 5 for DC and 1 + 3 · 7 for
    // Nyquist.
    void apply(T* accRe, T* accIm) const
    {
        // The complex product contributed aRe·bRe − aIm·bIm to the real part; adding the second
        // term back leaves the DC product alone.
        accRe[0] += mNyquistProduct;
        // Assigned rather than added to: the kernel put the cross terms aRe·bIm + aIm·bRe here,
        // and they have no meaning for two independent real bins.
        accIm[0] = mNyquistSum;
    }

private:
    // aIm[0] · bIm[0], kept because apply needs it by itself to undo the subtraction in the real
    // part.
    T mNyquistProduct;
    // The finished Nyquist accumulator value, independent of anything the kernel writes.
    T mNyquistSum;
};

// Shared body of the split-array multiply-accumulate for both precisions. The correction touches
// element 0 alone, so elements 1 to n − 1 come out the same whether or not packed is set.
template <typename T>
void mulAdd(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* accRe, T* accIm, unsigned int n, bool packed)
{
    // An empty accumulator has no element 0 to correct.
    if (! packed || n == 0)
    {
        // Here element 0 is an ordinary complex value like the rest. A count of 0 also comes this
        // way, so the kernel is still called and must accept it.
        kernel().zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
        return;
    }
    // Taken before the kernel call on purpose: afterwards the old accIm[0] would be gone.
    PackedBinFixup<T> const fixup(aIm, bIm, accIm);
    kernel().zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
    fixup.apply(accRe, accIm);
}

// Two accumulations that share the factor c, done in one kernel call: a × c goes to acc1 and b × c
// to acc2. The accumulators must be separate arrays, because with packed set each correction
// stores an imaginary part computed from that accumulator's value before the call, and the second
// store would discard the first one's product.
template <typename T>
void mulAdd2(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T const* cRe, T const* cIm,
             T* acc1Re, T* acc1Im, T* acc2Re, T* acc2Im, unsigned int n, bool packed)
{
    // The corrections below read element 0 of the imaginary arrays as soon as they are
    // constructed, so an empty call has to leave before them.
    if (! packed || n == 0)
    {
        kernel().zvMulAdd2(aRe, aIm, bRe, bIm, cRe, cIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
        return;
    }
    // Both corrections are captured before the single kernel call, since that call updates both
    // accumulators. Each is paired with its own first factor: a with acc1 and b with acc2.
    PackedBinFixup<T> const fixup1(aIm, cIm, acc1Im);
    PackedBinFixup<T> const fixup2(bIm, cIm, acc2Im);
    kernel().zvMulAdd2(aRe, aIm, bRe, bIm, cRe, cIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
    fixup1.apply(acc1Re, acc1Im);
    fixup2.apply(acc2Re, acc2Im);
}

} // namespace

// Queries and modes.

unsigned int vQVL_alignment()
{
    // The value can change when another kernel is installed, so a buffer aligned for an earlier
    // answer may not meet a later one.
    return kernel().getAlignment();
}

bool vQVL_isAligned(void const* p)
{
    // Masking with alignment − 1 tests divisibility only because the alignment is a power of two.
    // With 32 the mask is 31: an address ending in 0x40 gives 0 and passes, while one ending in
    // 0x50 gives 16 and fails, though it would pass with an alignment of 16.
    return (reinterpret_cast<std::uintptr_t>(p) & (kernel().getAlignment() - 1u)) == 0;
}

// Never below the widest set's lane counts, so the answer does not change with
// the installed set.
unsigned int vQVL_getNumParallel(float const* p)
{
    // A kernel that reports 4 lanes still yields 16 here, so treat the result as a block size to
    // work in and not as the width of the kernel in use. The literal is unsigned because std::max
    // needs both arguments to have one type.
    return std::max(kernel().getNumParallel(p), 16u);
}

unsigned int vQVL_getNumParallel(double const* p)
{
    // Eight doubles take the same 64 bytes as the sixteen floats of the other overload.
    return std::max(kernel().getNumParallel(p), 8u);
}

void vQVL_setDAZFTZ(bool on)
{
    kernel().setDAZFTZ(on);
}

template <typename T>
bool vQVL_vsMulsMulAdd()
{
    // A constant that does not consult the kernel, so this query works even before one is
    // installed.
    return true;
}

// The template's body is visible only in this source file, so these two instantiations are what
// other files link against. A call with another type would compile from the declaration and then
// fail at link time.
template bool vQVL_vsMulsMulAdd<float>();
template bool vQVL_vsMulsMulAdd<double>();

// Reductions.

void vQVL_dotProduct(float const* a, float const* b, float* out, unsigned int n) { kernel().dotProduct(a, b, out, n); }
// The pointer types choose the precision twice, once for this overload and once for the kernel's.
// Pointers to float and double do not convert to each other, so mixing them in one call is a
// compile error and not a silent conversion.
void vQVL_dotProduct(double const* a, double const* b, double* out, unsigned int n) { kernel().dotProduct(a, b, out, n); }
void vQVL_dotProduct2(float const* a, float const* b, float const* c, float* outA, float* outB, unsigned int n) { kernel().dotProduct2(a, b, c, outA, outB, n); }
void vQVL_dotProduct2(double const* a, double const* b, double const* c, double* outA, double* outB, unsigned int n) { kernel().dotProduct2(a, b, c, outA, outB, n); }
void vQVL_meanSq(float const* x, float* out, unsigned int n) { kernel().meanSq(x, out, n); }
void vQVL_meanSq(double const* x, double* out, unsigned int n) { kernel().meanSq(x, out, n); }
void vQVL_sumSq(float const* x, float* out, unsigned int n) { kernel().sumSq(x, out, n); }
void vQVL_sumSq(double const* x, double* out, unsigned int n) { kernel().sumSq(x, out, n); }

// Element-wise arithmetic.

void vQVL_vAdd(float const* a, float* io, unsigned int n) { kernel().vAdd(a, io, n); }
// The form with one input and an in-out array is told apart from the next one by its argument
// count alone; the second array is both read and overwritten.
void vQVL_vAdd(double const* a, double* io, unsigned int n) { kernel().vAdd(a, io, n); }
void vQVL_vAdd(float const* a, float const* b, float* out, unsigned int n) { kernel().vAdd(a, b, out, n); }
void vQVL_vAdd(double const* a, double const* b, double* out, unsigned int n) { kernel().vAdd(a, b, out, n); }
void vQVL_vSub(float const* a, float const* b, float* out, unsigned int n) { kernel().vSub(a, b, out, n); }
void vQVL_vSub(double const* a, double const* b, double* out, unsigned int n) { kernel().vSub(a, b, out, n); }
void vQVL_vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n) { kernel().vAddMul(a, b, c, out, n); }
void vQVL_vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n) { kernel().vAddMul(a, b, c, out, n); }
void vQVL_vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n) { kernel().vSubMul(a, b, c, out, n); }
void vQVL_vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n) { kernel().vSubMul(a, b, c, out, n); }
void vQVL_vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n) { kernel().vSubsMul(a, b, s, out, n); }
void vQVL_vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n) { kernel().vSubsMul(a, b, s, out, n); }
void vQVL_vsAdd(float const* a, float s, float* out, unsigned int n) { kernel().vsAdd(a, s, out, n); }
void vQVL_vsAdd(double const* a, double s, double* out, unsigned int n) { kernel().vsAdd(a, s, out, n); }
// Integer arrays have their own kernel entry, so the values do not pass through floating point on
// this side.
void vQVL_vsAdd(int const* a, int s, int* out, unsigned int n) { kernel().vsAdd(a, s, out, n); }
void vQVL_vsMul(int const* a, int s, int* out, unsigned int n) { kernel().vsMul(a, s, out, n); }
void vQVL_vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n) { kernel().vsMulAdd(a, s, b, out, n); }
void vQVL_vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n) { kernel().vsMulAdd(a, s, b, out, n); }
// Each scalar follows the array it belongs to. Both have the same type, so exchanging s1 and s2
// would compile without complaint; keep the order when editing.
void vQVL_vsMulsMulAdd(float const* a, float s1, float const* b, float s2, float* out, unsigned int n) { kernel().vsMulsMulAdd(a, s1, b, s2, out, n); }
void vQVL_vsMulsMulAdd(double const* a, double s1, double const* b, double s2, double* out, unsigned int n) { kernel().vsMulsMulAdd(a, s1, b, s2, out, n); }
void vQVL_vMul(float const* a, float* io, unsigned int n) { kernel().vMul(a, io, n); }
void vQVL_vMul(double const* a, double* io, unsigned int n) { kernel().vMul(a, io, n); }
void vQVL_vMul(float const* a, float const* b, float* out, unsigned int n) { kernel().vMul(a, b, out, n); }
void vQVL_vMul(double const* a, double const* b, double* out, unsigned int n) { kernel().vMul(a, b, out, n); }
// The factors are floating point but the result array is int, so the conversion back to an integer
// happens inside the kernel and its rounding is the kernel's choice.
void vQVL_vMul(int const* a, float const* b, int* out, unsigned int n) { kernel().vMul(a, b, out, n); }
void vQVL_vMul(int const* a, double const* b, int* out, unsigned int n) { kernel().vMul(a, b, out, n); }
void vQVL_vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n) { kernel().vMulMul(a, b, c, out, n); }
void vQVL_vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n) { kernel().vMulMul(a, b, c, out, n); }
void vQVL_vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n) { kernel().vMulAdd(a, b, c, out, n); }
void vQVL_vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n) { kernel().vMulAdd(a, b, c, out, n); }
void vQVL_vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n) { kernel().vMulSub(a, b, c, out, n); }
void vQVL_vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n) { kernel().vMulSub(a, b, c, out, n); }
void vQVL_vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) { kernel().vMulMulAdd(a, b, c, d, out, n); }
void vQVL_vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) { kernel().vMulMulAdd(a, b, c, d, out, n); }
void vQVL_vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n) { kernel().vMulMulSub(a, b, c, d, out, n); }
void vQVL_vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n) { kernel().vMulMulSub(a, b, c, d, out, n); }
void vQVL_vSq(float* io, unsigned int n) { kernel().vSq(io, n); }
void vQVL_vSq(double* io, unsigned int n) { kernel().vSq(io, n); }
void vQVL_vSq(float const* a, float* out, unsigned int n) { kernel().vSq(a, out, n); }
void vQVL_vSq(double const* a, double* out, unsigned int n) { kernel().vSq(a, out, n); }
// The scalar comes first because it is the dividend, unlike vsAdd and vsMul, where it follows the
// array.
void vQVL_svDiv(float s, float const* a, float* out, unsigned int n) { kernel().svDiv(s, a, out, n); }
void vQVL_svDiv(double s, double const* a, double* out, unsigned int n) { kernel().svDiv(s, a, out, n); }
void vQVL_vRec(float const* a, float* out, unsigned int n) { kernel().vRec(a, out, n); }
void vQVL_vRec(double const* a, double* out, unsigned int n) { kernel().vRec(a, out, n); }
// The destination comes first here, ahead of the value, whereas the other functions that write a
// separate result put it after their inputs.
void vQVL_vFill(float* out, float v, unsigned int n) { kernel().vFill(out, v, n); }
void vQVL_vFill(double* out, double v, unsigned int n) { kernel().vFill(out, v, n); }
void vQVL_vSwap(float* x, float* y, unsigned int n) { kernel().vSwap(x, y, n); }
void vQVL_vSwap(double* x, double* y, unsigned int n) { kernel().vSwap(x, y, n); }

// Mixing, splitting and resampling.

void vQVL_vCrossfade(float const* a, float const* b, float const* w, float* out, unsigned int n) { kernel().vCrossfade(a, b, w, out, n); }
void vQVL_vCrossfade(double const* a, double const* b, double const* w, double* out, unsigned int n) { kernel().vCrossfade(a, b, w, out, n); }

void vQVL_vMidSide(float const* a, float const* b, float* sum, float* diff, unsigned int n, vQVL_vMidSide_Mode mode)
{
    // The comparison is needed, not decorative: vQVL_vMidSide_Encode is 0, so passing the
    // enumeration straight to a bool parameter would convert encode to false and decode to true,
    // the reverse of what the kernel expects.
    kernel().vMidSide(a, b, sum, diff, n, mode == vQVL_vMidSide_Encode);
}

void vQVL_vMidSide(double const* a, double const* b, double* sum, double* diff, unsigned int n, vQVL_vMidSide_Mode mode)
{
    kernel().vMidSide(a, b, sum, diff, n, mode == vQVL_vMidSide_Encode);
}

void vQVL_vSignSplit(float const* x, float* pos, float* neg, unsigned int n, bool magnitude) { kernel().vSignSplit(x, pos, neg, n, magnitude); }
void vQVL_vSignSplit(double const* x, double* pos, double* neg, unsigned int n, bool magnitude) { kernel().vSignSplit(x, pos, neg, n, magnitude); }

// No length is given for x, so neither this function nor the kernel can check it. The caller has
// to supply enough input for the chosen factor, number of taps and n.
void vQVL_vDownsample(float const* x, int factor, float const* h, unsigned int taps, float* y, unsigned int n)
{
    kernel().vDownsample(x, factor, h, taps, y, n);
}

void vQVL_vDownsample(double const* x, int factor, double const* h, unsigned int taps, double* y, unsigned int n)
{
    kernel().vDownsample(x, factor, h, taps, y, n);
}

// Both signals go through with one shared factor, coefficient array and tap count; only the inputs
// and outputs are separate.
void vQVL_vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int taps, float* y1, float* y2, unsigned int n)
{
    kernel().vDownsample2(x1, x2, factor, h, taps, y1, y2, n);
}

void vQVL_vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int taps, double* y1, double* y2, unsigned int n)
{
    kernel().vDownsample2(x1, x2, factor, h, taps, y1, y2, n);
}

// Tables and polynomials.

void vQVL_vPoly(float const* x, float const* coefficients, unsigned int count, float* out, unsigned int n) { kernel().vPoly(x, coefficients, count, out, n); }
// There are two counts of the same type: count goes with the coefficients, n with x and out.
// Swapping them would compile.
void vQVL_vPoly(double const* x, double const* coefficients, unsigned int count, double* out, unsigned int n) { kernel().vPoly(x, coefficients, count, out, n); }

// Takes the line's scale and offset ready made; the overload below derives them from two ranges
// and then makes the same kernel call.
void vQVL_vTabi(double const* x, double scale, double offset, double const* table, unsigned int tableLength, double* out, unsigned int n)
{
    kernel().vTabi(x, scale, offset, table, tableLength, out, n);
}

void vQVL_vTabi(double const* x, QVLRange<double> domain, QVLRange<double> positions, double const* table, unsigned int tableLength, double* out, unsigned int n)
{
    // Worked out once per call, not per element. A reversed domain is fine: (10, 0) onto (0, 100)
    // gives a scale of −10 and an offset of 100, so x = 10 reads position 0 and x = 0 reads
    // position 100.
    auto const placement = placeOnTable(domain, positions);
    // tableLength takes no part in the placement, so the positions may span just a section of the
    // table. To cover all of it, pass (0, tableLength − 1).
    kernel().vTabi(x, placement.scale, placement.offset, table, tableLength, out, n);
}

void vQVL_vTabiExtrp(float const* x, QVLRange<float> domain, QVLRange<float> positions, float const* table, unsigned int tableLength, float* out, unsigned int n)
{
    // The placement is computed in float here, in the precision of the inputs, because T is
    // deduced from the ranges.
    auto const placement = placeOnTable(domain, positions);
    kernel().vTabiExtrp(x, placement.scale, placement.offset, table, tableLength, out, n);
}

void vQVL_vTabiExtrp(double const* x, QVLRange<double> domain, QVLRange<double> positions, double const* table, unsigned int tableLength, double* out, unsigned int n)
{
    auto const placement = placeOnTable(domain, positions);
    kernel().vTabiExtrp(x, placement.scale, placement.offset, table, tableLength, out, n);
}

// Thresholds, waveforms and sorting.

void vQVL_vSignedThreshold(float const* x, float threshold, float* out, unsigned int n) { kernel().vSignedThreshold(x, threshold, out, n); }
void vQVL_vSignedThreshold(double const* x, double threshold, double* out, unsigned int n) { kernel().vSignedThreshold(x, threshold, out, n); }
void vQVL_vThreshSignedConst(double const* x, double threshold, double c, double* out, unsigned int n) { kernel().vThreshSignedConst(x, threshold, c, out, n); }
void vQVL_vTri(float const* x, float peak, float rate, float* out, unsigned int n) { kernel().vTri(x, peak, rate, out, n); }
void vQVL_vTri(double const* x, double peak, double rate, double* out, unsigned int n) { kernel().vTri(x, peak, rate, out, n); }
void vQVL_vTriNorm(float const* x, float* out, unsigned int n) { kernel().vTriNorm(x, out, n); }
void vQVL_vTriNorm(double const* x, double* out, unsigned int n) { kernel().vTriNorm(x, out, n); }

void vQVL_vSortIndex(float const* values, int* indices, unsigned int n, vQVL_vSortIndex_Type type)
{
    // Ascending is the enumerator with value 0, so as with the mid/side mode it has to be
    // compared, not converted. The values are const and stay where they are; the order is
    // delivered through indices.
    kernel().vSortIndex(values, indices, n, type == vQVL_vSortIndex_Ascending);
}

void vQVL_vSortIndex(double const* values, int* indices, unsigned int n, vQVL_vSortIndex_Type type)
{
    kernel().vSortIndex(values, indices, n, type == vQVL_vSortIndex_Ascending);
}

// Complex arrays.

void vQVL_vComplexToReal(float const* interleaved, float* re, float* im, unsigned int n) { kernel().vComplexToReal(interleaved, re, im, n); }
void vQVL_vComplexToReal(double const* interleaved, double* re, double* im, unsigned int n) { kernel().vComplexToReal(interleaved, re, im, n); }
// n counts complex elements, so each of re and im needs room for n values.
void vQVL_vComplexToReal(QVLComplex<float> const* z, float* re, float* im, unsigned int n) { kernel().vComplexToReal(z, re, im, n); }
void vQVL_vComplexToReal(QVLComplex<double> const* z, double* re, double* im, unsigned int n) { kernel().vComplexToReal(z, re, im, n); }
// The view is opened before the kernel is called, so out must point to a valid view even when n is
// 0. Only the arrays it points to are handed over; the view's own pointers are not changed.
void vQVL_vComplexToReal(QVLComplex<float> const* z, QVLSplitComplex<float>* out, unsigned int n) { kernel().vComplexToReal(z, out->realp, out->imagp, n); }
void vQVL_vComplexToReal(QVLComplex<double> const* z, QVLSplitComplex<double>* out, unsigned int n) { kernel().vComplexToReal(z, out->realp, out->imagp, n); }

void vQVL_zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm, unsigned int n)
{
    kernel().zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);
}

void vQVL_zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n)
{
    kernel().zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);
}

void vQVL_zvMul(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* out, unsigned int n) { kernel().zvMul(a, b, out, n); }
void vQVL_zvMul(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* out, unsigned int n) { kernel().zvMul(a, b, out, n); }

// The const on out covers the view, that is, its two pointers. The samples they point to stay
// writable, and that is where the result goes.
void vQVL_zvMul(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double> const* out, unsigned int n)
{
    kernel().zvMul(a, b, out, n);
}

// The views only carry the pointers; the kernel never writes through the inputs' views.
void vQVL_zvMul(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe, double* outIm, unsigned int n)
{
    // The view type holds pointers to non-const data, so const has to be cast away to build one
    // from read-only inputs. This stays valid only as long as the kernel treats a and b as inputs.
    QVLSplitComplex<double> const a {const_cast<double*>(aRe), const_cast<double*>(aIm)};
    QVLSplitComplex<double> const b {const_cast<double*>(bRe), const_cast<double*>(bIm)};
    QVLSplitComplex<double> const out {outRe, outIm};
    // The three views are locals, so their addresses are good for the duration of this call only.
    kernel().zvMul(&a, &b, &out, n);
}

// The first argument is both a factor and the result, so its previous contents are lost.
void vQVL_zvMul(QVLSplitComplex<float>* io, QVLSplitComplex<float> const* b, unsigned int n) { kernel().zvMul(io, b, n); }
void vQVL_zvMul(QVLSplitComplex<double>* io, QVLSplitComplex<double> const* b, unsigned int n) { kernel().zvMul(io, b, n); }
// The interleaved forms have no packed option: element 0 is multiplied as an ordinary complex
// number. A packed half spectrum has to go through the split-array overloads below.
void vQVL_zvMulAdd(QVLComplex<float> const* a, QVLComplex<float> const* b, QVLComplex<float>* acc, unsigned int n) { kernel().zvMulAdd(a, b, acc, n); }
void vQVL_zvMulAdd(QVLComplex<double> const* a, QVLComplex<double> const* b, QVLComplex<double>* acc, unsigned int n) { kernel().zvMulAdd(a, b, acc, n); }

void vQVL_zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* accRe, float* accIm, unsigned int n, bool packed)
{
    mulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);
}

void vQVL_zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* accRe, double* accIm, unsigned int n, bool packed)
{
    mulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);
}

void vQVL_zvMulAdd(QVLSplitComplex<float> const* a, QVLSplitComplex<float> const* b, QVLSplitComplex<float>* acc, unsigned int n, bool packed)
{
    // Opens the three views and joins the path of the loose-pointer overloads, so packed behaves
    // the same in both. The views are read before n is looked at and must be valid even for a
    // count of 0.
    mulAdd<float>(a->realp, a->imagp, b->realp, b->imagp, acc->realp, acc->imagp, n, packed);
}

void vQVL_zvMulAdd(QVLSplitComplex<double> const* a, QVLSplitComplex<double> const* b, QVLSplitComplex<double>* acc, unsigned int n, bool packed)
{
    mulAdd<double>(a->realp, a->imagp, b->realp, b->imagp, acc->realp, acc->imagp, n, packed);
}

void vQVL_zvMulAdd2(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float const* cRe, float const* cIm,
                    float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, unsigned int n, bool packed)
{
    // One packed flag covers all five operands, so packed and unpacked spectra cannot be mixed
    // within a call.
    mulAdd2(aRe, aIm, bRe, bIm, cRe, cIm, acc1Re, acc1Im, acc2Re, acc2Im, n, packed);
}

void vQVL_zvMulAdd2(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double const* cRe, double const* cIm,
                    double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im, unsigned int n, bool packed)
{
    mulAdd2(aRe, aIm, bRe, bIm, cRe, cIm, acc1Re, acc1Im, acc2Re, acc2Im, n, packed);
}
