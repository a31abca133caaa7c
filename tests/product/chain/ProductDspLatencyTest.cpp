#include "tests/product/chain/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace product_dsp_latency_test {

TEST(ProductDspLatency, IsZeroWithoutHq)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        QVL0047DSP engine(engineConfig(rate), 0);
        EXPECT_EQ(engine.getLatencySamples(), 0) << rate;
        EXPECT_EQ(engine.latencySanitizer, nullptr);
    }
}

// At twice the host rate the engine's latency must come back down to whole
// host samples, so it is always even there.
TEST(ProductDspLatency, IsEvenAtTwiceTheHostRate)
{
    for (double rate : {44100.0, 48000.0})
    {
        QVL0047DSP engine(engineConfig(rate), 2);
        EXPECT_GT(engine.getLatencySamples(), 0);
        EXPECT_EQ(engine.getLatencySamples() % 2, 0) << rate;
        if (engine.latencySanitizer)
        {
            EXPECT_EQ(engine.latencySanitizer->latencyPad, 1u);
        }
    }
}

} // namespace product_dsp_latency_test
