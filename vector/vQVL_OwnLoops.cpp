/*
 * Small array routines written as plain element loops: tests for zeros, equality and non-finite
 * values, running maxima, subnormal flushing, minima, conversions, fills and a circular shift.
 * Templates in the unnamed namespace hold the loops that float and double share, so changing one
 * alters both precisions. The running maxima take a function that maps each element before the
 * comparison, which lets one scan serve plain and absolute values. Float subnormal flushing works
 * in blocks when the two arrays allow it and leaves the rest to the element loop.
 */
#include "vector/vQVL_OwnLoops.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace
{

template <typename T>
bool isZero(T const* x, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (! (x[i] == T(0)))
            return false;
    return true;
}

template <typename T>
bool equals(T const* a, T const* b, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (! (a[i] == b[i]))
            return false;
    return true;
}

template <typename T>
bool containsNaN(T const* x, unsigned int n)
{
    // A NaN is the one value that differs from itself. The test relies on IEEE comparisons;
    // options such as fast-math let the compiler assume there are no NaNs and could turn it into a
    // constant false.
    for (unsigned int i = 0; i < n; ++i)
        if (x[i] != x[i])
            return true;
    return false;
}

/**
    x - x is +0 for every finite x and NaN for a NaN or an infinity, so a sum
    of such differences stays 0 exactly when every element is finite. The
    sums of the eight lanes do not depend on each other, which lets the
    compiler keep them in vector registers.
*/
template <typename T>
bool isFinite(T const* x, unsigned int n)
{
    constexpr unsigned int lanes = 8;
    T sums[lanes] = {};
    T const* const end = x + n;
    for (; end - x >= lanes; x += lanes)
        for (unsigned int k = 0; k < lanes; ++k)
            sums[k] += x[k] - x[k];
    T total = 0;
    for (; x != end; ++x)
        total += *x - *x;
    for (T s : sums)
        total += s;
    // A NaN in one lane or in the tail survives the later additions, so a single self-comparison
    // covers the whole array.
    return total == total;
}

template <typename T>
void zeroNonFinite(T const* x, T* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        T const v = x[i];
        out[i] = v - v == T(0) ? v : T(0);
    }
}

// Each step reads x[i] before it writes out[i], so out may be x.
template <typename T, typename Measure>
void runningMax(T const* x, T* out, unsigned int n, bool backward, Measure measure)
{
    // Without this return, n - 1 would wrap for an empty array and index far outside it.
    if (n == 0)
        return;
    if (backward)
    {
        out[n - 1] = measure(x[n - 1]);
        // The test reads i before decrementing it, so the body sees n - 2 down to 0 and does not
        // run for n = 1. The input 1, 3, 2 gives 3, 3, 2.
        for (unsigned int i = n - 1; i-- > 0;)
        {
            T const v = measure(x[i]);
            out[i] = v > out[i + 1] ? v : out[i + 1];
        }
        return;
    }
    out[0] = measure(x[0]);
    for (unsigned int i = 1; i < n; ++i)
    {
        T const v = measure(x[i]);
        out[i] = v > out[i - 1] ? v : out[i - 1];
    }
}

template <typename T>
T itself(T v)
{
    return v;
}

template <typename T>
T magnitude(T v)
{
    return std::fabs(v);
}

template <typename T>
T flushed(T v)
{
    // min() is the smallest positive normal value, not the most negative one. A NaN fails the
    // comparison and is returned unchanged.
    return std::fabs(v) < std::numeric_limits<T>::min() ? T(0) : v;
}

template <typename T>
void undenormalizeEach(T const* x, T* out, unsigned int from, unsigned int n)
{
    for (unsigned int i = from; i < n; ++i)
        out[i] = flushed(x[i]);
}

constexpr unsigned int kFloatBlock = 8;

/**
    Blocks of eight read all their inputs before writing, which differs from
    the element loop when the output starts a few elements after the input;
    such outputs (and in-place use) take the element loop.
*/
bool blocksAllowed(float const* x, float const* out, unsigned int n)
{
    // The subtraction is unsigned, so an output below the input wraps to a huge gap and passes;
    // its writes can only reach inputs already read. An output one float above gives 4, less than
    // 32, and is refused.
    auto const gap = reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(x);
    return n >= kFloatBlock && gap >= kFloatBlock * sizeof(float);
}

} // namespace

