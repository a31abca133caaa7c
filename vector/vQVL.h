#pragma once

/**
    The vector API: free vQVL_ functions over plain pointers and counts (any
    thread). This header gathers all of them: the option enumerations, the
    kernel forwarders, the platform-backed functions, those with loops of their
    own and the composite operations, plus the biquad cascade, copy and clear
    below.
*/

#include "vector/vQVL_Composite.h"
#include "vector/vQVL_Forwarders.h"
#include "vector/vQVL_OwnLoops.h"
#include "vector/vQVL_Platform.h"
#include "vector/vQVL_Types.h"
#include "vector/vQVL_vsMul.h"

/** Runs a cascade of numSections rows of six through the current kernel; nothing when numSections is 0. */
void vQVL_vBiquadProcess(float* data, unsigned int count, float const* rows, float* state, unsigned int numSections);
void vQVL_vBiquadProcess(double* data, unsigned int count, double const* rows, double* state, unsigned int numSections);

/** Copies count values; the ranges must not overlap. */
void vQVL_vCopy(float const* src, float* dst, unsigned int count);
void vQVL_vCopy(double const* src, double* dst, unsigned int count);

/** Sets count values to zero. */
void vQVL_vClr(float* data, unsigned int count);
void vQVL_vClr(double* data, unsigned int count);
