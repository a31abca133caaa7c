#pragma once

// A kernel that passes every operation on to another kernel and counts the
// calls, so tests can install it as the current kernel and see which calls
// reach it. Queries can be overridden to stand in for wider kernel sets.

#include "vector/QVLSIMD.h"

namespace kerneltest
{

/** Counts and forwards every kernel operation (test thread only). */
class CountingKernel : public QVLSIMD
{
public:
    explicit CountingKernel(QVLSIMD const& wrapped) : mWrapped(wrapped) {}

    int calls() const { return mCalls; }
    void resetCalls() { mCalls = 0; }

#define VARN_KERNEL_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters const override { return inner().name arguments; }
#define VARN_FRAME_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters const override { return inner().name arguments; }
#include "vector/kernels/KernelOperations.inc"

private:
    QVLSIMD const& inner() const
    {
        ++mCalls;
        return mWrapped;
    }

    QVLSIMD const& mWrapped;
    mutable int mCalls = 0;
};

} // namespace kerneltest
