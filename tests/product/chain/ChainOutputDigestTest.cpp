#include "product/chain/QVL0047EngineFactory.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "engine/host/QVLPublicDSP.h"
#include "tests/support/BitDigest.h"
#include "vector/QVLSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace chain_output_digest_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr uint32_t kChannels = 2;

/** Parameter values on top of the defaults, as plain values. */
using Settings = std::vector<std::pair<uint32_t, float>>;

/** Every stage doing audible work. */
Settings const kBusy{{P::drive, 30.0f},         {P::optoAmount, 80.0f},         {P::tubeNoise, 20.0f},
                     {P::tapeNoise, 20.0f},     {P::filterTilt, 2.0f},          {P::filterResonanceHigh, 3.0f},
                     {P::emphasisTilt, 3.0f},   {P::emphasisResonanceLow, 3.0f}, {P::tubeBias, 40.0f},
                     {P::tapeBias, 30.0f}};

/** kBusy with only the stage behind `onIndex` switched on. */
Settings alone(uint32_t onIndex)
{
    Settings s = kBusy;
    for (uint32_t index : {P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn})
        s.emplace_back(index, index == onIndex ? 1.0f : 0.0f);
    return s;
}

Settings with(Settings s, std::initializer_list<std::pair<uint32_t, float>> more)
{
    s.insert(s.end(), more);
    return s;
}

struct Case
{
    std::string name;
    Settings settings;
    bool hq;
    uint32_t block;
    double rate;
};

