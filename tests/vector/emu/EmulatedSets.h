#pragma once

// The emulated kernel sets (test code, never selected): QVLSIMD objects laid
// out like QVLAVX2FMA, QVLAVX512F, QVLAVX and QVLAVXFMA, whose kernels are the shared bodies over
// the emulated lanes, so they run on any processor and give the real sets'
// bits wherever those run.

#include "vector/QVLSIMD.h"

class EmulatedAVX2FMA final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~EmulatedAVX2FMA() override;
};

class EmulatedAVX512F final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~EmulatedAVX512F() override;
};

class EmulatedAVX final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~EmulatedAVX() override;
};

class EmulatedAVXFMA final : public QVLSIMD
{
public:
#include "vector/kernels/KernelOverrides.inc"

    ~EmulatedAVXFMA() override;
};
