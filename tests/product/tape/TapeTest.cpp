// The tape machine container, measured on its output: amount 0 nulls in
// every mode, the 50 ms fade out and in around a mode change, immediate
// take-over before processing starts, the last request winning, mode 10 as a
// pure delay, repeatable runs after a reset, refused modes and missing keys,
// the bias boost at full settings and allocation-free processing.

#include "tests/support/AllocationCounter.h"
#include "tests/support/DesignRunner.h"
#include "dsp/core/QVLResetter.h"
#include "product/tape/Tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace QVL0047AnalogTape
{
/** What no public call reaches: a record taken away for process()'s missing-key failure, and the machines inside. */
struct TapeTestAccess
{
    static void erase(Tape& tape, int key) { tape.mParameters.erase(key); }
    static TapeMachines& machines(Tape& tape) { return tape.mMachines; }
    static Tape::AnalogTapeWowOnly const& wowOnly(Tape const& tape) { return tape.mWowOnly; }
};
} // namespace QVL0047AnalogTape

namespace tape_test {

namespace
{

using QVL0047AnalogTape::Tape;
using QVL0047AnalogTape::TapeTestAccess;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 480; // 10 ms: a 50 ms fade is five whole blocks
constexpr uint32_t kSeed = 4711;
constexpr float kNoNoise = -std::numeric_limits<float>::infinity();

constexpr int amountKey = Tape::amountKey;
constexpr int noiseKey = Tape::noiseLevelKey;
constexpr int modeKey = Tape::modeKey;
constexpr int biasKey = Tape::biasKey;
constexpr int mixKey = Tape::mixKey;
constexpr int mainsKey = Tape::mainsKey;

/** The owner's side of a tape: its configuration, drive compensation, gain track and work buffer. */
class TapeRig
{
public:
    explicit TapeRig(bool oversample, uint32_t channels = 2)
        : resetter(std::make_shared<QVLResetter>()),
          driveCompensation(std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{kBlock, kRate, nullptr})),
          tape(QVLAudioConfigM{kBlock, kRate, resetter, channels}, kSeed, oversample, driveCompensation),
          gainTrack(kBlock, channels),
          buffer(channels, kBlock)
    {
        driveCompensation->jumpTo(1.0);
        set(noiseKey, kNoNoise);
        set(mainsKey, 60.0f);
    }

    void set(int key, float value) { tape.setParameter(key, value); }

    /**
        Runs one block of `input` (one value list per channel, or one for all) and returns the output;
        channel 0 of the harmonic companion's output goes on `harmonics`.
    */
    std::vector<std::vector<double>> block(std::vector<std::vector<double>> const& input, uint32_t n = kBlock)
    {
        fill(input, n);
        driveCompensation->process(n);
        tape.process(buffer, &gainTrack, n);
        harmonics.insert(harmonics.end(), tape.harmonics().channels[0], tape.harmonics().channels[0] + n);
        std::vector<std::vector<double>> out;
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            out.emplace_back(buffer.channels[c], buffer.channels[c] + n);
        return out;
    }

    /** Channel 0 of `seconds` of a signal function of the sample index, from sample `start` on. */
    template <typename Signal>
    std::vector<double> run(Signal signal, uint32_t blocks, uint64_t& start)
    {
        std::vector<double> out;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            std::vector<double> x(kBlock);
            for (uint32_t i = 0; i < kBlock; ++i)
                x[i] = signal(start + i);
            start += kBlock;
            auto const y = block({x});
            out.insert(out.end(), y[0].begin(), y[0].end());
        }
        return out;
    }

    /** Like run(), but keeps nothing, so that it allocates nothing of its own. */
    template <typename Signal>
    void stream(Signal signal, uint32_t blocks, uint64_t& start)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            for (uint32_t c = 0; c < buffer.numChannels; ++c)
                for (uint32_t i = 0; i < kBlock; ++i)
                    buffer.channels[c][i] = signal(start + i);
            start += kBlock;
            driveCompensation->process(kBlock);
            tape.process(buffer, &gainTrack, kBlock);
        }
    }

    /** What the product DSP does on a reset: the registry, the harmonic companion, the dynamics' filters, the re-seeds. */
    void ownerReset()
    {
        for (auto* module : resetter->modules)
            module->reset();
        tape.resetSharedState();
        tape.markForReset();
    }

    uint32_t latency() const { return tape.latency(); }

    std::shared_ptr<QVLResetter> resetter;
    std::shared_ptr<QVLEasingFloat<double>> driveCompensation;
    Tape tape;
    QVL0047GainTrack gainTrack;
    QVLAudioBuffer<double> buffer;
    std::vector<float> harmonics;

