#pragma once

/** Small value types of the vector library's argument vocabulary (any thread). */

/** One complex value in interleaved form; an array of them is the interleaved complex layout. */
template <typename T>
struct QVLComplex
{
    T real;
    T imag;
};

/** A complex vector in split form: separate real and imaginary arrays, not owned. */
template <typename T>
struct QVLSplitComplex
{
    T* realp;
    T* imagp;
};

/** The start and end of a span, passed by value. */
template <typename T>
struct QVLRange
{
    T first;
    T second;
};
