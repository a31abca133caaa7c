#include "tests/host/HostEnvironment.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/RealTimeGuard.h"
#include "bundle/ProductEngine.h"
#include "definitions/ParameterValueMapping.h"
#include "plugin/processor/WMKAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace hosted_audio_thread_test {

namespace
{
constexpr double kRate = 48000.0;
constexpr int kParameters = 48;
constexpr int kHqMode = 43;
/** A run that has not met its end by then has hung: CI machines are slow, but not this slow. */
constexpr auto kDeadline = std::chrono::seconds(120);
/** The MIDI controller the MIDI test binds first, and the parameter it drives first. */
constexpr int kController = 20;
constexpr int kBoundParameter = 2;

/** What the audio thread does before each block: sets parameters, adds MIDI, asks for bypass. */
struct BlockContext
{
    int block;
    juce::MidiBuffer& midi;
    bool& bypassed;
};
using BeforeBlock = std::function<void(BlockContext&)>;
/** Asked on the message thread between messages, with the blocks run so far: true ends the run. */
using Until = std::function<bool(int blocks)>;

/**
    A host's audio thread for one hosted plug-in: one thread for the plug-in's
    life, as a host keeps it, that plays the plug-in's blocks during each run
    while the calling thread, the host's message thread, dispatches messages
    and decides when the run ends. Only the plug-in's processBlock is watched;
    what the test does as the host around it (setting parameter values,
    filling MIDI) is the host's own code.
*/
class HostAudioThread
{
public:
    HostAudioThread(juce::AudioPluginInstance& plugin, int blockSize)
        : mPlugin(plugin), mBlockSize(blockSize), mBuffer(2, blockSize), mThread([this] { loop(); })
    {
    }

    ~HostAudioThread()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
        }
        mWake.notify_all();
        mThread.join();
    }

    HostAudioThread(HostAudioThread const&) = delete;
    HostAudioThread& operator=(HostAudioThread const&) = delete;

    /** Runs blocks until until() says so; false when the deadline passed first. */
    bool run(bool watched, BeforeBlock const& before, Until const& until)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRun = Run{watched, &before};
            mStop.store(false, std::memory_order_release);
            mBlocks.store(0, std::memory_order_release);
            mRunning = true;
        }
        mWake.notify_all();
        auto const deadline = std::chrono::steady_clock::now() + kDeadline;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline)
        {
            dispatchPendingMessages();
            ended = until(mBlocks.load(std::memory_order_acquire));
            if (!ended)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        mStop.store(true, std::memory_order_release);
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [this] { return !mRunning; });
        }
        dispatchPendingMessages();
        return ended;
    }

    /** Runs this many blocks, unwatched: what a host plays before the steady state. */
    void warmUp(int blocks)
    {
        run(false, {}, [blocks](int done) { return done >= blocks; });
    }

private:
    struct Run
    {
        bool watched = false;
        BeforeBlock const* before = nullptr;
    };

    // The thread waits for a run on a lock between runs; during a run it takes none.
    void loop()
    {
        juce::MidiBuffer midi;
        midi.ensureSize(4096);
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;)
        {
            mWake.wait(lock, [this] { return mQuit || mRunning; });
            if (mQuit)
                return;
            Run const run = mRun;
            lock.unlock();
            bool bypassed = false;
            for (int block = 0; !mStop.load(std::memory_order_acquire); ++block)
            {
                fillSine(block);
                midi.clear();
                BlockContext context{block, midi, bypassed};
                if (*run.before)
                    (*run.before)(context);
                process(midi, bypassed, run.watched);
                mBlocks.store(block + 1, std::memory_order_release);
            }
            lock.lock();
            mRunning = false;
            mWake.notify_all();
        }
    }

    void fillSine(int block)
    {
        for (int c = 0; c < mBuffer.getNumChannels(); ++c)
            for (int i = 0; i < mBlockSize; ++i)
            {
                auto const t = static_cast<float>(block * mBlockSize + i);
                mBuffer.setSample(c, i, 0.5f * std::sin(0.01f * t * static_cast<float>(c + 1)));
            }
    }

    void process(juce::MidiBuffer& midi, bool bypassed, bool watched)
    {
        std::optional<RealTimeGuard::AudioThread> marked;
        if (watched)
            marked.emplace();
        if (bypassed)
            mPlugin.processBlockBypassed(mBuffer, midi);
        else
            mPlugin.processBlock(mBuffer, midi);
    }

    juce::AudioPluginInstance& mPlugin;
    int const mBlockSize;
    juce::AudioBuffer<float> mBuffer;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mQuit = false;
    bool mRunning = false;
    Run mRun;
    std::atomic<bool> mStop{false};
    std::atomic<int> mBlocks{0};
    /** Declared last: it starts once everything it uses is there. */
    std::thread mThread;
};