private:
    void fill(std::vector<std::vector<double>> const& input, uint32_t n)
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
        {
            auto const& source = input[std::min<size_t>(c, input.size() - 1)];
            std::copy_n(source.begin(), n, buffer.channels[c]);
        }
    }
};

double testSignal(uint64_t i)
{
    double const t = static_cast<double>(i) / kRate;
    return 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t) + 0.2 * std::sin(2.0 * std::numbers::pi * 3100.0 * t);
}

/** The residual of out against the input delayed by `delay`, in dB relative to the input, over [from, out.size()). */
double nullDepth(std::vector<double> const& out, uint32_t delay, size_t from)
{
    double residual = 0.0, reference = 0.0;
    for (size_t i = from; i < out.size(); ++i)
    {
        double const x = testSignal(i - delay);
        residual += (out[i] - x) * (out[i] - x);
        reference += x * x;
    }
    return 10.0 * std::log10(residual / reference + 1e-300);
}

// ---- latency and mode 10 -----------------------------------------------------------

TEST(Tape, KernelsShareOneLatencyOnlyWhenOversampling)
{
    TapeRig plain(false);
    plain.tape.prepareMode(8);
    EXPECT_EQ(TapeTestAccess::machines(plain.tape).tapeI->latency(), 0u);
    EXPECT_EQ(TapeTestAccess::machines(plain.tape).tapeII->latency(), 0u);
    EXPECT_FALSE(TapeTestAccess::wowOnly(plain.tape).delay);

    TapeRig hq(true);
    hq.tape.prepareMode(8);
    EXPECT_GT(hq.latency(), 0u);
    EXPECT_EQ(TapeTestAccess::machines(hq.tape).tapeII->latency(), hq.latency());
    EXPECT_EQ(TapeTestAccess::machines(hq.tape).tapeI->oversampler->factor, 16u);
    ASSERT_TRUE(TapeTestAccess::wowOnly(hq.tape).delay);
}

TEST(Tape, ModeTenIsAPureDelayOfTheKernelLatency)
{
    for (bool oversample : {false, true})
    {
        SCOPED_TRACE(oversample ? "HQ" : "base rate");
        TapeRig rig(oversample);
        // Full amount and audible noise: none of it may reach mode 10.
        rig.set(modeKey, 10.0f);
        rig.set(amountKey, 2.0f);
        rig.set(noiseKey, 0.0f);
        uint32_t const latency = rig.latency();
        constexpr uint32_t impulseAt = 100;
        uint64_t start = 0;
        auto const out = rig.run([](uint64_t i) { return i == impulseAt ? 1.0 : (i > 2000 ? testSignal(i) : 0.0); }, 8,
                                 start);
        for (size_t i = 0; i < out.size(); ++i)
        {
            double const expected = i < latency ? 0.0
                                  : (i - latency == impulseAt ? 1.0 : (i - latency > 2000 ? testSignal(i - latency) : 0.0));
            ASSERT_EQ(out[i], expected) << "sample " << i;
        }
        auto const& harmonics = rig.tape.harmonics();
        for (uint32_t c = 0; c < 2; ++c)
            EXPECT_EQ(*std::max_element(harmonics.channels[c], harmonics.channels[c] + kBlock), 0.0f);
    }
}

// ---- amount 0 ------------------------------------------------------------------------------

struct NullCase
{
    int mode;
    bool oversample;
};

class TapeAtAmountZero : public testing::TestWithParam<NullCase>
{
};

TEST_P(TapeAtAmountZero, OutputNullsAgainstTheDelayedInput)
{
    auto const c = GetParam();
    TapeRig rig(c.oversample);
    rig.set(modeKey, static_cast<float>(c.mode));
    rig.set(amountKey, 0.0f);
    rig.set(noiseKey, -20.0f); // noise follows the amount: none at 0
    rig.set(biasKey, 1.0f);
    uint64_t start = 0;
    auto const out = rig.run(testSignal, 60, start);
    EXPECT_LT(nullDepth(out, rig.latency(), 30 * kBlock), -120.0);
}

std::vector<NullCase> allModes()
{
    std::vector<NullCase> cases;
    for (bool oversample : {false, true})
        for (int mode = 0; mode <= 10; ++mode)
            cases.push_back({mode, oversample});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, TapeAtAmountZero, testing::ValuesIn(allModes()),
                         [](auto const& info) {
                             return "Mode" + std::to_string(info.param.mode) + (info.param.oversample ? "HQ" : "");
                         });

