#include "tests/product/chain/EngineTestSupport.h"

#include "product/chain/QVL0047EngineFactory.h"
#include "engine/host/QVLPublicDSP.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace product_dsp_dry_latency_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr uint32_t kHostBlock = 128;

/**
    The product engine behind the DSP host, as the plug-in runs it in an
    offline render (test thread): blocks here come far faster than in real
    time, so a tape mode's machine is waited for, as a render waits for it,
    and each case measures the mode it sets.
*/
struct HostRig
{
    HostRig(double rate, bool hq) : host(engineConfig(rate, 2, 2, kHostBlock), hq, qvl0047EngineFactory()), rate(rate)
    {
        host.reset();
        host.activeEngine().setNonRealtime(true);
    }

    void set(uint32_t index, float plain) { host.setParameter(index, plain, false); }

    void silence(double seconds)
    {
        EngineSignal quiet(2, static_cast<size_t>(seconds * rate));
        runHost(host, quiet, 2, kHostBlock);
    }

    /** Where an impulse comes out, counted from where it went in. */
    size_t impulsePeak()
    {
        constexpr size_t kAt = 37;
        EngineSignal impulse(2, static_cast<size_t>(0.05 * rate));
        impulse.data[0][kAt] = 0.5f;
        impulse.data[1][kAt] = 0.5f;
        auto const out = runHost(host, impulse, 2, kHostBlock);
        return measures::peakIndex(out.data[0]) - kAt;
    }

    QVLPublicDSP host;
    double rate;
};

} // namespace

struct LatencyCase
{
    double rate;
    bool hq;
    bool mixZero;
};

void PrintTo(LatencyCase const& c, std::ostream* os)
{
    *os << c.rate << " Hz, HQ " << (c.hq ? "on" : "off") << (c.mixZero ? ", mix 0" : ", stages off");
}

class ProductDspDryLatency : public ::testing::TestWithParam<LatencyCase>
{
};

// The dry paths of every stage are held back as long as their wet paths, so
// an impulse through stages that are off (or mixed out) arrives exactly at
// the reported latency at every rate, with HQ on and off, in every tape mode,
// order and position. Without HQ nothing delays the signal; with it the
// converters and the saturators' oversampling do, and all of it is reported.
// The stages stay off because the tape machine's minimum-phase equaliser
// adds a few samples of passband group delay at high rates: that belongs to
// its sound, not to the latency a host compensates.
TEST_P(ProductDspDryLatency, ImpulseThroughTheDryPathsPeaksAtTheReportedLatency)
{
    auto const c = GetParam();
    for (float tapeChoice = 0.0f; tapeChoice <= 9.0f; tapeChoice += 1.0f)
    {
        HostRig rig(c.rate, c.hq);
        if (c.mixZero)
            rig.set(P::masterMix, 0.0f);
        else
            for (uint32_t index : {P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn})
                rig.set(index, 0.0f);
        rig.set(P::tapeMode, tapeChoice);
        auto const latency = rig.host.getLatencySamples();
        EXPECT_EQ(latency > 0u, c.hq) << "tape choice " << tapeChoice;
        for (float order : {0.0f, 1.0f})
            for (float comp : {0.0f, 1.0f, 2.0f, 3.0f})
                for (float filter : {0.0f, 1.0f, 2.0f})
                {
                    rig.set(P::tubeTapeOrder, order);
                    rig.set(P::optoPosition, comp);
                    rig.set(P::filterPosition, filter);
                    rig.silence(0.15);
                    ASSERT_EQ(rig.impulsePeak(), latency)
                        << "tape choice " << tapeChoice << ", order " << order << ", opto " << comp << ", filter "
                        << filter;
                    ASSERT_EQ(rig.host.getLatencySamples(), latency);
                }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndDryPaths, ProductDspDryLatency,
    ::testing::Values(LatencyCase{8000.0, false, false}, LatencyCase{8000.0, true, true},
                      LatencyCase{44100.0, false, true}, LatencyCase{44100.0, true, false},
                      LatencyCase{48000.0, false, false}, LatencyCase{48000.0, true, true},
                      LatencyCase{88200.0, false, true}, LatencyCase{88200.0, true, false},
                      LatencyCase{96000.0, false, true}, LatencyCase{96000.0, true, false},
                      LatencyCase{192000.0, false, false}, LatencyCase{192000.0, true, true},
                      LatencyCase{384000.0, false, true}, LatencyCase{384000.0, true, false}),
    [](auto const& info) {
        return std::to_string(static_cast<int>(info.param.rate)) + (info.param.hq ? "_Hq" : "_HostRate")
               + (info.param.mixZero ? "_MixZero" : "_StagesOff");
    });

} // namespace product_dsp_dry_latency_test
