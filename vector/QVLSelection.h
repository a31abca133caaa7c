#pragma once

#include "vector/QVLSIMD.h"

#include <memory>

/** The kernel set that suits a processor level and FMA3 flag; None below level 5. */
enum class QVLKernelChoice
{
    None,
    SSE41,
    AVX,
    AVXFMA,
    AVX2FMA,
    AVX512F
};

/** The choice table shared by the start-up selection and the hooks below. */
QVLKernelChoice vQVL_kernelChoice(int level, bool fma);

/** A new kernel object for this processor; throws std::runtime_error below level 5. */
std::unique_ptr<QVLSIMD> vQVL_selectSIMD();

/** A new kernel object for the given level and FMA flag, or null below level 5; the current kernel is not touched. */
std::unique_ptr<QVLSIMD> GetSIMDFor(int level, bool fma);

/**
    Replaces the current kernel by the one for the given level and FMA flag.
    Refuses (returns false, nothing changes) a level below 5, a level above this
    processor's, or FMA on a processor without FMA3. No other thread may use
    the vector library while it runs.
*/
bool vQVL_vSSETestInit(int level, bool fma);

/** Reinstalls, as a fresh object, the kernel set that the start-up choice makes. */
bool vQVL_wrapperReset();

/** Does nothing; the kernel is installed at load. */
void vQVL_vInit();

/**
    The start-up step: installs the chosen kernel in vQVL_currentSIMD, or leaves
    it null and records the failure. Raises nothing. Runs once at load.
*/
void vQVL_installStartupKernel();

/** Why the start-up step installed no kernel, or an empty text when it did. */
char const* vQVL_startupFailure();
