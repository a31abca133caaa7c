/*
 * Reads and rewrites the MXCSR, so a caller can save it with getCSR, switch denormal handling with
 * setDAZFTZ and put the old state back with setCSR.
 */
#include "vector/QVLSSE41.h"

#include <xmmintrin.h>

// The floating-point control register (MXCSR) of the calling thread.

namespace
{
constexpr unsigned int kDenormalsAreZero = 0x40;
constexpr unsigned int kFlushToZero = 0x8000;

void setOrClear(unsigned int bit, bool on)
{
    unsigned int csr = _mm_getcsr();
    // Only the given bit changes; rounding mode and exception masks keep their values.
    _mm_setcsr(on ? (csr | bit) : (csr & ~bit));
}
} // namespace

long QVLSSE41::getDAZFTZMask() const
{
    return kDenormalsAreZero | kFlushToZero;
}

long QVLSSE41::getCSR() const
{
    return static_cast<long>(_mm_getcsr());
}

void QVLSSE41::setCSR(long value) const
{
    _mm_setcsr(static_cast<unsigned int>(value));
}

void QVLSSE41::setDAZFTZ(bool on) const
{
    setOrClear(kDenormalsAreZero, on);
    setOrClear(kFlushToZero, on);
}
