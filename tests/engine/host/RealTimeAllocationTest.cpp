// The DSP host on the audio thread allocates and frees nothing: in steady
// processing on either road, through on/off fades and gain ramps, and in the
// blocks around an engine swap whose engine was built on the work thread.

#include "tests/support/AllocationCounter.h"
#include "tests/engine/host/TestEngine.h"

#include "vector/QVLArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace real_time_allocation_test {

namespace
{

constexpr uint32_t kMaxBlock = 64;
constexpr double kRate = 48000.0;
constexpr uint32_t kHqMode = 43;

// The counter itself is checked with the building blocks' allocation tests;
// here it must also see an engine built on this thread.

TEST(AllocationCounter, SeesAnEngineBuiltOnThisThread)
{
    auto options = std::make_shared<TestEngineOptions>();
    AllocationCounter::Scope scope;
    auto engine = testEngineFactory(options)(testConfig(), 2);
    long const allocations = scope.allocations();
    EXPECT_GT(allocations, 0);
}

/** Input and output buffers that a block loop reuses, so that the test itself allocates nothing per block. */
struct Buffers
{
    Buffers(uint32_t inputs, uint32_t outputs, uint32_t length) : input(inputs, length), output(outputs, length)
    {
        for (uint32_t c = 0; c < inputs; ++c)
            for (uint32_t i = 0; i < length; ++i)
                input.channels[c][i] = 0.5f * static_cast<float>(std::sin(0.05 * i + c));
    }