bool vQVL_isZero(float const* x, unsigned int n) { return isZero(x, n); }
bool vQVL_isZero(double const* x, unsigned int n) { return isZero(x, n); }
bool vQVL_equals(float const* a, float const* b, unsigned int n) { return equals(a, b, n); }
bool vQVL_equals(double const* a, double const* b, unsigned int n) { return equals(a, b, n); }
bool vQVL_containsNaN(float const* x, unsigned int n) { return containsNaN(x, n); }
bool vQVL_containsNaN(double const* x, unsigned int n) { return containsNaN(x, n); }
bool vQVL_isFinite(float const* x, unsigned int n) { return isFinite(x, n); }
bool vQVL_isFinite(double const* x, unsigned int n) { return isFinite(x, n); }
void vQVL_vZeroNonFinite(float const* x, float* out, unsigned int n) { zeroNonFinite(x, out, n); }
void vQVL_vZeroNonFinite(double const* x, double* out, unsigned int n) { zeroNonFinite(x, out, n); }

void vQVL_vRunningMax(float const* x, float* out, unsigned int n, bool backward) { runningMax(x, out, n, backward, itself<float>); }
void vQVL_vRunningMax(double const* x, double* out, unsigned int n, bool backward) { runningMax(x, out, n, backward, itself<double>); }
void vQVL_vRunningMaxMag(float const* x, float* out, unsigned int n, bool backward) { runningMax(x, out, n, backward, magnitude<float>); }
void vQVL_vRunningMaxMag(double const* x, double* out, unsigned int n, bool backward) { runningMax(x, out, n, backward, magnitude<double>); }

void vQVL_vUndenormalize(float const* x, float* out, unsigned int n)
{
    unsigned int done = 0;
    if (blocksAllowed(x, out, n))
    {
        for (; done + kFloatBlock <= n; done += kFloatBlock)
        {
            float block[kFloatBlock];
            for (unsigned int k = 0; k < kFloatBlock; ++k)
                block[k] = flushed(x[done + k]);
            std::memcpy(out + done, block, sizeof block);
        }
    }
    // Starts where the blocks stopped: n = 20 leaves done at 16 and four elements here, while
    // refused blocks leave the whole array.
    undenormalizeEach(x, out, done, n);
}

void vQVL_vUndenormalize(double const* x, double* out, unsigned int n)
{
    undenormalizeEach(x, out, 0, n);
}

void vQVL_vsMin(float const* x, float s, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = x[i] < s ? x[i] : s;
}

void vQVL_vsMin(double const* x, double s, double* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = x[i] < s ? x[i] : s;
}

void vQVL_vCopy(short const* x, float* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = static_cast<float>(x[i]);
}

void vQVL_vCopy(short const* x, double* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = static_cast<double>(x[i]);
}

void vQVL_vFill(unsigned int* p, unsigned int value, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        p[i] = value;
}

void vQVL_vFill(short* p, short value, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        p[i] = value;
}

template <typename T>
void vQVL_vCircShift(T const* x, unsigned int shift, T* out, unsigned int n)
{
    if (x == out)
        throw std::runtime_error("Overlapping arrays in vQVL_vCircShift");
    // Also covers n = 0, and keeps n - shift below from wrapping.
    if (shift >= n)
        return;
    // The front part moves up and the last shift elements wrap to the start: 1, 2, 3, 4 shifted by
    // 1 becomes 4, 1, 2, 3.
    std::memcpy(out + shift, x, static_cast<std::size_t>(n - shift) * sizeof(T));
    std::memcpy(out, x + (n - shift), static_cast<std::size_t>(shift) * sizeof(T));
}

// The template body is in this source file, so other translation units can link only against the
// types instantiated here.
template void vQVL_vCircShift<float>(float const*, unsigned int, float*, unsigned int);
template void vQVL_vCircShift<double>(double const*, unsigned int, double*, unsigned int);

void vQVL_pause()
{
    _mm_pause();
}
