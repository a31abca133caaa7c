#include "engine/host/QVLPublicDSP.h"
#include "product/chain/QVL0047EngineFactory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>

namespace prepared_footprint_test {

namespace
{

double heapMegabytesInUse()
{
    struct mallinfo2 const info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

QVLAbstractDSP::HostConfig stereoConfig()
{
    QVLAbstractDSP::HostConfig config;
    config.maxBlockSize = 512;
    config.sampleRate = 48000.0;
    config.numInputChannels = 2;
    config.numOutputChannels = 2;
    config.inputChannelTypes.assign(2, 0);
    return config;
}

} // namespace

// What a host holds for an instance it has prepared but not yet run is
// mostly the DSP host: only the engine of the current "HQ Mode" state may
// stay, at its largest before its first block (the other one kept ready for a
// switch would add the host-rate engine's 7 MB or the HQ engine's 18 MB at
// 48 kHz stereo). Each bound has room above today's figure and stays below
// that of two engines.
TEST(PreparedFootprint, AFreshHostHoldsOneEngine)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator keeps its own books, which mallinfo2 does not see";
#else
    struct Case
    {
        bool hq;
        double boundMegabytes;
    };
    for (Case const c : {Case{false, 12.0}, Case{true, 24.0}})
    {
        // The first host starts the design thread and the process-wide tables and transform set-ups.
        auto const first = std::make_unique<QVLPublicDSP>(stereoConfig(), c.hq, qvl0047EngineFactory());
        double const before = heapMegabytesInUse();
        auto const second = std::make_unique<QVLPublicDSP>(stereoConfig(), c.hq, qvl0047EngineFactory());
        double const grown = heapMegabytesInUse() - before;
        EXPECT_LT(grown, c.boundMegabytes) << (c.hq ? "HQ on" : "HQ off");
        EXPECT_GT(grown, 0.5) << "the measure sees the engine";
    }
#endif
}

} // namespace prepared_footprint_test
