// A NaN or an infinity from the host, through the DSP host with the product
// engine: the output stays finite and, once the chain has forgotten the
// sample, equals a render that never had it.

#include "tests/product/chain/EngineTestSupport.h"

#include "engine/host/QVLPublicDSP.h"
#include "product/chain/QVL0047EngineFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace product_dsp_non_finite_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr size_t kFaultAt = 20 * kBlock + 100;
/** Well beyond every memory of the chain: compressor release, tape dynamics, filters and fades. */
constexpr double kMemorySeconds = 2.0;
constexpr double kRenderSeconds = 3.0;

/** A sine through every stage, HQ off or on; sample kFaultAt of channel 0 replaced when a replacement is given. */
EngineSignal render(bool hq, std::optional<float> replacement)
{
    QVLPublicDSP host(engineConfig(kRate, 2, 2, kBlock), hq, qvl0047EngineFactory());
    host.reset();
    for (auto [index, value] : {std::pair{P::drive, 30.0f}, {P::optoAmount, 80.0f}, {P::tubeNoise, 20.0f},
                                {P::tapeNoise, 20.0f}, {P::filterTilt, 2.0f}, {P::emphasisTilt, 3.0f}})
        host.setParameter(index, value, false);
    auto input = engineSine(2, static_cast<size_t>(kRenderSeconds * kRate), kRate, 441.0, 0.5f);
    if (replacement)
        input.data[0][kFaultAt] = *replacement;
    return runHost(host, input, 2, kBlock);
}

class ProductDspNonFiniteInput : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(ProductDspNonFiniteInput, LeavesTheOutputFiniteAndIsForgotten)
{
    bool const hq = GetParam();
    auto const clean = render(hq, std::nullopt);
    size_t const forgotten = kFaultAt + static_cast<size_t>(kMemorySeconds * kRate);
    float const infinity = std::numeric_limits<float>::infinity();
    for (float value : {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity})
    {
        SCOPED_TRACE(testing::Message() << value);
        auto const faulted = render(hq, value);
        for (uint32_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < faulted.length(); ++i)
                ASSERT_TRUE(std::isfinite(faulted.data[c][i])) << "channel " << c << " sample " << i;
            for (size_t i = forgotten; i < faulted.length(); ++i)
                ASSERT_NEAR(faulted.data[c][i], clean.data[c][i], 1e-6f) << "channel " << c << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostRateAndHq, ProductDspNonFiniteInput, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Hq" : "HostRate"; });

} // namespace product_dsp_non_finite_test
