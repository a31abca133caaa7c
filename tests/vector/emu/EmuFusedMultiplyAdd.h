#pragma once

// The fused multiply-add of the emulated lanes (test code): x·y + z rounded
// once in the calling thread's rounding mode, with the MXCSR's
// denormals-are-zero and flush-to-zero bits applied as x86's FMA3 applies
// them, whatever the library's fma or the processor does with them.

namespace emu
{

/** DAZ: denormal operands count as zero of their sign. FTZ: a result that is
    tiny after rounding with an unbounded exponent becomes zero of its sign
    (tininess after rounding, so an exact denormal result is flushed, and so is
    one just below the smallest normal number that gradual underflow would
    round up to it). */
float fusedMultiplyAdd(float x, float y, float z);
double fusedMultiplyAdd(double x, double y, double z);

} // namespace emu
