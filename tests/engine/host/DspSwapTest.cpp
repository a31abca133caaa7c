#include "tests/engine/host/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace dsp_swap_test {

namespace
{

/** Records the order of the host's change signals (thread that completes a swap). */
struct SignalLog : WMKSignals::Trackable
{
    explicit SignalLog(QVLPublicDSP& host)
    {
        host.latencyChanged.connect(this, &SignalLog::onLatency);
        host.dspChanged.connect(this, &SignalLog::onDsp);
    }
    void onLatency() { events += "L"; }
    void onDsp() { events += "D"; }
    std::string events;
};

struct SwapCase
{
    bool builtWithHq; // which engine runs first; the other one is built on the work thread
};

class SwapInPlayback : public testing::TestWithParam<SwapCase>
{
};

TEST_P(SwapInPlayback, FadesToSilenceSwapsAndFadesInWithoutAClick)
{
    bool const fromHq = GetParam().builtWithHq;
    double const rate = 48000.0;
    auto options = std::make_shared<TestEngineOptions>();
    options->hostRateLatency = 16;
    options->hqLatency = 8;
    QVLPublicDSP host(testConfig(rate), fromHq, testEngineFactory(options));
    SignalLog log(host);
    uint32_t const latencyBefore = host.getLatencySamples();
    int const builtBefore = options->built;

    size_t const changeAt = 64 * 20;
    size_t swapAt = 0;
    std::vector<float> fadeAtBlockStart;
    auto input = sineSignal(2, 64 * 200, rate);
    auto out = runHost(host, input, 2, 64, [&](size_t offset) {
        if (offset == changeAt)
            host.setParameter(43, fromHq ? 0.0f : 1.0f, false);
        // The build finishes on the worker at its own pace; waiting for it
        // here keeps the timeline the same on a slow or busy machine.
        if (offset == changeAt + 64)
            host.waitForWorkThread();
        if (swapAt == 0 && !log.events.empty())
            swapAt = offset - 64;
        fadeAtBlockStart.push_back(host.ramps().swapFadeGain);
        if (offset > changeAt && swapAt == 0 && host.isUpcomingReady())
            std::this_thread::yield();
    });
    host.waitForWorkThread();

    ASSERT_NE(swapAt, 0u);
    EXPECT_EQ(log.events, "LD");
    EXPECT_EQ(host.isHqActive(), !fromHq);
    EXPECT_FALSE(host.isSwapInProgress());
    EXPECT_EQ(fadeAtBlockStart[swapAt / 64], 0.0f) << "swapped at silence";
    EXPECT_NE(host.getLatencySamples(), latencyBefore);
    EXPECT_EQ(options->built - builtBefore, 1);

    size_t const fade = static_cast<size_t>(std::ceil(rate / 20.0));
    // Silent from the end of the fade-out up to the swap.
    for (size_t i = changeAt + fade; i < swapAt; ++i)
        ASSERT_EQ(out.data[0][i], 0.0f) << i;
    // Faded in over 50 ms from the swap.
    EXPECT_EQ(fadeAtBlockStart[(swapAt + fade) / 64 + 1], 1.0f);
    EXPECT_LT(fadeAtBlockStart[(swapAt + fade) / 64 - 1], 1.0f);
    float const steadyStep = std::max(largestStep(out, 640, changeAt), largestStep(out, out.length() - 2000, out.length()));
    EXPECT_LT(largestStep(out, changeAt, swapAt + fade + 640), steadyStep * 1.01f) << "no click";

    std::lock_guard<std::mutex> lock(options->mutex);
    ASSERT_FALSE(options->destroyedOn.empty());
    EXPECT_NE(options->destroyedOn.back(), std::this_thread::get_id()) << "retired on the work thread";
}

INSTANTIATE_TEST_SUITE_P(Paths, SwapInPlayback, testing::Values(SwapCase{false}, SwapCase{true}));

/** Runs a few blocks with HQ off and resets, as a host does when it stops. */
void runAndReset(QVLPublicDSP& host)
{
    auto input = sineSignal(2, 640, 48000.0);
    runHost(host, input, 2, 64);
    host.reset();
}

// Before the first block and after a reset, a change from the preparing
// thread, or one that comes with the block offline, swaps at once; the old
// engine goes there or, from a block, on the work thread.
TEST(DspSwap, ChangeWhileNotPlayingSwapsAtOnce)
{
    for (bool afterReset : {false, true})
        for (bool fromPreparingThread : {false, true})
        {
            auto options = std::make_shared<TestEngineOptions>();
            options->hqLatency = 4;
            QVLPublicDSP host(testConfig(), false, testEngineFactory(options));
            EXPECT_EQ(options->alive.load(), 1) << "only the engine of the current state is kept";
            SignalLog log(host);
            if (afterReset)
                runAndReset(host);
            if (fromPreparingThread)
                host.prepareHqMode(true);
            host.activeEngine().setNonRealtime(!fromPreparingThread);
            host.setParameter(43, 1.0f, false);
            EXPECT_TRUE(host.isHqActive()) << afterReset << fromPreparingThread;
            EXPECT_EQ(host.ramps().swapFadeGain, 1.0f);
            EXPECT_FALSE(host.ramps().swapFade);
            EXPECT_EQ(log.events, "LD");
            host.waitForWorkThread();
            EXPECT_FALSE(host.isSwapInProgress());
            EXPECT_EQ(options->alive.load(), 1);
            std::lock_guard<std::mutex> lock(options->mutex);
            if (!fromPreparingThread)
            {
                EXPECT_NE(options->destroyedOn.back(), std::this_thread::get_id());
            }
        }
}

// With HQ off the host needs the HQ engine's latency only to size its dry
// delay. An engine that knows it spares the host building the HQ engine to
// learn it, and after a switch to HQ the dry path is as long as that
// engine's latency either way.
TEST(DspSwap, AnEngineThatKnowsTheHqLatencySparesBuildingItForTheDryDelay)
{
    for (bool knows : {false, true})
    {
        SCOPED_TRACE(knows ? "known" : "built for it");
        double const rate = 48000.0;
        auto options = std::make_shared<TestEngineOptions>();
        options->hostRateLatency = 0;
        options->hqLatency = 40;
        options->knowsHqLatency = knows;
        QVLPublicDSP host(testConfig(rate), false, testEngineFactory(options));
        EXPECT_EQ(options->built.load(), knows ? 1 : 3) << "else the HQ engine, then the kept one again";
        EXPECT_EQ(options->alive.load(), 1);

        host.prepareHqMode(true);
        ASSERT_TRUE(host.isHqActive());
        uint32_t const latency = host.getLatencySamples();
        ASSERT_GT(latency, 0u);
        host.setParameter(0, 0.0f, false); // master off: the dry path alone after its fade
        auto input = sineSignal(2, 64 * 100, rate);
        auto out = runHost(host, input, 2, 64);
        size_t const settled = 2 * static_cast<size_t>(std::ceil(rate / 20.0)) + 128;
        float error = 0.0f;
        for (uint32_t c = 0; c < 2; ++c)
            for (size_t i = settled; i < input.length(); ++i)
                error = std::max(error, std::abs(out.data[c][i] - input.data[c][i - latency]));
        EXPECT_LT(error, 1e-6f);
    }
}

// In real time the change that comes with the first block cannot build on
// the calling thread, the audio thread: the engine is built on the work
// thread and swapped in at silence, as in playback. Once a block has run,
// the preparing thread's request leaves the swap to the blocks.
TEST(DspSwap, ChangeWithTheFirstBlockInRealTimeBuildsOnTheWorker)
{
    for (bool afterReset : {false, true})
    {
        auto options = std::make_shared<TestEngineOptions>();
        QVLPublicDSP host(testConfig(), false, testEngineFactory(options));
        if (afterReset)
            runAndReset(host);
        int const builtBefore = options->built;
        host.setParameter(43, 1.0f, false);
        EXPECT_FALSE(host.isHqActive()) << afterReset;
        EXPECT_TRUE(host.isSwapInProgress());
        host.waitForWorkThread();
        EXPECT_EQ(options->built - builtBefore, 1);
        {
            std::lock_guard<std::mutex> lock(options->mutex);
            EXPECT_NE(options->builtOn.back(), std::this_thread::get_id());
        }
        auto input = sineSignal(2, 64 * 40, 48000.0);
        runHost(host, input, 2, 64);
        host.waitForWorkThread();
        EXPECT_TRUE(host.isHqActive()) << afterReset;
        EXPECT_FALSE(host.isSwapInProgress());

        host.prepareHqMode(false);
        EXPECT_TRUE(host.isHqActive()) << "a block has run";
    }
}

TEST(DspSwap, ChangeDuringASwapIsIgnoredUntilTheNextChange)
{
    auto options = std::make_shared<TestEngineOptions>();
    QVLPublicDSP host(testConfig(), false, testEngineFactory(options));
    auto input = sineSignal(2, 64 * 120, 48000.0);
    runHost(host, input, 2, 64, [&](size_t offset) {
        if (offset == 640)
            host.setParameter(43, 1.0f, false);
        if (offset == 704)
            host.setParameter(43, 0.0f, false);
        if (offset == 768)
            host.waitForWorkThread();
    });
    host.waitForWorkThread();
    EXPECT_TRUE(host.isHqActive());
    EXPECT_FALSE(host.isSwapInProgress());

    host.setParameter(43, 1.0f, false);
    host.setParameter(43, 0.0f, false);
    runHost(host, input, 2, 64);
    host.waitForWorkThread();
    runHost(host, input, 2, 64);
    EXPECT_FALSE(host.isHqActive()) << "the next change is acted on";
}

TEST(DspSwap, ResetDuringBuildingCompletesTheSwap)
{
    auto options = std::make_shared<TestEngineOptions>();
    QVLPublicDSP host(testConfig(), true, testEngineFactory(options));
    auto input = sineSignal(2, 64, 48000.0);
    runHost(host, input, 2, 64);
    host.setParameter(43, 0.0f, false);
    EXPECT_TRUE(host.isSwapInProgress());
    host.reset();
    EXPECT_FALSE(host.isHqActive());
    EXPECT_EQ(host.ramps().swapFadeGain, 1.0f);
    host.waitForWorkThread();
    EXPECT_FALSE(host.isSwapInProgress());
    EXPECT_EQ(options->alive.load(), 1);
}

class FailedBuild : public testing::TestWithParam<bool>
{
};

// Built with HQ on, so leaving HQ needs a host-rate engine, whose constructor throws.
TEST_P(FailedBuild, KeepsTheOldEngineAndRetriesOnlyAfterAnotherValue)
{
    bool const inPlayback = GetParam();
    auto options = std::make_shared<TestEngineOptions>();
    options->gain = 0.5f;
    QVLPublicDSP host(testConfig(), true, testEngineFactory(options));
    auto input = sineSignal(2, 64 * 100, 48000.0);
    if (inPlayback)
        runHost(host, input, 2, 64);
    auto* const oldEngine = &host.activeEngine();
    options->throwAtHostRate = true;
    int const builtBefore = options->built;

    // Blocks, then the worker's job, then blocks again: the swap step that
    // acts on a finished (or failed) build runs in the blocks after the job,
    // however slowly the worker ran.
    auto settle = [&] {
        runHost(host, input, 2, 64);
        host.waitForWorkThread();
        return runHost(host, input, 2, 64);
    };

    host.setParameter(43, 0.0f, false);
    auto out = settle();
    EXPECT_EQ(&host.activeEngine(), oldEngine);
    EXPECT_TRUE(host.isHqActive());
    EXPECT_TRUE(host.isHqRequested());
    EXPECT_FALSE(host.isSwapInProgress());
    EXPECT_EQ(host.buildError(), "Analog Tape latencies must match.");
    EXPECT_EQ(host.ramps().swapFadeGain, 1.0f);
    float peak = 0.0f;
    for (size_t i = out.length() - 1000; i < out.length(); ++i)
        peak = std::max(peak, std::abs(out.data[0][i]));
    EXPECT_NEAR(peak, 0.25f, 0.01f) << "audio runs on the old engine";

    host.setParameter(43, 0.0f, false);
    settle();
    host.waitForWorkThread();
    EXPECT_FALSE(host.isSwapInProgress());
    EXPECT_EQ(options->built, builtBefore) << "the failed value does not rebuild";

    options->throwAtHostRate = false;
    host.setParameter(43, 1.0f, false);
    host.setParameter(43, 0.0f, false);
    settle();
    host.waitForWorkThread();
    EXPECT_FALSE(host.isHqActive()) << "the next change builds again";
    EXPECT_EQ(options->built, builtBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Threads, FailedBuild, testing::Values(false, true),
                         [](auto const& info) { return info.param ? "WorkJob" : "CallingThread"; });

} // namespace

} // namespace dsp_swap_test
