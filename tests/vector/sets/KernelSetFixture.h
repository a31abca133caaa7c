#pragma once

// The fixture of the kernel-set suite: each test runs with one set's object,
// constructed directly, and is skipped, naming the features, on a processor
// that lacks what the set needs.

#include "tests/vector/sets/KernelSetParameters.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <string>

namespace kernelsets
{

/** Restores the thread's MXCSR when the test ends. */
class ControlRegisterGuard
{
public:
    ControlRegisterGuard() : mSaved(_mm_getcsr()) {}
    ~ControlRegisterGuard() { _mm_setcsr(mSaved); }

private:
    unsigned int mSaved;
};

class KernelSetTest : public ::testing::TestWithParam<KernelSet>
{
protected:
    void SetUp() override
    {
        auto const missing = missingFeatures(GetParam());
        if (! missing.empty())
        {
            std::string names;
            for (auto feature : missing)
                names += std::string(names.empty() ? "" : ", ") + featureName(feature);
            GTEST_SKIP() << GetParam().name << " needs " << names << ", which this processor lacks";
        }
        mKernels = GetParam().create();
    }

    QVLSIMD const& kernels() const { return *mKernels; }
    ModelParameters const& model() const { return GetParam().model; }

private:
    std::unique_ptr<QVLSIMD> mKernels;
};

/** The test-name suffix: the set's name. */
inline std::string setName(::testing::TestParamInfo<KernelSet> const& info)
{
    return info.param.name;
}

} // namespace kernelsets

/** Runs the fixture's tests of one file over every kernel set. */
#define VARN_INSTANTIATE_OVER_KERNEL_SETS(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Sets, Fixture, ::testing::ValuesIn(::kernelsets::kernelSets()), ::kernelsets::setName)
