#pragma once

/**
    Argument vocabulary of the vdsp routines (any thread).

    Counts are unsigned and strides signed, both counted in elements. A
    negative stride walks backwards from the pointer it is given.
*/
namespace vdsp
{

using Length = unsigned long;
using Stride = long;

/** One interleaved complex value. */
struct Complex
{
    float real;
    float imag;
};

struct ComplexD
{
    double real;
    double imag;
};

/** A complex vector held as separate real and imaginary arrays (not owned). */
struct SplitComplex
{
    float* realp;
    float* imagp;
};

struct SplitComplexD
{
    double* realp;
    double* imagp;
};

} // namespace vdsp