/** The values a sweep gives parameter p: every step of a choice, eight points of a continuous range. */
std::vector<float> sweepOf(juce::AudioProcessorParameter const& p)
{
    int const steps = p.isDiscrete() ? std::clamp(p.getNumSteps(), 2, 64) : 8;
    std::vector<float> values;
    for (int k = 0; k < steps; ++k)
        values.push_back(static_cast<float>(k) / static_cast<float>(steps - 1));
    return values;
}

/** Every factory preset's values, normalised, in the order the factory file lists them. */
std::vector<std::vector<float>> factoryPresetValues()
{
    auto const file = juce::File(VARN_RESOURCES_DIR).getChildFile("WMPresets.json");
    juce::var const json = juce::JSON::parse(file);
    std::vector<std::vector<float>> presets;
    auto* root = json.getDynamicObject();
    if (root == nullptr)
        return presets;
    for (auto const& product : root->getProperties())
        if (auto const* sections = product.value["sections"].getArray())
            for (auto const& section : *sections)
                if (auto const* entries = section["presets"].getArray())
                    for (auto const& entry : *entries)
                    {
                        std::vector<float> values(kParameters, -1.0f);
                        for (int i = 0; i < kParameters; ++i)
                        {
                            juce::var const plain = entry["values"][juce::Identifier(juce::String(i))];
                            if (!plain.isVoid())
                                values[static_cast<size_t>(i)] =
                                    plainToNormalised(static_cast<uint32_t>(i), static_cast<float>(plain));
                        }
                        presets.push_back(std::move(values));
                    }
    return presets;
}

using Setting = std::tuple<HostedFormat, int>;

class HostedAudioThread : public ::testing::TestWithParam<Setting>
{
protected:
    void SetUp() override
    {
        if (!RealTimeGuard::isActive())
            GTEST_SKIP() << "the sanitizers replace the functions the guard watches";
        juce::String error;
        hosted = loadBuiltPlugin(format(), kRate, blockSize(), error);
        ASSERT_NE(hosted.instance, nullptr) << error;
        for (int i = 0; i < kParameters; ++i)
        {
            parameters.push_back(hostedParameter(plugin(), format(), i));
            ASSERT_NE(parameters.back(), nullptr) << i;
        }
        // JUCE's hosting, the test's host, is no part of the plug-in: what its
        // own code does on the audio thread (JUCE's event lists lock, for
        // one) is not counted; what the plug-in's code does, and what it asks
        // of the system's libraries, is.
        auto const bundle = format() == HostedFormat::vst3 ? builtVst3Bundle() : builtLv2Bundle();
        ASSERT_TRUE(RealTimeGuard::attributeTo(bundle.getFullPathName().toStdString()));
        audio = std::make_unique<HostAudioThread>(plugin(), blockSize());
        prepare(kRate);
        audio->warmUp(blocksOf(0.25));
    }

