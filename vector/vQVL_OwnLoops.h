#pragma once

/**
    The vQVL_ functions with loops of their own, using neither the kernel nor
    the platform routines (any thread, audio thread included).

    Counts are unsigned 32-bit, pointers are caller-owned and unchecked, and
    nothing allocates. Each floating-point function exists for float and double.
*/

/** True when n = 0 or every element equals zero (either sign); a NaN makes it false. */
bool vQVL_isZero(float const* x, unsigned int n);
bool vQVL_isZero(double const* x, unsigned int n);
/** True when n = 0 or a[i] == b[i] everywhere (+0 equals −0, a NaN never equals). */
bool vQVL_equals(float const* a, float const* b, unsigned int n);
bool vQVL_equals(double const* a, double const* b, unsigned int n);
bool vQVL_containsNaN(float const* x, unsigned int n);
bool vQVL_containsNaN(double const* x, unsigned int n);
/** True when n = 0 or no element is a NaN or an infinity; one pass without a branch per element. */
bool vQVL_isFinite(float const* x, unsigned int n);
bool vQVL_isFinite(double const* x, unsigned int n);
/** NaNs and infinities become +0; every finite value is copied. out may be x. */
void vQVL_vZeroNonFinite(float const* x, float* out, unsigned int n);
void vQVL_vZeroNonFinite(double const* x, double* out, unsigned int n);

/**
    Running maximum from the first element, or from the last when backward is
    set. Only a strictly larger value takes over, so a NaN enters only as the
    first element scanned, and then fills the output. out may be x; nothing
    happens for n = 0.
*/
void vQVL_vRunningMax(float const* x, float* out, unsigned int n, bool backward);
void vQVL_vRunningMax(double const* x, double* out, unsigned int n, bool backward);
/** The same over absolute values. */
void vQVL_vRunningMaxMag(float const* x, float* out, unsigned int n, bool backward);
void vQVL_vRunningMaxMag(double const* x, double* out, unsigned int n, bool backward);

/** Zeros and subnormals become +0; everything else, infinities and NaNs included, is copied. out may be x. */
void vQVL_vUndenormalize(float const* x, float* out, unsigned int n);
void vQVL_vUndenormalize(double const* x, double* out, unsigned int n);

/** out = x if x < s, else s (a NaN gives s). */
void vQVL_vsMin(float const* x, float s, float* out, unsigned int n);
void vQVL_vsMin(double const* x, double s, double* out, unsigned int n);

/** Widens 16-bit integers exactly. */
void vQVL_vCopy(short const* x, float* out, unsigned int n);
void vQVL_vCopy(short const* x, double* out, unsigned int n);
void vQVL_vFill(unsigned int* p, unsigned int value, unsigned int n);
void vQVL_vFill(short* p, short value, unsigned int n);

/**
    out[(i + shift) mod n] = x[i]; a shift of n or more writes nothing. Throws
    std::runtime_error when out is x; partly overlapping arrays are not
    detected and must not be passed. Instantiated for float and double.
*/
template <typename T>
void vQVL_vCircShift(T const* x, unsigned int shift, T* out, unsigned int n);

/** One processor spin-wait hint, for the body of busy-wait loops. */
void vQVL_pause();