// ---- mode switching --------------------------------------------------------------------------

/**
    The switcher's gain as the tape should drive it: 50 ms ramps of the
    smoothed value e, down to 0 on a request and back up to 1 after the
    take-over; the signal meets sin(e·π/2) before and after the mode function.
*/
class ExpectedFade
{
public:
    ExpectedFade() : e(QVLAudioConfig{kBlock, kRate, nullptr})
    {
        e.setClamps(0.0, 1.0);
        e.jumpTo(1.0);
        e.setRange(1.0);
        e.setMaxStep(1000.0 / 50.0 / kRate);
    }

    void request() { e.setTarget(0.0, 0.25); }

    /** The next block of sin(e·π/2). */
    std::vector<double> next()
    {
        if (e.ramping && e.rampPosition >= e.rampLength && e.output == 0.0)
            e.setTarget(1.0, 0.25);
        e.process(kBlock);
        std::vector<double> g(kBlock);
        for (uint32_t i = 0; i < kBlock; ++i)
            g[i] = std::sin(e.block[i] * std::numbers::pi / 2.0);
        return g;
    }

    QVLEasingFloat<double> e;
};

TEST(TapeModeChange, FadesOutFiftyMillisecondsSwitchesAtSilenceAndFadesIn)
{
    for (bool oversample : {false, true})
    {
        SCOPED_TRACE(oversample ? "HQ" : "base rate");
        TapeRig rig(oversample);
        rig.set(amountKey, 0.0f);
        rig.set(modeKey, 10.0f);
        uint32_t const latency = rig.latency();
        constexpr double level = 0.5;
        std::vector<double> const steady(kBlock, level);
        for (int b = 0; b < 10; ++b)
            rig.block({steady});

        // Every gain sample of the last `latency` samples, since the second factor meets them that much later.
        std::vector<double> pastGains(latency + kBlock, 1.0);
        ExpectedFade fade;
        rig.set(modeKey, 3.0f);
        fade.request();
        int silentBlock = -1;
        for (int b = 0; b < 12; ++b)
        {
            auto const g = fade.next();
            pastGains.erase(pastGains.begin(), pastGains.begin() + kBlock);
            pastGains.insert(pastGains.end(), g.begin(), g.end());
            auto const out = rig.block({steady})[0];
            // The equaliser works in single precision, and in HQ the new machine starts from a cleared delay.
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                double const expected = level * pastGains[i] * pastGains[latency + i];
                ASSERT_NEAR(out[i], expected, 1e-7) << "block " << b << ", sample " << i;
            }
            if (silentBlock < 0 && g.back() == 0.0)
                silentBlock = b;
            EXPECT_EQ(rig.tape.soundingMode(), silentBlock >= 0 ? 3u : 10u) << b;
        }
        EXPECT_EQ(silentBlock, 4) << "silence after 50 ms";
        EXPECT_FALSE(rig.tape.isSwitchingMode()) << "back to full gain after another 50 ms";
    }
}

TEST(TapeModeChange, FirstRequestAndFirstRequestAfterAResetTakeOverAtOnce)
{
    TapeRig rig(false);
    rig.set(amountKey, 0.0f);
    rig.set(modeKey, 10.0f);
    std::vector<double> const steady(kBlock, 0.25);
    auto const first = rig.block({steady})[0];
    EXPECT_EQ(rig.tape.soundingMode(), 10u);
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 0.25);

    rig.set(modeKey, 2.0f);
    rig.block({steady}); // a fade out starts
    ASSERT_TRUE(rig.tape.isSwitchingMode());

    rig.ownerReset(); // completes the switch at once and ends processing
    EXPECT_EQ(rig.tape.soundingMode(), 2u);
    EXPECT_FALSE(rig.tape.isSwitchingMode());

    rig.set(modeKey, 10.0f);
    auto const afterReset = rig.block({steady})[0];
    EXPECT_EQ(rig.tape.soundingMode(), 10u);
    EXPECT_FALSE(rig.tape.isSwitchingMode());
    EXPECT_EQ(*std::min_element(afterReset.begin(), afterReset.end()), 0.25);
}

