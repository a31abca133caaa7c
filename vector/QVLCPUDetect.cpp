#include "vector/QVLCPUDetect.h"

#include <cpuid.h>

namespace
{

class RealProcessor final : public QVLCPUReader
{
public:
    constexpr RealProcessor() = default;

    QVLCPURegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf) const override
    {
        unsigned int a = 0, b = 0, c = 0, d = 0;
        __cpuid_count(leaf, subleaf, a, b, c, d);
        return {a, b, c, d};
    }

    // Inline assembly rather than _xgetbv(), which would need -mxsave for this
    // whole translation unit; the probe calls it only when OSXSAVE is reported.
    std::uint64_t xgetbv(std::uint32_t index) const override
    {
        std::uint32_t lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
        return (static_cast<std::uint64_t>(hi) << 32) | lo;
    }
};

// Constant-initialised and trivially destructible, so the probe works from
// the earliest static initialiser to the last exit handler.
constinit RealProcessor gRealProcessor;
constinit QVLCPUReader const* gReader = &gRealProcessor;
constinit int gLevel = -1;

constexpr std::uint32_t kExtendedBase = 0x80000000u;
constexpr std::uint32_t kExtendedFeatures = 0x80000001u;

constexpr bool hasBits(std::uint32_t value, std::uint32_t mask)
{
    return (value & mask) == mask;
}

constexpr std::uint32_t bit(int n)
{
    return 1u << n;
}

/** One pass of the level probe: reads leaves 0 and 1 once, the others when a level needs them. */
class LevelProbe
{
public:
    explicit LevelProbe(QVLCPUReader const& reader)
        : mReader(reader), mMaxLeaf(reader.cpuid(0, 0).eax)
    {
        if (mMaxLeaf >= 1)
            mLeaf1 = reader.cpuid(1, 0);
    }

    /** Whether the processor passes the test of `level`, given that it passed every lower one. */
    bool reaches(int level) const
    {
        switch (level)
        {
            case 1: return mMaxLeaf >= 1 && hasBits(mLeaf1.edx, bit(0) | bit(15) | bit(23) | bit(24) | bit(25));
            case 2: return hasBits(mLeaf1.edx, bit(26));
            case 3: return hasBits(mLeaf1.ecx, bit(0));
            case 4: return hasBits(mLeaf1.ecx, bit(9));
            case 5: return hasBits(mLeaf1.ecx, bit(19));
            case 6: return hasBits(mLeaf1.ecx, bit(20) | bit(23));
            case 7: return reachesAVX();
            case 8: return mMaxLeaf >= 7 && hasBits(mReader.cpuid(7, 0).ebx, bit(5));
            case 9: return reachesAVX512F();
            default: return false;
        }
    }

private:
    // XGETBV faults unless OSXSAVE is reported, so that bit is tested first.
    bool reachesAVX() const
    {
        return hasBits(mLeaf1.ecx, bit(27))
            && hasBits(static_cast<std::uint32_t>(mReader.xgetbv(0)), bit(1) | bit(2))
            && hasBits(mLeaf1.ecx, bit(28));
    }

    // The save-state bits alone do not promise AVX-512F instructions, nor that
    // the operating system saves the opmask and ZMM registers: all three are needed.
    bool reachesAVX512F() const
    {
        constexpr std::uint32_t osSavesZmm = bit(1) | bit(2) | bit(5) | bit(6) | bit(7);
        return mMaxLeaf >= 0xD
            && hasBits(mReader.cpuid(7, 0).ebx, bit(16))
            && hasBits(static_cast<std::uint32_t>(mReader.xgetbv(0)), osSavesZmm)
            && hasBits(mReader.cpuid(0xD, 0).eax, bit(5) | bit(6));
    }

    QVLCPUReader const& mReader;
    std::uint32_t mMaxLeaf;
    QVLCPURegisters mLeaf1 {};
};

std::uint32_t extendedFeaturesEcx()
{
    if (gReader->cpuid(kExtendedBase, 0).eax < kExtendedFeatures)
        return 0;
    return gReader->cpuid(kExtendedFeatures, 0).ecx;
}

} // namespace

int QVLCPUDetect::instrset_detect()
{
    if (gLevel >= 0)
        return gLevel;

    gLevel = 0;
    LevelProbe probe(*gReader);
    while (gLevel < 9 && probe.reaches(gLevel + 1))
        ++gLevel;
    return gLevel;
}

bool QVLCPUDetect::hasFMA3()
{
    return instrset_detect() >= 7 && hasBits(gReader->cpuid(1, 0).ecx, bit(12));
}

bool QVLCPUDetect::hasFMA4()
{
    return instrset_detect() >= 7 && hasBits(extendedFeaturesEcx(), bit(16));
}

bool QVLCPUDetect::hasXOP()
{
    return instrset_detect() >= 7 && hasBits(extendedFeaturesEcx(), bit(11));
}

void QVLCPUDetect::setReader(QVLCPUReader const* reader)
{
    gReader = reader != nullptr ? reader : &gRealProcessor;
}

void QVLCPUDetect::resetCache()
{
    gLevel = -1;
}
