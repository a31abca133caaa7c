#include "tests/vector/emu/EmuFusedMultiplyAdd.h"

#include <cmath>
#include <limits>
#include <xmmintrin.h>

namespace emu
{

namespace fused_multiply_add_detail
{

constexpr unsigned int kDenormalsAreZero = 0x40;
constexpr unsigned int kFlushToZero = 0x8000;

template <typename T>
T flushedIfDenormal(T v)
{
    return std::fpclassify(v) == FP_SUBNORMAL ? std::copysign(T(0), v) : v;
}

// Runs with DAZ and FTZ clear, so the library's fma rounds with gradual
// underflow on any processor; the modes are then applied here.
template <typename T>
T fusedWithModes(T x, T y, T z, bool daz, bool ftz)
{
    if (daz)
    {
        x = flushedIfDenormal(x);
        y = flushedIfDenormal(y);
        z = flushedIfDenormal(z);
    }
    T r = std::fma(x, y, z);
    constexpr T smallest = std::numeric_limits<T>::min();
    if (! ftz || r == T(0) || std::fabs(r) > smallest)
        return r;
    if (std::fabs(r) < smallest)
        return std::copysign(T(0), r);
    // r is ±smallest: tiny after rounding exactly when the same sum, scaled
    // into the normal range where no underflow happens, rounds below it.
    constexpr int scale = std::numeric_limits<T>::digits + 2;
    T const scaled = std::fma(std::ldexp(x, scale), y, std::ldexp(z, scale));
    return std::fabs(scaled) < std::ldexp(smallest, scale) ? std::copysign(T(0), r) : r;
}

template <typename T>
T fused(T x, T y, T z)
{
    unsigned int const csr = _mm_getcsr();
    unsigned int const modes = csr & (kDenormalsAreZero | kFlushToZero);
    if (modes == 0)
        return std::fma(x, y, z);
    _mm_setcsr(csr & ~(kDenormalsAreZero | kFlushToZero));
    T const r = fusedWithModes(x, y, z, (modes & kDenormalsAreZero) != 0, (modes & kFlushToZero) != 0);
    _mm_setcsr(csr);
    return r;
}

} // namespace fused_multiply_add_detail

float fusedMultiplyAdd(float x, float y, float z)
{
    return fused_multiply_add_detail::fused(x, y, z);
}

double fusedMultiplyAdd(double x, double y, double z)
{
    return fused_multiply_add_detail::fused(x, y, z);
}

} // namespace emu