/** A sine per channel with a little seeded noise, peaking near -12 dBFS. */
float inputSample(uint32_t channel, uint32_t i, uint32_t& noise)
{
    noise = noise * 1664525u + 1013904223u;
    float const white = static_cast<float>(noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
    float const w = channel == 0 ? 0.0577f : 0.0291f;
    return 0.2f * std::sin(w * static_cast<float>(i)) + 0.05f * white;
}

/** The digest of 0.25 s of the DSP host's output for one case, from a fresh host. */
uint64_t outputDigest(Case const& c)
{
    QVLAbstractDSP::HostConfig config;
    config.maxBlockSize = static_cast<int32_t>(c.block);
    config.sampleRate = c.rate;
    config.numInputChannels = kChannels;
    config.numOutputChannels = kChannels;
    config.inputChannelTypes.assign(kChannels, 0);
    QVLPublicDSP host(config, c.hq, qvl0047EngineFactory());
    host.setParameter(P::hqMode, c.hq ? 1.0f : 0.0f, false);
    for (auto const& [index, value] : c.settings)
        host.setParameter(index, value, false);
    host.reset();

    auto const length = static_cast<uint32_t>(0.25 * c.rate);
    QVLAudioBuffer<float> input(kChannels, c.block);
    QVLAudioBuffer<float> output(kChannels, c.block);
    std::vector<uint32_t> noise{1u, 2u};
    std::vector<std::vector<float>> out(kChannels);
    for (uint32_t offset = 0; offset < length; offset += c.block)
    {
        uint32_t const n = std::min(c.block, length - offset);
        for (uint32_t ch = 0; ch < kChannels; ++ch)
            for (uint32_t i = 0; i < n; ++i)
                input.channels[ch][i] = inputSample(ch, offset + i, noise[ch]);
        host.process(input, output, n, false);
        for (uint32_t ch = 0; ch < kChannels; ++ch)
            out[ch].insert(out[ch].end(), output.channels[ch], output.channels[ch] + n);
    }
    uint64_t hash = bitdigest::kStart;
    for (auto const& channel : out)
        for (float v : channel)
            hash = bitdigest::fnv1a(hash, v);
    return hash;
}

std::vector<Case> cases()
{
    std::vector<Case> all{
        {"default", {}, false, 512, 48000.0},
        {"every_stage", kBusy, false, 512, 48000.0},
        {"tube_alone", alone(P::tubeOn), false, 512, 48000.0},
        {"tape_alone", alone(P::tapeOn), false, 512, 48000.0},
        {"opto_alone", alone(P::optoOn), false, 512, 48000.0},
        {"filter_alone", alone(P::filterOn), false, 512, 48000.0},
        {"emphasis_alone", alone(P::emphasisOn), false, 512, 48000.0},
        {"default_hq", {}, true, 512, 48000.0},
        {"every_stage_hq", kBusy, true, 512, 48000.0},
        {"every_stage_hq_96k", kBusy, true, 512, 96000.0},
        {"default_block64", {}, false, 64, 48000.0},
        {"every_stage_block64", kBusy, false, 64, 48000.0},
        {"every_stage_tape_first", with(kBusy, {{P::tubeTapeOrder, 1.0f}}), false, 512, 48000.0},
    };
    // Mode 0 of each is every_stage itself.
    for (int mode = 1; mode <= 9; ++mode)
        all.push_back({"tape_mode_" + std::to_string(mode), with(kBusy, {{P::tapeMode, static_cast<float>(mode)}}), false, 512, 48000.0});
    for (int mode = 1; mode <= 8; ++mode)
        all.push_back({"tube_mode_" + std::to_string(mode), with(kBusy, {{P::tubeMode, static_cast<float>(mode)}}), false, 512, 48000.0});
    return all;
}

/** FNV-1a over each case's output float bits, channel after channel, in the order of cases(). */
constexpr uint64_t kReferences[] = {
    0x52ee9ae947e970c2ull, // default
    0x0ea43d8350a4f94dull, // every_stage
    0x5534cf5c9f56e4afull, // tube_alone
    0xfa83e2767303de0bull, // tape_alone
    0xf0135737f571c5adull, // opto_alone
    0x02b7807ea52b05bdull, // filter_alone
    0x3b84b83a19291f2bull, // emphasis_alone
    0x5a0dcca5b3303101ull, // default_hq
    0xfd15dea1bc9bd2a9ull, // every_stage_hq
    0x9780e80a10261dafull, // every_stage_hq_96k
    0x8909dc906100f831ull, // default_block64
    0x3ff53f8d73da4bc6ull, // every_stage_block64
    0x96d493d908e4dc96ull, // every_stage_tape_first
    0xb0bd0e926e7f1614ull, // tape_mode_1
    0xa9b69fdd695dbb92ull, // tape_mode_2
    0x01a7e4b65e8784a5ull, // tape_mode_3
    0xa0c9c02d67602efbull, // tape_mode_4
    0x3b7cf2fb44cd0580ull, // tape_mode_5
    0xeafb42d039081bbaull, // tape_mode_6
    0x30ec6ec29f9e31abull, // tape_mode_7
    0x4a9b8077ecc0822eull, // tape_mode_8
    0xc50b0116ae2f016cull, // tape_mode_9
    0x06e6362d6c76f159ull, // tube_mode_1
    0x5a0c87ff56ad4c97ull, // tube_mode_2
    0x35b5917114bb9301ull, // tube_mode_3
    0x9aab1011f7631007ull, // tube_mode_4
    0x229b251709713f0bull, // tube_mode_5
    0x5eba04b1c226235aull, // tube_mode_6
    0x95a2ed589b48d040ull, // tube_mode_7
    0xd04e5f40504c4115ull, // tube_mode_8
};

/** Runs with the SSE4.1 kernel set installed: the wider sets with fused multiply-add differ in the last bits. */
class ChainOutputDigest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(vQVL_vSSETestInit(5, false)); }
    void TearDown() override { ASSERT_TRUE(vQVL_wrapperReset()); }
};

} // namespace

// The chain's output is pinned bit for bit across a table of settings, so a
// change meant to make it faster cannot change what it puts out. A mismatch
// prints the whole table as it now stands.
TEST_F(ChainOutputDigest, EverySettingKeepsItsBits)
{
    auto const all = cases();
    EXPECT_EQ(std::size(kReferences), all.size()) << "the table and its references differ in length";
    std::string table;
    bool same = true;
    for (size_t i = 0; i < all.size(); ++i)
    {
        uint64_t const digest = outputDigest(all[i]);
        char line[96];
        std::snprintf(line, sizeof line, "    0x%016llxull, // %s\n", static_cast<unsigned long long>(digest),
                      all[i].name.c_str());
        table += line;
        if (i >= std::size(kReferences) || digest != kReferences[i])
        {
            same = false;
            ADD_FAILURE() << "case " << i << " (" << all[i].name << ") changed its output";
        }
    }
    EXPECT_TRUE(same) << "digests now:\n" << table;
}

} // namespace chain_output_digest_test
