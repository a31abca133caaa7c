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
// stay, at its largest before its first block, without a designer of its
// own per equaliser (the first kernels are designed with the process's
// shared workspaces) and with one partitioned engine per equaliser until a
// crossfade needs the second, and with only the tape machine of the
// default mode (the eight-track machine comes when a mode asks for it). At
// 48 kHz stereo the host-rate engine holds about 3.1 MB and the HQ engine
// 7.6 MB; the eight-track machine would add 0.6 and 1.7 MB, a designer per
// equaliser 3 MB to the first, second engines 1 and 2 MB, and the other
// engine kept ready for a switch more than either bound leaves.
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
    for (Case const c : {Case{false, 3.5}, Case{true, 8.5}})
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