    void TearDown() override
    {
        audio.reset();
        if (hosted.instance != nullptr)
            hosted.instance->releaseResources();
        RealTimeGuard::attributeToEverything();
    }

    HostedFormat format() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
    juce::AudioPluginInstance& plugin() { return *hosted.instance; }
    int blocksOf(double seconds) const { return std::max(1, static_cast<int>(seconds * kRate / blockSize())); }

    /** Off the audio thread, as both formats call it: VST3's setupProcessing and setActive, LV2's activate. */
    void prepare(double rate)
    {
        plugin().setPlayConfigDetails(2, 2, rate, blockSize());
        plugin().prepareToPlay(rate, blockSize());
    }

    /** Runs watched blocks; the guard must have seen nothing on the audio thread. */
    void expectNothingOnTheAudioThread(BeforeBlock const& before, Until const& until)
    {
        RealTimeGuard::clear();
        ASSERT_TRUE(audio->run(true, before, until)) << "the run did not end before the deadline";
        EXPECT_EQ(RealTimeGuard::events(), 0) << RealTimeGuard::report();
    }

    /** Watched blocks after the given number of blocks. */
    void expectQuietFor(int blocks)
    {
        expectNothingOnTheAudioThread({}, [blocks](int done) { return done >= blocks; });
    }

    /**
        Sets every value of values (negative: left alone) from this thread, as a
        host's or the editor's message thread does, and runs watched blocks
        until a few have passed after it.
    */
    void replaceEveryValue(std::vector<float> const& values)
    {
        int startedAt = -1;
        expectNothingOnTheAudioThread({}, [&](int done) {
            if (startedAt < 0)
            {
                for (int i = 0; i < kParameters; ++i)
                    if (values[static_cast<size_t>(i)] >= 0.0f)
                        parameters[static_cast<size_t>(i)]->setValueNotifyingHost(values[static_cast<size_t>(i)]);
                startedAt = done;
            }
            return done >= startedAt + 4;
        });
    }

    /** Sets "HQ Mode" from the audio thread and runs until the host hears the other engine's latency. */
    void switchHq(bool on)
    {
        int const before = plugin().getLatencySamples();
        expectNothingOnTheAudioThread(
            [this, on](BlockContext& c) {
                if (c.block == 0)
                    parameters[kHqMode]->setValue(on ? 1.0f : 0.0f);
            },
            [this, before](int) { return plugin().getLatencySamples() != before; });
    }

    HostedPlugin hosted;
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<HostAudioThread> audio;
};

// A host's automation sets values on its audio thread just before the block
// that plays them: every parameter in turn, across its range and back, "HQ
// Mode" and "Master On/Off" included.
TEST_P(HostedAudioThread, AutomatingEveryParameterFromTheAudioThread)
{
    struct Step
    {
        int parameter;
        float value;
    };
    std::vector<Step> schedule;
    for (int i = 0; i < kParameters; ++i)
    {
        auto const values = sweepOf(*parameters[static_cast<size_t>(i)]);
        for (float v : values)
            schedule.push_back({i, v});
        for (auto v = values.rbegin(); v != values.rend(); ++v)
            schedule.push_back({i, *v});
        schedule.push_back({i, parameters[static_cast<size_t>(i)]->getValue()});
    }
    int const steps = static_cast<int>(schedule.size());
    expectNothingOnTheAudioThread(
        [&](BlockContext& c) {
            if (c.block < steps)
            {
                auto const& step = schedule[static_cast<size_t>(c.block)];
                parameters[static_cast<size_t>(step.parameter)]->setValue(step.value);
            }
        },
        [steps](int done) { return done > steps; });
}