TEST(TapeModeChange, LastOfTwoRequestsWinsAndReturningStillFades)
{
    struct Case
    {
        char const* name;
        std::vector<float> requests; // one per block, from mode 10
        std::vector<uint32_t> modesSeen;
    };
    for (auto const& c : {Case{"10 -> 0 -> 5", {0.0f, 5.0f}, {10u, 5u}}, Case{"10 -> 0 -> 10", {0.0f, 10.0f}, {10u}}})
    {
        SCOPED_TRACE(c.name);
        TapeRig rig(false);
        rig.set(amountKey, 0.0f);
        rig.set(modeKey, 10.0f);
        std::vector<double> const steady(kBlock, 0.5);
        rig.block({steady});

        std::vector<uint32_t> modesSeen;
        double quietest = 1.0;
        for (int b = 0; b < 20; ++b)
        {
            if (b < static_cast<int>(c.requests.size()))
                rig.set(modeKey, c.requests[b]);
            auto const out = rig.block({steady})[0];
            quietest = std::min(quietest, *std::min_element(out.begin(), out.end()));
            if (modesSeen.empty() || modesSeen.back() != rig.tape.soundingMode())
                modesSeen.push_back(rig.tape.soundingMode());
        }
        EXPECT_EQ(modesSeen, c.modesSeen) << "mode 0 never sounds";
        EXPECT_EQ(quietest, 0.0) << "a full fade to silence";
        EXPECT_FALSE(rig.tape.isSwitchingMode());
        auto const settled = rig.block({steady})[0];
        EXPECT_EQ(settled[0], 0.5);
    }
}

// ---- reset ------------------------------------------------------------------------------------

struct RepeatCase
{
    bool oversample;
    int mode;
    float amount;
    bool silentInput; // modes 4–6 keep their smoothed dynamics gain across a reset: only the noise repeats
};

/** A programme unlike testSignal, played before the first reset only. */
double otherSignal(uint64_t i)
{
    double const t = static_cast<double>(i) / kRate;
    return 0.6 * std::sin(2.0 * std::numbers::pi * 97.0 * t) + 0.1 * std::sin(2.0 * std::numbers::pi * 5300.0 * t);
}

TEST(TapeReset, TwoRunsAfterAResetGiveTheSameOutput)
{
    std::vector<RepeatCase> cases;
    for (bool oversample : {false, true})
        for (int mode = 0; mode <= 10; ++mode)
        {
            bool const wandering = mode >= 4 && mode <= 6;
            cases.push_back({oversample, mode, 1.0f, wandering});
            cases.push_back({oversample, mode, 0.0f, false});
        }
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.oversample ? "HQ" : "base rate") << ", mode " << c.mode << ", amount "
                                        << c.amount);
        TapeRig rig(c.oversample);
        rig.set(modeKey, static_cast<float>(c.mode));
        rig.set(amountKey, c.amount);
        rig.set(noiseKey, -30.0f);
        rig.set(biasKey, 0.5f);
        auto const signal = [&](uint64_t i) { return c.silentInput ? 0.0 : testSignal(i); };
        auto const before = [&](uint64_t i) { return c.silentInput ? 0.0 : otherSignal(i); };
        // Let every ramp land first: a reset keeps a running ramp, and the gains are never reset. The
        // warm-up plays another programme, so that filter, equaliser, converter or delay state that
        // outlived the first reset would not match what the first run leaves behind for the second.
        uint64_t start = 0;
        rig.stream(before, 150, start);

        rig.ownerReset();
        start = 0;
        rig.harmonics.clear();
        auto const first = rig.run(signal, 20, start);
        auto const firstHarmonics = std::move(rig.harmonics);
        rig.ownerReset();
        start = 0;
        rig.harmonics.clear();
        auto const second = rig.run(signal, 20, start);
        double worst = 0.0;
        for (size_t i = 0; i < first.size(); ++i)
            worst = std::max(worst, std::abs(first[i] - second[i]));
        EXPECT_LT(worst, 1e-12);
        // The drive meter's source starts over too.
        ASSERT_EQ(rig.harmonics.size(), firstHarmonics.size());
        auto const differs = std::mismatch(firstHarmonics.begin(), firstHarmonics.end(), rig.harmonics.begin());
        EXPECT_EQ(differs.first, firstHarmonics.end())
            << "harmonics differ at " << differs.first - firstHarmonics.begin();
        if (c.silentInput)
        {
            EXPECT_GT(*std::max_element(first.begin(), first.end()), 0.0) << "the noise itself was heard";
        }
    }
}

// ---- failures ------------------------------------------------------------------------------------

