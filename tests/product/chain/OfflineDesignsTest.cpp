// Rendering offline, kernels designed on the design thread start in the
// blocks an in-place design starts them in: a render with automated
// equaliser responses repeats bit for bit, whatever the design thread's
// timing, and equals the render without a design thread.

#include "tests/product/chain/EngineTestSupport.h"
#include "tests/support/DesignRunner.h"

#include "dsp/fir/QVLFIRDesignQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace offline_designs_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 64;

/**
    Half a second with the mix, the tape amount and both tilts moving in
    every block, and a switch to the tape machine that had not run (whose
    first kernel then comes from the design thread).
*/
EngineSignal renderAutomated(bool withDesignThread)
{
    std::optional<DesignRunner> runner;
    if (withDesignThread)
        runner.emplace();
    EXPECT_EQ(QVLFIRDesignQueue::process().hasRunner(), withDesignThread);
    EngineRig rig(engineConfig(kRate, 2, 2, kBlock));
    rig.engine->setNonRealtime(true);
    auto input = engineSine(2, static_cast<size_t>(kRate / 2), kRate, 441.0, 0.25f);
    return rig.run(input, 2, [&rig](size_t offset) {
        double const phase = static_cast<double>(offset) / kRate * 7.0;
        rig.set(P::masterMix, static_cast<float>(60.0 + 40.0 * std::sin(phase)));
        rig.set(P::tapeAmount, static_cast<float>(100.0 + 80.0 * std::sin(1.3 * phase)));
        rig.set(P::filterTilt, static_cast<float>(4.0 * std::sin(0.7 * phase)));
        rig.set(P::emphasisTilt, static_cast<float>(5.0 * std::cos(phase)));
        rig.set(P::tapeMode, offset < static_cast<size_t>(kRate / 6) ? 1.0f : 8.0f);
    });
}

} // namespace

TEST(OfflineDesigns, AnAutomatedRenderEqualsTheInPlaceOneBitForBit)
{
    auto const inPlace = renderAutomated(false);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(testing::Message() << "render " << run << " with a design thread");
        auto const designed = renderAutomated(true);
        for (uint32_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < inPlace.length(); ++i)
                ASSERT_EQ(std::memcmp(&designed.data[c][i], &inPlace.data[c][i], sizeof(float)), 0)
                    << "channel " << c << " sample " << i << " (block " << i / kBlock << ")";
    }
}

} // namespace offline_designs_test