// The same sweeps from another thread between blocks, with the host told (a
// host's own controls, or the editor's).
TEST_P(HostedAudioThread, AutomatingEveryParameterFromAnotherThread)
{
    std::vector<std::pair<int, float>> schedule;
    for (int i = 0; i < kParameters; ++i)
    {
        for (float v : sweepOf(*parameters[static_cast<size_t>(i)]))
            schedule.emplace_back(i, v);
        schedule.emplace_back(i, parameters[static_cast<size_t>(i)]->getValue());
    }
    size_t next = 0;
    int lastBlock = -1;
    expectNothingOnTheAudioThread({}, [&](int done) {
        if (done == lastBlock)
            return false;
        lastBlock = done;
        if (next == schedule.size())
            return true;
        auto const [index, value] = schedule[next++];
        parameters[static_cast<size_t>(index)]->setValueNotifyingHost(value);
        return false;
    });
}

// "HQ Mode" swaps engines: the build and the release of the replaced engine
// run on the plug-in's work thread, the swap itself at a block's start.
TEST_P(HostedAudioThread, SwitchingHqOnAndOff)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        switchHq(true);
        expectQuietFor(blocksOf(0.1));
        switchHq(false);
        expectQuietFor(blocksOf(0.1));
    }
}

// A preset chosen in the editor's browser, and the editor's A/B compare,
// replace every value at once on the message thread; the audio thread sees
// the whole set change between two blocks. Every factory preset in turn, then
// two of them swapped back and forth as A and B.
TEST_P(HostedAudioThread, LoadingFactoryPresetsAndSwappingAB)
{
    auto const presets = factoryPresetValues();
    ASSERT_GE(presets.size(), 2u);
    for (size_t p = 0; p < presets.size(); ++p)
    {
        SCOPED_TRACE("factory preset " + std::to_string(p));
        replaceEveryValue(presets[p]);
    }
    for (int swap = 0; swap < 6; ++swap)
    {
        SCOPED_TRACE("A/B swap " + std::to_string(swap));
        replaceEveryValue(presets[static_cast<size_t>(swap % 2 + 1)]);
    }
}

// A host restores a saved state on its message thread. A VST3 host may keep
// the audio thread running meanwhile; an LV2 host may not (restore is an
// instantiation-class call there), so the LV2's audio thread is stopped for
// it. Either way the blocks after it are watched.
TEST_P(HostedAudioThread, RestoringAState)
{
    parameters[1]->setValueNotifyingHost(0.3f);
    parameters[24]->setValueNotifyingHost(0.8f);
    audio->warmUp(2);
    juce::MemoryBlock state;
    plugin().getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    parameters[1]->setValueNotifyingHost(0.9f);
    parameters[24]->setValueNotifyingHost(0.1f);
    // Delivered before the restore: JUCE's LV2 hosting would send a value
    // still waiting after it, and that value would win.
    audio->warmUp(2);

    auto const restore = [&] { plugin().setStateInformation(state.getData(), static_cast<int>(state.getSize())); };
    if (format() == HostedFormat::vst3)
    {
        bool restored = false;
        int restoredAt = 0;
        expectNothingOnTheAudioThread({}, [&](int done) {
            if (!restored && done >= 2)
            {
                restore();
                restored = true;
                restoredAt = done;
            }
            return restored && done >= restoredAt + blocksOf(0.1);
        });
    }
    else
    {
        restore();
        expectQuietFor(blocksOf(0.1));
    }
    EXPECT_NEAR(parameters[1]->getValue(), 0.3f, 1e-6f);
}

// A host's reset and its stop and start: VST3 hosts reset (setActive off and
// on) and LV2 hosts deactivate and activate, both on a thread of their own
// with the audio thread held off; the blocks after them are watched. Bypass
// runs on the audio thread: JUCE's VST3 hosting switches the wrapper's bypass
// in processBlockBypassed, an LV2 host clears the "enabled" port.
TEST_P(HostedAudioThread, ResetAndBypass)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("reset " + std::to_string(round));
        if (format() == HostedFormat::vst3)
            plugin().reset();
        else
        {
            plugin().releaseResources();
            prepare(kRate);
        }
        expectQuietFor(blocksOf(0.1));
    }
    auto* bypass = plugin().getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    int const half = blocksOf(0.05);
    expectNothingOnTheAudioThread(
        [&](BlockContext& c) {
            bool const on = c.block / half % 2 == 1;
            c.bypassed = on;
            if (format() == HostedFormat::lv2)
                bypass->setValue(on ? 1.0f : 0.0f);
        },
        [half](int done) { return done >= 8 * half; });
}