TEST(TapeFailures, ModeAboveTenAndMissingNoiseKeysAreRefused)
{
    struct Case
    {
        char const* what;
        void (*spoil)(TapeRig&);
    };
    std::vector<Case> const cases{
        {"array::at", [](TapeRig& rig) { rig.set(modeKey, 11.0f); }},
        {"array::at", [](TapeRig& rig) { rig.set(modeKey, 12.5f); }},
        {"map::at:  key not found", [](TapeRig& rig) { TapeTestAccess::erase(rig.tape, noiseKey); }},
        {"map::at:  key not found", [](TapeRig& rig) { TapeTestAccess::erase(rig.tape, mainsKey); }},
    };
    for (auto const& c : cases)
    {
        TapeRig rig(false);
        rig.block({std::vector<double>(kBlock, 0.1)});
        c.spoil(rig);
        try
        {
            rig.block({std::vector<double>(kBlock, 0.1)});
            ADD_FAILURE() << "no exception, expected " << c.what;
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_EQ(std::string(e.what()), c.what);
        }
    }
}

// ---- bias ------------------------------------------------------------------------------------------

TEST(TapeBias, FullBiasAmountAndMixBoostByThreeDecibels)
{
    for (float bias : {1.0f, 0.0f})
    {
        TapeRig rig(false);
        rig.set(modeKey, 0.0f);
        rig.set(amountKey, 1.0f);
        rig.set(mixKey, 1.0f);
        rig.set(biasKey, bias);
        uint64_t start = 0;
        rig.run(testSignal, 100, start); // one second: every easing settles
        auto& kernel = *TapeTestAccess::machines(rig.tape).tapeI;
        double const* boost = kernel.mBias.computeBoost(kernel.mWetAmount, kBlock);
        EXPECT_FALSE(kernel.mBias.boostIsPerSample);
        EXPECT_EQ(boost[0], bias == 1.0f ? 1.412537544622754 : 1.0);
    }
}

// ---- real time ----------------------------------------------------------------------------------------

TEST(TapeRealTime, SteadyProcessingAndModeChangesAllocateNothing)
{
    for (bool oversample : {false, true})
    {
        SCOPED_TRACE(oversample ? "HQ" : "base rate");
        TapeRig rig(oversample);
        rig.set(modeKey, 0.0f);
        rig.set(noiseKey, -20.0f);
        // Without a design thread only a machine that is here takes over without allocating.
        rig.tape.prepareMode(7);
        uint64_t start = 0;
        rig.run(testSignal, 10, start);

        AllocationCounter::Scope scope;
        float const modes[] = {7.0f, 6.0f, 10.0f, 2.0f};
        for (float mode : modes)
        {
            rig.set(modeKey, mode);
            rig.set(amountKey, mode == 2.0f ? 1.5f : 0.8f);
            rig.stream(testSignal, 12, start);
        }
        rig.set(mainsKey, 50.0f);
        rig.set(noiseKey, kNoNoise);
        rig.stream(testSignal, 4, start);
        EXPECT_EQ(scope.allocations(), 0);
    }
}

// With a design thread running, the machine that the current mode does not
// run leaves the tape, and a mode of that machine brings it back from the
// design thread before the fade-out starts: in real time a few blocks later,
// offline in the block of the change. The blocks allocate nothing meanwhile.
TEST(TapeMachines, TheIdleMachineGoesAndComesBackThroughTheDesignThread)
{
    for (bool const offline : {false, true})
    {
        SCOPED_TRACE(offline ? "offline" : "real time");
        DesignRunner runner;
        TapeRig rig(false);
        auto const& machines = TapeTestAccess::machines(rig.tape);
        EXPECT_FALSE(machines.tapeII) << "a fresh tape holds only the machine of its first mode";
        rig.tape.awaitWhile(&offline);
        rig.set(modeKey, 2.0f);
        uint64_t start = 0;
        rig.run(testSignal, 2, start);
        ASSERT_TRUE(machines.tapeI);
        EXPECT_FALSE(machines.tapeII) << "the second machine is away while mode 2 runs";

        AllocationCounter::Scope scope;
        rig.set(modeKey, 8.0f);
        rig.stream(testSignal, 1, start);
        if (offline)
        {
            EXPECT_TRUE(rig.tape.isSwitchingMode()) << "offline the fade-out starts in the block of the change";
        }
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!rig.tape.isSwitchingMode() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rig.stream(testSignal, 1, start);
        }
        ASSERT_TRUE(machines.tapeII) << "the second machine came back";
        rig.stream(testSignal, 12, start); // past the 50-ms fade out and in
        EXPECT_EQ(rig.tape.soundingMode(), 8u);
        EXPECT_FALSE(machines.tapeI) << "the first machine is away while mode 8 runs";
        EXPECT_EQ(scope.allocations(), 0);
    }
}

} // namespace

} // namespace tape_test
