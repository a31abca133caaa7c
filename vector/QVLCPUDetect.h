#pragma once

#include <cstdint>

/** The four result registers of one CPUID query. */
struct QVLCPURegisters
{
    std::uint32_t eax;
    std::uint32_t ebx;
    std::uint32_t ecx;
    std::uint32_t edx;
};

/**
    How the processor probe reads the processor (any thread). The real reader
    executes CPUID and XGETBV; tests install their own to pose as any processor.
    Never deleted through this interface, so the destructor stays protected and
    trivial (the real reader must outlive every static initialiser and exit handler).
*/
class QVLCPUReader
{
public:
    virtual QVLCPURegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) const = 0;
    virtual std::uint64_t xgetbv(std::uint32_t index) const = 0;

protected:
    constexpr QVLCPUReader() = default;
    ~QVLCPUReader() = default;
};

/**
    The processor probe (start-up thread): instruction-set level 0 to 9, probed
    once and cached for the life of the process, and the FMA3, FMA4 and XOP tests.

    Levels: 1 x87/CMOV/MMX/FXSR/SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1,
    6 SSE4.2 and POPCNT, 7 AVX with operating-system support, 8 AVX2,
    9 AVX-512F with operating-system support.
*/
class QVLCPUDetect
{
public:
    static int instrset_detect();
    static bool hasFMA3();
    static bool hasFMA4();
    static bool hasXOP();

    /** Test hook: the reader the probe uses from now on; null restores the real processor. */
    static void setReader(QVLCPUReader const* reader);

    /** Test hook: forgets the cached level so the next instrset_detect() probes again. */
    static void resetCache();
};
