#pragma once

/** The vector API: free functions over plain pointers and counts (any thread). */

/** Runs a cascade of numSections rows of six through the current kernel; nothing when numSections is 0. */
void vQVL_vBiquadProcess(float* data, unsigned int count, float const* rows, float* state, unsigned int numSections);
void vQVL_vBiquadProcess(double* data, unsigned int count, double const* rows, double* state, unsigned int numSections);

/** Copies count values; the ranges must not overlap. */
void vQVL_vCopy(float const* src, float* dst, unsigned int count);
void vQVL_vCopy(double const* src, double* dst, unsigned int count);

/** Sets count values to zero. */
void vQVL_vClr(float* data, unsigned int count);
void vQVL_vClr(double* data, unsigned int count);
