#include "tests/product/chain/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace product_dsp_chain_order_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr double kRate = 48000.0;
constexpr size_t kFade = 2400; // 50 ms
constexpr float kLevel = 0.5f;

using FilterPosition = QVL0047DSP::FilterPosition;

/** A constant level through a chain whose stages are off, so the output is the chain-order fade itself. */
struct FadeRig
{
    FadeRig() : rig(engineConfig(kRate, 2, 2, 64))
    {
        rig.allStagesOff();
        rig.settle(0.5);
    }

    /** Runs `seconds` of a constant level; each change (offset, filter position) is set before the block that holds offset. */
    EngineSignal run(double seconds, std::vector<std::pair<size_t, float>> const& changes)
    {
        EngineSignal input(2, static_cast<size_t>(seconds * kRate));
        for (auto& channel : input.data)
            std::fill(channel.begin(), channel.end(), kLevel);
        return rig.run(input, 2, [&](size_t offset) {
            for (auto const& [at, position] : changes)
                if (at >= offset && at < offset + rig.block)
                    rig.set(P::filterPosition, position);
            auto const current = std::get<2>(rig.engine->mChainFader.current);
            if (swaps.empty() || swaps.back().second != current)
                swaps.emplace_back(offset, current);
        });
    }

    EngineRig rig;
    /** (block offset, filter position) each time the position in effect changed, starting with the first block. */
    std::vector<std::pair<size_t, FilterPosition>> swaps;
};

/** Starts of the runs of exact silence in channel 0. */
std::vector<size_t> silentRuns(EngineSignal const& s)
{
    std::vector<size_t> starts;
    auto const& x = s.data[0];
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] == 0.0f && (i == 0 || x[i - 1] != 0.0f))
            starts.push_back(i);
    return starts;
}

} // namespace

// A new filter position fades the chain to silence over 50 ms, swaps there
// and fades back in over 50 ms; the two square-rooted gains multiply into the
// eased ramp itself, which passes half level halfway.
TEST(ProductDspChainOrder, ChangeFadesOutSwapsAtSilenceAndFadesIn)
{
    FadeRig f;
    auto const out = f.run(0.3, {{640, 1.0f}});

    auto const silence = silentRuns(out);
    ASSERT_EQ(silence.size(), 1u);
    EXPECT_NEAR(static_cast<double>(silence[0]), 640.0 + kFade, 64.0);
    EXPECT_NEAR(out.data[0][640 + kFade / 2], kLevel * 0.5f, 0.01f);
    for (size_t i = 641; i < silence[0]; ++i)
        ASSERT_LE(out.data[0][i], out.data[0][i - 1]) << i;

    ASSERT_EQ(f.swaps.size(), 2u);
    EXPECT_EQ(f.swaps[1].second, FilterPosition::btw);
    // Seen before the block after the one that swapped.
    size_t const swapped = f.swaps[1].first - f.rig.block;
    EXPECT_GE(swapped, silence[0]);
    size_t const back = swapped + kFade;
    EXPECT_NEAR(out.data[0][swapped + kFade / 2], kLevel * 0.5f, 0.01f);
    for (size_t i = back; i < out.length(); ++i)
        ASSERT_NEAR(out.data[0][i], kLevel, 1e-6f) << i;
    EXPECT_LT(largestStep(out, 0, out.length()), 0.002f);
}

// A second change during the fade-out is swapped in at the silence, and its
// request still runs one more complete cycle afterwards.
TEST(ProductDspChainOrder, SecondChangeDuringFadeOutCausesOneMoreCycle)
{
    FadeRig f;
    auto const out = f.run(0.45, {{640, 1.0f}, {640 + 960, 2.0f}});

    auto const silence = silentRuns(out);
    ASSERT_EQ(silence.size(), 2u);
    EXPECT_NEAR(static_cast<double>(silence[0]), 640.0 + kFade, 64.0);
    EXPECT_NEAR(static_cast<double>(silence[1]), 640.0 + 3 * kFade, 192.0);
    ASSERT_GE(f.swaps.size(), 2u);
    EXPECT_EQ(f.swaps[1].second, FilterPosition::post);
    EXPECT_EQ(std::get<2>(f.rig.engine->mChainFader.current), FilterPosition::post);
    EXPECT_NEAR(out.data[0].back(), kLevel, 1e-6f);
}

TEST(ProductDspChainOrder, ChangeBackDuringTheFadeInStartsAnotherCycleAfterIt)
{
    FadeRig f;
    auto const out = f.run(0.45, {{640, 1.0f}, {640 + kFade + 1152, 0.0f}});
    auto const silence = silentRuns(out);
    ASSERT_EQ(silence.size(), 2u);
    EXPECT_EQ(std::get<2>(f.rig.engine->mChainFader.current), FilterPosition::pre);
    EXPECT_NEAR(out.data[0].back(), kLevel, 1e-6f);
}

} // namespace product_dsp_chain_order_test