// The host changes the sample rate: it stops the audio thread, releases and
// prepares again off it, then plays. The first blocks at the new rate are
// watched, without warm-up.
TEST_P(HostedAudioThread, ChangingTheSampleRate)
{
    for (double const rate : {96000.0, 44100.0, kRate})
    {
        SCOPED_TRACE(rate);
        plugin().releaseResources();
        prepare(rate);
        expectQuietFor(blocksOf(0.1));
    }
}

std::string settingName(::testing::TestParamInfo<Setting> const& info)
{
    return formatName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(BuiltBundles, HostedAudioThread,
                         ::testing::Combine(::testing::Values(HostedFormat::vst3, HostedFormat::lv2),
                                            ::testing::Values(64, 512)),
                         settingName);

// MIDI learn happens on the audio thread: the editor arms a parameter, and the
// next controller in a block binds to it; later blocks play the bound
// controller into the parameter. The editor is the processor's own, and JUCE's
// VST3 hosting turns a controller into the plug-in's controller parameter only
// after a round trip through its message thread, so this runs the processor in
// this process (the LV2 takes no MIDI), its blocks on a marked thread.
TEST(InProcessAudioThread, LearningAndPlayingAMidiBinding)
{
    if (!RealTimeGuard::isActive())
        GTEST_SKIP() << "the sanitizers replace the functions the guard watches";
    juce::WMKAudioProcessor processor{productEngineFactory()};
    processor.setPlayConfigDetails(2, 2, kRate, 64);
    processor.prepareToPlay(kRate, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    auto const play = [&](int blocks, int controller, bool watched) {
        std::thread audio([&] {
            for (int block = 0; block < blocks; ++block)
            {
                buffer.clear();
                midi.clear();
                midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, 64 + block % 32), 0);
                std::optional<RealTimeGuard::AudioThread> marked;
                if (watched)
                    marked.emplace();
                processor.processBlock(buffer, midi);
            }
        });
        audio.join();
        dispatchPendingMessages();
    };
    play(8, kController, false);

    for (int const target : {kBoundParameter, 24})
    {
        SCOPED_TRACE(target);
        int const controller = kController + target;
        processor.midiLearnTarget.store(target);
        processor.midiLearnArmed.store(true);
        RealTimeGuard::clear();
        play(16, controller, true);
        EXPECT_EQ(RealTimeGuard::events(), 0) << RealTimeGuard::report();
        processor.midiLearnArmed.store(false);

        // The binding reaches the plug-in state on the message thread.
        MidiMapKey const key{MidiMessageType::controlChange, controller};
        auto const deadline = std::chrono::steady_clock::now() + kDeadline;
        while (processor.getPluginState().getMidiMap().count(key) == 0 && std::chrono::steady_clock::now() < deadline)
        {
            dispatchPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        auto const map = processor.getPluginState().getMidiMap();
        ASSERT_EQ(map.count(key), 1u) << "the binding was not stored";
        EXPECT_EQ(map.at(key), target);

        auto* const parameter = processor.getParameters()[target];
        parameter->setValueNotifyingHost(0.0f);
        RealTimeGuard::clear();
        play(16, controller, true);
        EXPECT_EQ(RealTimeGuard::events(), 0) << RealTimeGuard::report();
        EXPECT_GT(parameter->getValue(), 0.0f) << "the bound controller did not move the parameter";
    }
}
} // namespace

} // namespace hosted_audio_thread_test
