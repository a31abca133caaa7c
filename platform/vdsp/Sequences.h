#pragma once

#include "platform/vdsp/VdspTypes.h"

/** Ramps, the Hann window and running sums (any thread). */
namespace vdsp
{

/** c[i·ic] = *start + i · *step; element 0 is *start exactly, whatever the step. */
void vramp(float const* start, float const* step, float* c, Stride ic, Length n) noexcept;
void vrampD(double const* start, double const* step, double* c, Stride ic, Length n) noexcept;

/**
    The full periodic Hann window, unnormalised: c[i] = 0.5 · (1 − cos(2π·i / n)).
    Only flag 0 is provided; the flag is accepted for the routine's shape.
    Exactly symmetric about i = n/2, with c[0] = 0.
*/
void hann_window(float* c, Length n, int flag) noexcept;
void hann_windowD(double* c, Length n, int flag) noexcept;

/**
    Running sum that skips the first input: c[0] = 0, c[k] = c[k − 1] + *weight · a[k].
    May run in place.
*/
void vrsum(float const* a, Stride ia, float const* weight, float* c, Stride ic, Length n) noexcept;
void vrsumD(double const* a, Stride ia, double const* weight, double* c, Stride ic, Length n) noexcept;

/** c[i] = a[i] + … + a[i + window − 1]; the input holds n + window − 1 elements. */
void vswsum(float const* a, Stride ia, float* c, Stride ic, Length n, Length window) noexcept;
void vswsumD(double const* a, Stride ia, double* c, Stride ic, Length n, Length window) noexcept;

} // namespace vdsp
