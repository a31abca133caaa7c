// The ring as a FIFO: one block written and read back per call, against
// memcpy moving the same bytes in and out of a plain buffer.

#include "bench/BenchSupport.h"

// varn_bench links the vector library only; the ring is header-only.
#include "dsp/buffers/QVLCircularBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace ring_bench {

namespace
{

constexpr uint32_t kChannels = 2;
constexpr uint32_t kCapacity = 1000; // not a multiple of the blocks, so writes cross the end in every phase

struct Blocks
{
    explicit Blocks(uint32_t n)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            input.emplace_back(n, 0.25f + static_cast<float>(c));
            output.emplace_back(n, 0.0f);
            plain.emplace_back(kCapacity, 0.0f);
            inputTable[c] = input[c].data();
        }
    }
    std::vector<std::vector<float>> input, output, plain;
    float const* inputTable[kChannels] = {};
};

void BM_ringWriteRead(benchmark::State& state)
{
    auto const n = static_cast<uint32_t>(state.range(0));
    Blocks blocks(n);
    QVLCircularBuffer<float> ring(kChannels, kCapacity, false);

    auto ringCall = [&] {
        ring.write(blocks.inputTable, 0, n);
        for (uint32_t c = 0; c < kChannels; ++c)
            std::memcpy(blocks.output[c].data(), ring.channels[c].data() + ring.readIndex, n * sizeof(float));
        ring.consume(n);
        benchsupport::keep(blocks.output[0][0]);
    };
    auto copyCall = [&] {
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            std::memcpy(blocks.plain[c].data(), blocks.input[c].data(), n * sizeof(float));
            std::memcpy(blocks.output[c].data(), blocks.plain[c].data(), n * sizeof(float));
        }
        benchsupport::keep(blocks.output[0][0]);
    };

    for (auto _ : state)
        ringCall();
    constexpr int calls = 20000;
    double const ringNs = benchsupport::nanosecondsPerCall(ringCall, calls);
    double const copyNs = benchsupport::nanosecondsPerCall(copyCall, calls);
    state.counters["ring_ns"] = ringNs;
    state.counters["vs_memcpy"] = ringNs / copyNs;
    state.SetBytesProcessed(state.iterations() * 2 * kChannels * n * static_cast<int64_t>(sizeof(float)));
}

} // namespace

BENCHMARK(BM_ringWriteRead)->Arg(64)->Arg(256);

} // namespace ring_bench
