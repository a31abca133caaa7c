#pragma once

// A kernel that passes every operation on to another kernel and counts the
// calls, so tests can install it as the current kernel and see which calls
// reach it and which slots they reached. Queries can be overridden to stand
// in for wider kernel sets.

#include "vector/QVLSIMD.h"
#include "vector/kernels/KernelSlot.h"

#include <bitset>

namespace kerneltest
{

/** Counts and forwards every kernel operation (test thread only). */
class CountingKernel : public QVLSIMD
{
public:
    explicit CountingKernel(QVLSIMD const& wrapped) : mWrapped(wrapped) {}

    int calls() const { return mCalls; }
    void resetCalls() { mCalls = 0; }

    /** True once an operation of this slot has been called. */
    bool reached(KernelSlot slot) const { return mReached.test(static_cast<size_t>(slot)); }

#define VARN_KERNEL_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters const override { return inner(KernelSlot::slot).name arguments; }
#define VARN_FRAME_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters const override { return inner(KernelSlot::slot).name arguments; }
#include "vector/kernels/KernelOperations.inc"

private:
    QVLSIMD const& inner(KernelSlot slot) const
    {
        ++mCalls;
        mReached.set(static_cast<size_t>(slot));
        return mWrapped;
    }

    QVLSIMD const& mWrapped;
    mutable int mCalls = 0;
    mutable std::bitset<static_cast<size_t>(KernelSlot::count)> mReached;
};

} // namespace kerneltest
