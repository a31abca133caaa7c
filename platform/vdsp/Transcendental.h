#pragma once

/**
    Element-wise mathematical functions (any thread). Output first, count by
    address; a count of zero or less writes nothing. The f forms take float,
    the plain forms double. An output may be the very same array as an input.

    sin, cos, sincos, atan, atan2, exp, log and pow are within about one unit
    in the last place of the exact result; sqrt, floor, nint and copysign are
    exact, rsqrt is 1 / sqrt with its two roundings.
*/
namespace vdsp
{

void vvsinf(float* y, float const* x, int const* n) noexcept;
void vvsin(double* y, double const* x, int const* n) noexcept;
void vvcosf(float* y, float const* x, int const* n) noexcept;
void vvcos(double* y, double const* x, int const* n) noexcept;

/** Sine into the first output, cosine into the second, of the same input. */
void vvsincosf(float* sine, float* cosine, float const* x, int const* n) noexcept;
void vvsincos(double* sine, double* cosine, double const* x, int const* n) noexcept;

void vvatanf(float* z, float const* x, int const* n) noexcept;
void vvatan(double* z, double const* x, int const* n) noexcept;

/** z = atan2(y, x). */
void vvatan2f(float* z, float const* y, float const* x, int const* n) noexcept;
void vvatan2(double* z, double const* y, double const* x, int const* n) noexcept;

void vvexpf(float* y, float const* x, int const* n) noexcept;
void vvexp(double* y, double const* x, int const* n) noexcept;
void vvlogf(float* y, float const* x, int const* n) noexcept;
void vvlog(double* y, double const* x, int const* n) noexcept;

/** z = base to the power exponent. The exponents come first. */
void vvpowf(float* z, float const* exponent, float const* base, int const* n) noexcept;
void vvpow(double* z, double const* exponent, double const* base, int const* n) noexcept;

void vvsqrtf(float* y, float const* x, int const* n) noexcept;
void vvsqrt(double* y, double const* x, int const* n) noexcept;
void vvrsqrtf(float* y, float const* x, int const* n) noexcept;
void vvrsqrt(double* y, double const* x, int const* n) noexcept;
void vvfloorf(float* y, float const* x, int const* n) noexcept;
void vvfloor(double* y, double const* x, int const* n) noexcept;

/** Nearest integer as a floating value, halves to even. */
void vvnintf(float* y, float const* x, int const* n) noexcept;
void vvnint(double* y, double const* x, int const* n) noexcept;

/** z = |magnitude| with the sign bit of sign. */
void vvcopysignf(float* z, float const* magnitude, float const* sign, int const* n) noexcept;
void vvcopysign(double* z, double const* magnitude, double const* sign, int const* n) noexcept;

} // namespace vdsp
