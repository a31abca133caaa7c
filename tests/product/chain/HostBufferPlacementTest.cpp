// Where the host's buffers lie in memory must not change a single output
// bit: hosts hand over channels at any float alignment, and a render must
// repeat exactly whatever memory it is given.

#include "tests/product/chain/EngineTestSupport.h"

#include "engine/host/QVLPublicDSP.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace host_buffer_placement_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 1024;
constexpr size_t kLength = 3 * 48000;
/** Floats in a 64-byte line: every placement a host can give. */
constexpr size_t kLine = 16;

/** Clicks, then a 1 kHz burst; the right channel at half the level. */
EngineSignal clicksAndBurst()
{
    EngineSignal s(2, kLength);
    for (uint32_t c = 0; c < 2; ++c)
    {
        float const level = c == 0 ? 1.0f : 0.5f;
        for (double seconds : {0.25, 0.5, 0.75})
            s.data[c][static_cast<size_t>(seconds * kRate)] = 0.5f * level;
        for (size_t n = 48000; n < 72000; ++n)
            s.data[c][n] = 0.25f * level * static_cast<float>(std::sin(2.0 * QVLMath::kPi * 1000.0 * double(n) / kRate));
    }
    return s;
}

/**
    One render with every channel of input and output starting offset floats
    past a 64-byte boundary; in place, the output channels are the input.
*/
EngineSignal render(bool hq, size_t offset, bool inPlace = false)
{
    QVLPublicDSP host(engineConfig(kRate, 2, 2, kBlock), hq, qvl0047EngineFactory());
    // Set before the reset, the eight-track tape mode has its machine from the
    // first block; chosen later, it would arrive whenever the design thread
    // has built it, and the renders would differ in time, not in placement.
    for (auto [index, value] : {std::pair{P::drive, 60.0f}, {P::tubeMode, 4.0f}, {P::tapeMode, 9.0f}})
        host.setParameter(index, value, false);
    host.reset();
    EngineSignal const signal = clicksAndBurst();
    size_t const stride = kLength + kLine;
    std::vector<float> memory(4 * stride + 2 * kLine, 0.0f);
    auto const misalignment = reinterpret_cast<uintptr_t>(memory.data()) / sizeof(float) % kLine;
    float* const base = memory.data() + (kLine - misalignment) % kLine;
    auto channel = [&](size_t i) { return base + i * stride + offset; };
    size_t const firstOutput = inPlace ? 0 : 2;
    for (uint32_t c = 0; c < 2; ++c)
        std::memcpy(channel(c), signal.data[c].data(), kLength * sizeof(float));
    for (size_t start = 0; start < kLength; start += kBlock)
    {
        auto const n = static_cast<uint32_t>(std::min<size_t>(kBlock, kLength - start));
        QVLAudioBuffer<float> in(2);
        QVLAudioBuffer<float> out(2);
        for (uint32_t c = 0; c < 2; ++c)
        {
            in.channels[c] = channel(c) + start;
            out.channels[c] = channel(firstOutput + c) + start;
        }
        host.process(in, out, n, false);
    }
    EngineSignal result(2, kLength);
    for (uint32_t c = 0; c < 2; ++c)
        std::memcpy(result.data[c].data(), channel(firstOutput + c), kLength * sizeof(float));
    return result;
}

void expectSameBits(EngineSignal const& a, EngineSignal const& b)
{
    for (uint32_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < kLength; ++i)
            ASSERT_EQ(std::memcmp(&a.data[c][i], &b.data[c][i], sizeof(float)), 0)
                << "channel " << c << " sample " << i << ": " << a.data[c][i] << " against " << b.data[c][i];
}

class HostBufferPlacement : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(HostBufferPlacement, LeavesEveryOutputBitAlone)
{
    bool const hq = GetParam();
    auto const reference = render(hq, 0);
    for (size_t offset = 1; offset < kLine; ++offset)
    {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        expectSameBits(render(hq, offset), reference);
    }
    SCOPED_TRACE("in place");
    expectSameBits(render(hq, 3, true), reference);
}

INSTANTIATE_TEST_SUITE_P(HostRateAndHq, HostBufferPlacement, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Hq" : "HostRate"; });

} // namespace host_buffer_placement_test
