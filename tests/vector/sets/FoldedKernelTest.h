#pragma once

// The per-kernel tests over the kernel sets: their case tables are built
// outside the test body, so the fixture makes the parameter's set (and its
// model numbers) the current one for the length of each test. Tests over both
// element types are written once as a template body run for float and double.

#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetModel.h"

#include <string>

namespace kernelsets
{

namespace foldeddetail
{
struct Current
{
    QVLSIMD const* kernels = nullptr;
    KernelSet const* set = nullptr;
};

inline Current& current()
{
    static Current c;
    return c;
}
} // namespace foldeddetail

class FoldedKernelTest : public KernelSetTest
{
protected:
    void SetUp() override
    {
        KernelSetTest::SetUp();
        if (IsSkipped())
            return;
        foldeddetail::current() = {&kernels(), &GetParam()};
    }

    void TearDown() override { foldeddetail::current() = {}; }
};

/** The set the running test is about. */
inline QVLSIMD const& currentKernels()
{
    return *foldeddetail::current().kernels;
}

inline ModelParameters const& currentModel()
{
    return foldeddetail::current().set->model;
}

/** Whether the running test is about the reference set, whose literal model values the tests keep. */
inline bool currentIsReference()
{
    return foldeddetail::current().set->name == "QVLSSE41";
}

/** The fused or unfused steps of the running set. */
template <typename T>
model::Arithmetic<T> currentArithmetic()
{
    return {currentModel().fused};
}

} // namespace kernelsets

/** A test of Fixture run for float and then for double; the body follows, with TypeParam the element type. */
#define VARN_TEST_P_OVER_ELEMENT_TYPES(Fixture, Name)        \
    template <typename TypeParam>                           \
    void Fixture##_##Name##_body();                         \
    TEST_P(Fixture, Name)                                   \
    {                                                       \
        {                                                   \
            SCOPED_TRACE("float");                          \
            Fixture##_##Name##_body<float>();               \
        }                                                   \
        SCOPED_TRACE("double");                             \
        Fixture##_##Name##_body<double>();                  \
    }                                                       \
    template <typename TypeParam>                           \
    void Fixture##_##Name##_body()