    QVLAudioBuffer<float> input;
    QVLAudioBuffer<float> output;
};

QVLAbstractDSP::HostConfig configWith(int32_t inputs, int32_t auxInputs)
{
    auto c = testConfig(kRate, inputs, 2, static_cast<int32_t>(kMaxBlock));
    c.numAuxInputChannels = auxInputs;
    return c;
}

// Steady processing ------------------------------------------------------------

struct SteadyCase
{
    std::string name;
    bool hq;
    int32_t inputs;
    int32_t auxInputs;
    /** Samples per process call; above kMaxBlock a call runs as several blocks. */
    uint32_t callLength;
};

void PrintTo(SteadyCase const& c, std::ostream* os)
{
    *os << c.name;
}

class SteadyProcessing : public testing::TestWithParam<SteadyCase>
{
};

// From the first block on, with the master switch fading off and on (also
// while a fade runs), input and output gains ramping, playback starting and
// stopping, and calls of changing length.
TEST_P(SteadyProcessing, AllocatesAndFreesNothingOnTheCallingThread)
{
    auto const tc = GetParam();
    auto options = std::make_shared<TestEngineOptions>();
    options->hostRateLatency = 7;
    options->hqLatency = 9;
    options->sanitize = true; // 9 is odd: the HQ road runs the latency sanitizer too
    options->gain = 0.5f;
    QVLPublicDSP host(configWith(tc.inputs, tc.auxInputs), tc.hq, testEngineFactory(options));
    ASSERT_EQ(host.isHqActive(), tc.hq);
    if (tc.hq)
    {
        ASSERT_NE(host.activeEngine().latencySanitizer, nullptr);
    }
    Buffers buffers(static_cast<uint32_t>(tc.inputs + tc.auxInputs), 2, tc.callLength);

    int fadingBlocks = 0;
    int inputRampBlocks = 0;
    int outputRampBlocks = 0;
    float peak = 0.0f;
    AllocationCounter::Scope scope;
    for (uint32_t k = 0; k < 400; ++k)
    {
        if (k % 100 == 10)
            host.setParameter(0, 0.0f, false);
        if (k % 100 == 30 || k % 100 == 60) // on during the fade to off, then on again
            host.setParameter(0, k % 100 == 30 ? 1.0f : 0.0f, true);
        if (k % 100 == 80)
            host.setParameter(0, 1.0f, false);
        if (k % 9 == 0)
            host.setParameter(44, static_cast<float>(k % 4) * 3.0f, false);
        if (k % 13 == 0)
            host.setParameter(45, -static_cast<float>(k % 5) * 2.0f, true);
        if (k % 50 == 25)
            host.setPlaying(k % 100 == 25);
        uint32_t const n = tc.callLength - k % 5;
        host.process(buffers.input, buffers.output, n, false);
        fadingBlocks += host.ramps().dryWet ? 1 : 0;
        inputRampBlocks += host.ramps().inputGain ? 1 : 0;
        outputRampBlocks += host.ramps().outputGain ? 1 : 0;
        peak = std::max(peak, std::abs(buffers.output.channels[1][n - 1]));
    }
    long const allocations = scope.allocations();
    long const deallocations = scope.deallocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(deallocations, 0);

    // The paths above really ran.
    EXPECT_EQ(host.isHqActive(), tc.hq);
    EXPECT_GT(fadingBlocks, 20);
    EXPECT_GT(inputRampBlocks, 20);
    EXPECT_GT(outputRampBlocks, 20);
    EXPECT_GT(peak, 0.05f) << "the host produced output";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SteadyProcessing,
    testing::Values(SteadyCase{"HostRateStereo", false, 2, 0, kMaxBlock}, SteadyCase{"HqStereo", true, 2, 0, kMaxBlock},
                    SteadyCase{"HostRateMonoIn", false, 1, 0, kMaxBlock}, SteadyCase{"HqMonoIn", true, 1, 0, kMaxBlock},
                    SteadyCase{"HostRateAux", false, 2, 2, kMaxBlock}, SteadyCase{"HqAux", true, 2, 2, kMaxBlock},
                    SteadyCase{"HostRateLongCalls", false, 2, 0, 3 * kMaxBlock + 11},
                    SteadyCase{"HqLongCalls", true, 2, 0, 3 * kMaxBlock + 11}),
    [](auto const& info) { return info.param.name; });

// Engine swaps -----------------------------------------------------------------

/** Counts the host's change signals without allocating (audio thread). */
struct SwapSignals : WMKSignals::Trackable
{
    explicit SwapSignals(QVLPublicDSP& host)
    {
        host.latencyChanged.connect(this, &SwapSignals::onLatency);
        host.dspChanged.connect(this, &SwapSignals::onDsp);
    }
    void onLatency() { ++latency; }
    void onDsp() { ++dsp; }
    int latency = 0;
    int dsp = 0;
};

struct SwapCase
{
    std::string name;
    bool startHq;
    /** Sets "HQ Mode" to its current value first, which releases the prepared engine. */
    bool confirmFirst;
};

void PrintTo(SwapCase const& c, std::ostream* os)
{
    *os << c.name;
}

class EngineSwap : public testing::TestWithParam<SwapCase>
{
};

// Two swaps in playback (there and back). Every engine that a swap brings in
// is ready before its swap block, either prepared at construction or built
// on the work thread; the audio thread (this one) then allocates and frees
// nothing in the request, the fade-out, the swap block or the fade-in.
TEST_P(EngineSwap, AllocatesAndFreesNothingOnTheAudioThread)
{
    auto const tc = GetParam();
    auto options = std::make_shared<TestEngineOptions>();
    options->hostRateLatency = 5;
    options->hqLatency = 12;
    std::mutex buildMutex;
    std::vector<std::thread::id> builtOn;
    auto const makeTestEngine = testEngineFactory(options);
    QVLPublicDSP host(configWith(2, 0), tc.startHq,
                      [&](QVLAbstractDSP::HostConfig const& c, uint32_t factor) {
                          {
                              std::lock_guard<std::mutex> lock(buildMutex);
                              builtOn.push_back(std::this_thread::get_id());
                          }
                          return makeTestEngine(c, factor);
                      });
    SwapSignals signals(host);
    Buffers buffers(2, 2, kMaxBlock);
    size_t const builtAtConstruction = builtOn.size();
    size_t destroyedAtConstruction = 0;
    {
        std::lock_guard<std::mutex> lock(options->mutex);
        destroyedAtConstruction = options->destroyedOn.size();
    }
    auto const audioThread = std::this_thread::get_id();

    long requestAllocations = 0;
    long blockAllocations = 0;
    long blockDeallocations = 0;
    std::vector<long> swapBlockAllocations;
    std::vector<long> swapBlockDeallocations;

    auto runBlocks = [&](uint32_t count) {
        for (uint32_t k = 0; k < count; ++k)
        {
            bool const hqBefore = host.isHqActive();
            AllocationCounter::Scope scope;
            host.process(buffers.input, buffers.output, kMaxBlock, false);
            long const allocations = scope.allocations();
            long const deallocations = scope.deallocations();
            blockAllocations += allocations;
            blockDeallocations += deallocations;
            if (host.isHqActive() != hqBefore)
            {
                swapBlockAllocations.push_back(allocations);
                swapBlockDeallocations.push_back(deallocations);
            }
        }
    };
    auto request = [&](float value) {
        AllocationCounter::Scope scope;
        host.setParameter(kHqMode, value, false);
        requestAllocations += scope.allocations() + scope.deallocations();
    };
    // The replacement is ready before the first block that could swap it in.
    auto waitForBuild = [&] {
        while (host.isSwapInProgress() && !host.isUpcomingReady() && !host.hasBuildFailed())
            std::this_thread::yield();
    };

    runBlocks(10);
    if (tc.confirmFirst)
    {
        request(tc.startHq ? 1.0f : 0.0f);
        host.waitForWorkThread();
        runBlocks(5);
    }
    for (float const value : {tc.startHq ? 0.0f : 1.0f, tc.startHq ? 1.0f : 0.0f})
    {
        request(value);
        waitForBuild();
        runBlocks(80); // 50 ms out, the swap, 50 ms in
        host.waitForWorkThread();
        EXPECT_FALSE(host.isSwapInProgress()) << value;
        EXPECT_EQ(host.isHqActive(), value == 1.0f);
        EXPECT_EQ(host.ramps().swapFadeGain, 1.0f) << "faded back in";
    }

    EXPECT_EQ(requestAllocations, 0);
    EXPECT_EQ(blockAllocations, 0);
    EXPECT_EQ(blockDeallocations, 0);
    ASSERT_EQ(swapBlockAllocations.size(), 2u) << "both swaps happened in a block";
    for (size_t s = 0; s < 2; ++s)
    {
        EXPECT_EQ(swapBlockAllocations[s], 0) << s;
        EXPECT_EQ(swapBlockDeallocations[s], 0) << s;
    }
    EXPECT_EQ(signals.latency, 2);
    EXPECT_EQ(signals.dsp, 2);

    // The engines of these swaps were built and retired on the work thread.
    ASSERT_GT(builtOn.size(), builtAtConstruction) << "at least one engine came from the work thread";
    for (size_t i = builtAtConstruction; i < builtOn.size(); ++i)
        EXPECT_NE(builtOn[i], audioThread) << i;
    std::lock_guard<std::mutex> lock(options->mutex);
    ASSERT_GT(options->destroyedOn.size(), destroyedAtConstruction);
    for (size_t i = destroyedAtConstruction; i < options->destroyedOn.size(); ++i)
        EXPECT_NE(options->destroyedOn[i], audioThread) << i;
}

INSTANTIATE_TEST_SUITE_P(Directions, EngineSwap,
                         testing::Values(SwapCase{"FromHostRate", false, false}, SwapCase{"FromHq", true, false},
                                         SwapCase{"FromHostRateAfterConfirming", false, true},
                                         SwapCase{"FromHqAfterConfirming", true, true}),
                         [](auto const& info) { return info.param.name; });

// A build that fails on the work thread: the audio thread recovers (the old
// engine stays and fades back in) without allocating or freeing.
TEST(EngineSwap, RecoveryFromAFailedBuildAllocatesNothingOnTheAudioThread)
{
    auto options = std::make_shared<TestEngineOptions>();
    options->hostRateLatency = 5;
    QVLPublicDSP host(configWith(2, 0), false, testEngineFactory(options));
    Buffers buffers(2, 2, kMaxBlock);
    auto runBlocks = [&](uint32_t count) {
        for (uint32_t k = 0; k < count; ++k)
            host.process(buffers.input, buffers.output, kMaxBlock, false);
    };
    runBlocks(10);
    host.setParameter(kHqMode, 0.0f, false); // releases the prepared HQ engine, so the next one is built
    host.waitForWorkThread();
    runBlocks(5);
    options->throwWithFactor = true;

    long allocations = 0;
    long deallocations = 0;
    {
        AllocationCounter::Scope scope;
        host.setParameter(kHqMode, 1.0f, false);
        allocations += scope.allocations();
        deallocations += scope.deallocations();
    }
    host.waitForWorkThread();
    ASSERT_TRUE(host.hasBuildFailed()) << "the build failed on the work thread";
    {
        AllocationCounter::Scope scope;
        runBlocks(80);
        allocations += scope.allocations();
        deallocations += scope.deallocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(deallocations, 0);
    EXPECT_FALSE(host.hasBuildFailed()) << "recovered";
    EXPECT_FALSE(host.isSwapInProgress());
    EXPECT_FALSE(host.isHqActive());
    EXPECT_EQ(host.ramps().swapFadeGain, 1.0f) << "faded back in";
}


// Non-finite input is silenced in place, and a broken engine is silenced and
// reset with the converters, all without allocating.
TEST(NonFiniteSignals, AllocateNothingOnTheAudioThread)
{
    for (bool hq : {false, true})
    {
        auto options = std::make_shared<TestEngineOptions>();
        options->hostRateLatency = 7;
        options->hqLatency = 9;
        QVLPublicDSP host(configWith(2, 0), hq, testEngineFactory(options));
        Buffers buffers(2, 2, kMaxBlock);
        bool silenced = false;
        AllocationCounter::Scope scope;
        for (uint32_t k = 0; k < 40; ++k)
        {
            float const kept = buffers.input.channels[0][5];
            if (k % 10 == 3)
                buffers.input.channels[0][5] = std::numeric_limits<float>::quiet_NaN();
            options->breakState = k % 10 == 7;
            host.process(buffers.input, buffers.output, kMaxBlock, false);
            buffers.input.channels[0][5] = kept;
            silenced = silenced || (k % 10 == 7 && buffers.output.channels[1][kMaxBlock - 1] == 0.0f);
        }
        long const allocations = scope.allocations();
        long const deallocations = scope.deallocations();
        EXPECT_EQ(allocations, 0) << hq;
        EXPECT_EQ(deallocations, 0) << hq;
        EXPECT_TRUE(silenced) << "the broken engine's blocks were silenced";
    }
}

} // namespace

} // namespace real_time_allocation_test
