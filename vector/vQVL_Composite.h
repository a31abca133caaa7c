#pragma once

#include "vector/QVLComplex.h"

/**
    The vQVL_ functions built as a short fixed sequence of whole-array steps,
    each one kernel operation or one platform routine (any thread, audio thread
    included). Intermediate results live in the output array, so results are
    those of the steps, each rounded to the element type.

    Counts are unsigned 32-bit, pointers are caller-owned and unchecked, and
    nothing allocates. Each function exists for float and double unless its
    comment names one type. A function of one input array and one output may
    write over its input, the two clips excepted; functions with more arrays
    need distinct ones unless their comment says otherwise.
*/

// Levels, logarithms and exponentials.

/** 20 · log10(x). */
void vQVL_vAmpToDecibels(float const* x, float* out, unsigned int n);
void vQVL_vAmpToDecibels(double const* x, double* out, unsigned int n);
/** 10 to the power x / 20. */
void vQVL_vDecibelsToAmp(float const* x, float* out, unsigned int n);
void vQVL_vDecibelsToAmp(double const* x, double* out, unsigned int n);
void vQVL_vLog2(float const* x, float* out, unsigned int n);
void vQVL_vLog2(double const* x, double* out, unsigned int n);
/** 2 to the power x. */
void vQVL_vExp2(float const* x, float* out, unsigned int n);
void vQVL_vExp2(double const* x, double* out, unsigned int n);
/** base to the power x[i]. */
void vQVL_vExpConstBase(float base, float const* x, float* out, unsigned int n);
void vQVL_vExpConstBase(double base, double const* x, double* out, unsigned int n);
/** Radians to degrees. */
void vQVL_vRad2Deg(float const* x, float* out, unsigned int n);
void vQVL_vRad2Deg(double const* x, double* out, unsigned int n);
/**
    x[i] to the power p. An exponent of exactly 0 fills ones and exactly 1
    copies, whatever the input; any other goes through the logarithm, so a
    negative base gives NaN.
*/
void vQVL_vConstantPow(float const* x, float p, float* out, unsigned int n);
void vQVL_vConstantPow(double const* x, double p, double* out, unsigned int n);

// Waveforms and shaping.

/** (2d / π) · atan(π·x / (2d)): slope 1 at 0, approaching ±d (double only). */
void vQVL_vWaveshapeAtan(double const* x, double limit, double* out, unsigned int n);
/** sin(πx) / (πx), 1 where x is 0. Leaves x multiplied by π with its zeros replaced by 1. */
void vQVL_vSincD(float* x, float* out, unsigned int n);
void vQVL_vSincD(double* x, double* out, unsigned int n);
/** (1 − cos(2πx)) / 2: 0 at x = 0, 1 at x = 0.5, 0 again at x = 1. */
void vQVL_vSineNorm(float const* x, float* out, unsigned int n);
void vQVL_vSineNorm(double const* x, double* out, unsigned int n);
/** A square wave of the phase: 1 on (0.25, 0.75), 0 elsewhere in [0, 1); negative phases give 0 or −1. Leaves the phase unchanged. */
void vQVL_vSquareNorm(float* phase, float* out, unsigned int n);
void vQVL_vSquareNorm(double* phase, double* out, unsigned int n);
/** Nearest integer of triNorm(phase) to the power exponent: a pulse wave whose duty cycle the exponent sets. Leaves the phase unchanged. */
void vQVL_vSquareNormBiased(float* phase, float* out, float* exponent, unsigned int n);
void vQVL_vSquareNormBiased(double* phase, double* out, double* exponent, unsigned int n);

// The two clips read x again after their first step has written out, so out must not be x.

/** sign(x) · |x − 2·round(x / 2)|: the distance to the nearest even integer, with the sign of x. */
void vQVL_vClipMirror(float const* x, float* out, unsigned int n);
void vQVL_vClipMirror(double const* x, double* out, unsigned int n);
/** x − 2·round(x / 2): x wrapped into [−1, 1] with period 2. */
void vQVL_vClipWrapII(float const* x, float* out, unsigned int n);
void vQVL_vClipWrapII(double const* x, double* out, unsigned int n);
/** m · frac(x / m): the remainder keeps the sign of x. The two names are the same function. */
void vQVL_vPhaseWrap(float const* x, float period, float* out, unsigned int n);
void vQVL_vPhaseWrap(double const* x, double period, double* out, unsigned int n);
void vQVL_vConstantMod(float const* x, float period, float* out, unsigned int n);
void vQVL_vConstantMod(double const* x, double period, double* out, unsigned int n);

// Complex, polar and Cartesian values.

/** e to the power (re + j·im) into realOut and imagOut; magnitude receives e to the power re. */
void vQVL_vExpComplex(float const* re, float const* im, float* magnitude, float* realOut, float* imagOut, unsigned int n);
void vQVL_vExpComplex(double const* re, double const* im, double* magnitude, double* realOut, double* imagOut, unsigned int n);
/** x = magnitude · cos(phase), y = magnitude · sin(phase). vQVL_vRect and vQVL_vRectFast (float only) are the same. */
void vQVL_vPolarToCart(float const* magnitude, float const* phase, float* x, float* y, unsigned int n);
void vQVL_vPolarToCart(double const* magnitude, double const* phase, double* x, double* y, unsigned int n);
void vQVL_vRect(float const* magnitude, float const* phase, float* x, float* y, unsigned int n);
void vQVL_vRect(double const* magnitude, double const* phase, double* x, double* y, unsigned int n);
void vQVL_vRectFast(float const* magnitude, float const* phase, float* x, float* y, unsigned int n);
/**
    magnitude = √(x² + y²), phase = atan2(y, x). The magnitude may be written
    over x or y; then a phase of 0 is given where both are zero.
    vQVL_vCartToPolarFast (float only) is the same.
*/
void vQVL_vCartToPolar(float const* x, float const* y, float* magnitude, float* phase, unsigned int n);
void vQVL_vCartToPolar(double const* x, double const* y, double* magnitude, double* phase, unsigned int n);
void vQVL_vCartToPolarFast(float const* x, float const* y, float* magnitude, float* phase, unsigned int n);

// Scaling and filter responses.

/** The linear map taking source.first to target.first and source.second to target.second. */
void vQVL_vScale(float const* x, QVLRange<float> source, float* out, QVLRange<float> target, unsigned int n);
void vQVL_vScale(double const* x, QVLRange<double> source, double* out, QVLRange<double> target, unsigned int n);
/** 1 / √(1 + r^(2·order)) with r = f / cutoff, or cutoff / f for high-pass; the order may be fractional. */
void vQVL_vButterworthResp(float cutoff, float order, bool highPass, float const* f, float* out, unsigned int n);
void vQVL_vButterworthResp(double cutoff, double order, bool highPass, double const* f, double* out, unsigned int n);
/** 1 / (1 + r^order), the same ratio r. */
void vQVL_vLinkwitzRileyResp(float cutoff, float order, bool highPass, float const* f, float* out, unsigned int n);
void vQVL_vLinkwitzRileyResp(double cutoff, double order, bool highPass, double const* f, double* out, unsigned int n);

/**
    With t0 = *threshold and a0 = *amount on entry: x becomes x − max(x, t0)
    (0 at or above the threshold), scratch becomes (a0 − t0) − |x − t0| from
    the original x, and *amount becomes −a0. *threshold is unchanged.
*/
void vQVL_vWrapGreaterThan(float* x, float* threshold, float* amount, float* scratch, unsigned int n);
void vQVL_vWrapGreaterThan(double* x, double* threshold, double* amount, double* scratch, unsigned int n);
