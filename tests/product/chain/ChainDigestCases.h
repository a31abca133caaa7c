#pragma once

// The chain's output digest over a table of settings (test code): a fresh
// DSP host per case, 0.25 s of a seeded signal, FNV-1a over the output bits.
// The pinned test and the per-kernel-set digest tool share it.

#include "product/chain/QVL0047EngineFactory.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "engine/host/QVLPublicDSP.h"
#include "tests/support/BitDigest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace chain_digest_cases {

namespace P = QVL0047ParameterIndex;


inline constexpr uint32_t kChannels = 2;

/** Parameter values on top of the defaults, as plain values. */
using Settings = std::vector<std::pair<uint32_t, float>>;

/** Every stage doing audible work. */
inline Settings const kBusy{{P::drive, 30.0f},         {P::optoAmount, 80.0f},         {P::tubeNoise, 20.0f},
                     {P::tapeNoise, 20.0f},     {P::filterTilt, 2.0f},          {P::filterResonanceHigh, 3.0f},
                     {P::emphasisTilt, 3.0f},   {P::emphasisResonanceLow, 3.0f}, {P::tubeBias, 40.0f},
                     {P::tapeBias, 30.0f}};

/** kBusy with only the stage behind `onIndex` switched on. */
inline Settings alone(uint32_t onIndex)
{
    Settings s = kBusy;
    for (uint32_t index : {P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn})
        s.emplace_back(index, index == onIndex ? 1.0f : 0.0f);
    return s;
}

inline Settings with(Settings s, std::initializer_list<std::pair<uint32_t, float>> more)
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
inline float inputSample(uint32_t channel, uint32_t i, uint32_t& noise)
{
    noise = noise * 1664525u + 1013904223u;
    float const white = static_cast<float>(noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
    float const w = channel == 0 ? 0.0577f : 0.0291f;
    return 0.2f * std::sin(w * static_cast<float>(i)) + 0.05f * white;
}

/** The digest of 0.25 s of the DSP host's output for one case, from a fresh host. */
inline uint64_t outputDigest(Case const& c)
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

inline std::vector<Case> cases()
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

} // namespace chain_digest_cases
