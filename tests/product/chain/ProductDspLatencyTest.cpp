#include "tests/product/chain/EngineTestSupport.h"

#include "engine/host/QVLPublicDSP.h"
#include "product/chain/QVL0047EngineFactory.h"

#include <gtest/gtest.h>

#include <vector>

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

// The latency of an engine follows from its configuration and factor, so an
// engine knows that of another factor once one was built for its
// configuration with it: every configuration keeps its own.
TEST(ProductDspLatency, IsKnownForAFactorOnceAnEngineWasBuiltWithIt)
{
    struct Case
    {
        double rate;
        int32_t channels;
        int32_t block;
        uint32_t factor;
    };
    std::vector<Case> const cases{{44100.0, 2, 256, 2}, {48000.0, 2, 256, 2}, {48000.0, 1, 64, 2},
                                  {96000.0, 2, 256, 1}, {48000.0, 2, 512, 2}};
    std::vector<QVLAbstractDSP::Latency> built;
    for (Case const& c : cases)
        built.push_back(QVL0047DSP(engineConfig(c.rate, c.channels, c.channels, c.block), c.factor).latency());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Case const& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.block);
        QVL0047DSP const hostRate(engineConfig(c.rate, c.channels, c.channels, c.block), 0);
        auto const known = hostRate.latencyWithFactor(c.factor);
        ASSERT_TRUE(known.has_value());
        EXPECT_EQ(known->samples, built[i].samples);
        EXPECT_EQ(known->oversampled, built[i].oversampled);
    }
}

// With HQ off a DSP host needs the HQ engine's latency for its dry delay;
// once it is known, a host builds only the engine it keeps, and its
// latencies with HQ off and on are those of a host that built both.
TEST(ProductDspLatency, AHostWithHqOffBuildsOnlyItsEngineOnceTheHqLatencyIsKnown)
{
    int built = 0;
    auto const counting = [&built, make = qvl0047EngineFactory()](QVLAbstractDSP::HostConfig const& config,
                                                                  uint32_t factor) {
        ++built;
        return make(config, factor);
    };
    auto const config = engineConfig(48000.0, 2, 2, 320);
    QVLPublicDSP first(config, false, counting);
    built = 0;
    QVLPublicDSP second(config, false, counting);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(second.getLatencySamples(), first.getLatencySamples());
    first.prepareHqMode(true);
    second.prepareHqMode(true);
    ASSERT_TRUE(second.isHqActive());
    EXPECT_GT(second.getLatencySamples(), 0u);
    EXPECT_EQ(second.getLatencySamples(), first.getLatencySamples());
}

} // namespace product_dsp_latency_test
