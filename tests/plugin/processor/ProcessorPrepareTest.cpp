#include "engine/handover/MeterMessaging.h"
#include "tests/plugin/processor/ProcessorFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace processor_prepare_test {

// Preparation keeps the DSP host when the host asks for the configuration it
// already runs, and otherwise builds a new one, reports its latency, publishes
// the audio description for the editor, and runs the work that waited for the
// audio thread. These tests watch what the host and the editor would see.

namespace
{
using CS = juce::AudioChannelSet;
using Record = juce::WMKAudioProcessor::AudioParamsForUI;

constexpr uint32_t kDrive = 1;
constexpr uint32_t kTubeBias = 4;
constexpr uint32_t kOutputGain = 11;
constexpr uint32_t kHqMode = 43;

/** Counts what the host hears from the processor while it is attached (test thread). */
struct HostEars : juce::AudioProcessorListener
{
    explicit HostEars(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostEars() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged(juce::AudioProcessor*, ChangeDetails const& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }

    juce::AudioProcessor& processor;
    int latencyChanges = 0;
    int parameterChanges = 0;
};

bool holdsNoTransport(std::weak_ptr<MeterMessaging> const& w)
{
    std::weak_ptr<MeterMessaging> const none;
    return !w.owner_before(none) && !none.owner_before(w);
}

void expectEmptyRecord(Record const& r)
{
    auto const& a = r.audioParams;
    EXPECT_EQ(a.blockSize, 0);
    EXPECT_EQ(a.hostBlockSize, 0);
    EXPECT_EQ(a.sampleRate, 0.0);
    EXPECT_EQ(a.hostSampleRate, 0.0);
    EXPECT_EQ(a.numInputChannels, 0);
    EXPECT_EQ(a.numOutputChannels, 0);
    EXPECT_EQ(a.latencySamples, 0);
    EXPECT_EQ(a.inputLayoutIndex, -1);
    EXPECT_EQ(a.outputLayoutIndex, -1);
    EXPECT_TRUE(holdsNoTransport(r.meterMessaging));
}

bool sameDescription(WMSketchAudioParams const& a, WMSketchAudioParams const& b)
{
    return a.blockSize == b.blockSize && a.hostBlockSize == b.hostBlockSize && a.sampleRate == b.sampleRate &&
           a.hostSampleRate == b.hostSampleRate && a.numInputChannels == b.numInputChannels &&
           a.numOutputChannels == b.numOutputChannels && a.latencySamples == b.latencySamples &&
           a.inputLayoutIndex == b.inputLayoutIndex && a.outputLayoutIndex == b.outputLayoutIndex;
}

juce::AudioProcessor::BusesLayout busLayout(CS const& in, CS const& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

class PrepareTest : public ProcessorTest
{
protected:
    static constexpr double kBaseRate = 44100.0;
    static constexpr int kBaseBlock = 512;

    void SetUp() override
    {
        options->hostRateLatency = 30;
        options->hqLatency = 50;
        ProcessorTest::SetUp();
    }

    void setHq(float normalised) { parameter(kHqMode).setValue(normalised); }

    /** Takes whatever waits in both DSP-information buffers, so a later read shows only new publications. */
    void consumeRecords()
    {
        for (auto& buffer : processor->dspInfo)
            buffer.read();
    }

    /** A fresh record from buffer i, failing the test when none was published since the last read. */
    Record freshRecord(size_t i)
    {
        auto const [slot, fresh] = processor->dspInfo[i].read();
        EXPECT_TRUE(fresh) << "buffer " << i;
        return slot != nullptr ? *slot : Record{};
    }

    bool anyFreshRecord()
    {
        bool fresh = false;
        for (auto& buffer : processor->dspInfo)
            fresh = buffer.read().second || fresh;
        return fresh;
    }

    void processOneBlock()
    {
        auto buffer = sineBlock(kBaseBlock);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }
};
} // namespace

TEST_F(PrepareTest, TheSameConfigurationAgainResetsTheSameHostAndReportsNothing)
{
    prepare(kBaseRate, kBaseBlock);
    processOneBlock();
    auto const host = processor->getDspHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->hasProcessed());
    auto& engine = static_cast<TestEngine&>(host->activeEngine());
    int const resetsBefore = engine.resetMarks;
    int const builtBefore = options->built.load();
    consumeRecords();
    HostEars ears(*processor);
    processor->setNonRealtime(true);

    prepare(kBaseRate, kBaseBlock);

    EXPECT_EQ(processor->getDspHost(), host);
    EXPECT_EQ(options->built.load(), builtBefore);
    EXPECT_FALSE(host->hasProcessed());
    EXPECT_GT(engine.resetMarks, resetsBefore);
    EXPECT_TRUE(engine.nonRealtime);
    EXPECT_EQ(ears.latencyChanges, 0);
    EXPECT_FALSE(anyFreshRecord());
}

// A swap that waits for the fade to silence is completed by the reset of the
// kept host; its signals, wired by the earlier build, report and publish.
TEST_F(PrepareTest, AKeptHostThatCompletesAPendingSwapReportsAndPublishesIt)
{
    prepare(kBaseRate, kBaseBlock);
    auto const host = processor->getDspHost();
    processOneBlock();
    // The first block confirms "Off" and releases the prepared HQ engine on the work thread.
    host->waitForWorkThread();
    setHq(1.0f);
    processOneBlock();
    ASSERT_TRUE(host->isHqRequested());
    ASSERT_TRUE(host->isSwapInProgress());
    ASSERT_FALSE(host->activeEngine().oversampled);
    int const hostRateLatency = processor->getLatencySamples();
    consumeRecords();
    HostEars ears(*processor);

    prepare(kBaseRate, kBaseBlock);

    EXPECT_EQ(processor->getDspHost(), host);
    ASSERT_TRUE(host->activeEngine().oversampled);
    int const hqLatency = static_cast<int>(host->getLatencySamples());
    ASSERT_NE(hqLatency, hostRateLatency);
    EXPECT_EQ(processor->getLatencySamples(), hqLatency);
    EXPECT_EQ(ears.latencyChanges, 1);
    for (size_t i = 0; i < 2; ++i)
    {
        auto const record = freshRecord(i);
        EXPECT_EQ(record.audioParams.latencySamples, hqLatency);
        EXPECT_EQ(record.audioParams.sampleRate, 2.0 * kBaseRate);
        EXPECT_EQ(record.meterMessaging.lock(), host->activeEngine().meterMessaging);
    }
}

// Any changed field builds a new host and drops the old one inside the call;
// the host hears of the latency only when its value changed.
TEST_F(PrepareTest, AChangedConfigurationReplacesTheHostAndPublishesIt)
{
    struct Case
    {
        char const* what;
        double rate;
        int block;
        CS input;
        uint32_t newLatency;
        int latencyNotifications;
    };
    Case const cases[] = {
        {"rate, same latency", 48000.0, kBaseBlock, CS::stereo(), 30, 0},
        {"rate, new latency", 48000.0, kBaseBlock, CS::stereo(), 40, 1},
        {"block size", kBaseRate, 256, CS::stereo(), 30, 0},
        {"input layout", kBaseRate, kBaseBlock, CS::mono(), 30, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        options->hostRateLatency = 30;
        processor = makeProcessor();
        prepare(kBaseRate, kBaseBlock);
        std::weak_ptr<QVLPublicDSP> const old = processor->getDspHost();
        consumeRecords();
        {
            std::lock_guard<std::mutex> lock(options->mutex);
            options->destroyedOn.clear();
        }
        options->hostRateLatency = c.newLatency;
        ASSERT_TRUE(processor->setBusesLayout(busLayout(c.input, CS::stereo())));
        HostEars ears(*processor);
        processor->setNonRealtime(true);

        prepare(c.rate, c.block);

        auto const host = processor->getDspHost();
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->activeEngine().nonRealtime);
        EXPECT_TRUE(old.expired());
        EXPECT_EQ(options->alive.load(), 1); // the new host's engine
        {
            std::lock_guard<std::mutex> lock(options->mutex);
            // The old host's engine, and the new host's engines built only to learn the HQ latency by.
            EXPECT_EQ(options->destroyedOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
        }
        EXPECT_EQ(processor->getLatencySamples(), static_cast<int>(c.newLatency));
        EXPECT_EQ(ears.latencyChanges, c.latencyNotifications);
        for (auto* p : processor->getHostParameters())
            EXPECT_EQ(p->dspHost.lock(), host);
        auto const first = freshRecord(0);
        auto const second = freshRecord(1);
        EXPECT_EQ(first.audioParams.hostSampleRate, c.rate);
        EXPECT_EQ(first.audioParams.hostBlockSize, c.block);
        EXPECT_EQ(first.audioParams.numInputChannels, c.input.size());
        EXPECT_EQ(first.audioParams.latencySamples, static_cast<int32_t>(c.newLatency));
        EXPECT_TRUE(sameDescription(first.audioParams, second.audioParams));
        EXPECT_EQ(first.meterMessaging.lock(), host->activeEngine().meterMessaging);
    }
}

// "HQ Mode" is read once, when the host is built: only a value of exactly 1
// turns it on, and above 48 kHz the HQ engine runs at the host rate.
TEST_F(PrepareTest, HqModeChoosesTheEngineTheHostStartsWith)
{
    struct Case
    {
        char const* what;
        double rate;
        bool setThroughHost; // false: the value is stored as is, bypassing the parameter's grid
        float value;
        bool hqActive;
        uint32_t factor;
    };
    Case const cases[] = {
        {"on at 44.1 kHz", 44100.0, true, 1.0f, true, 2},
        {"on at 96 kHz", 96000.0, true, 1.0f, true, 1},
        {"off at 44.1 kHz", 44100.0, true, 0.0f, false, 0},
        {"a held 0.999 is off", 44100.0, false, 0.999f, false, 0},
        {"a host's 0.999 snaps to On", 44100.0, true, 0.999f, true, 2},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        processor = makeProcessor();
        if (c.setThroughHost)
            setHq(c.value);
        else
            parameter(kHqMode).plainValue.store(c.value);
        prepare(c.rate, kBaseBlock);
        auto const host = processor->getDspHost();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->isHqActive(), c.hqActive);
        EXPECT_EQ(host->isHqRequested(), c.hqActive);
        EXPECT_EQ(host->activeEngine().oversamplingFactor, c.factor);
        EXPECT_EQ(host->activeEngine().sampleRate, c.rate * std::max(c.factor, 1u));
    }
}

// A state restored after preparing and before the first block (the order of
// every LV2 host) brings its "HQ Mode" engine in at once on the restoring
// thread, so that the first block runs it without building anything. Once a
// block has run, a restored change is the blocks' to make.
TEST_F(PrepareTest, AStateRestoredBeforeTheFirstBlockBringsItsHqEngineAtOnce)
{
    for (bool blockFirst : {false, true})
    {
        SCOPED_TRACE(blockFirst ? "after a block" : "before any block");
        processor = makeProcessor();
        setHq(1.0f);
        juce::MemoryBlock hqState;
        processor->getStateInformation(hqState);
        setHq(0.0f);
        prepare(kBaseRate, kBaseBlock);
        if (blockFirst)
            processOneBlock();
        auto const host = processor->getDspHost();
        int const builtBefore = options->built;

        processor->setStateInformation(hqState.getData(), static_cast<int>(hqState.getSize()));

        EXPECT_EQ(host->isHqActive(), !blockFirst);
        EXPECT_EQ(options->built - builtBefore, blockFirst ? 0 : 1);
        EXPECT_EQ(processor->getLatencySamples(), static_cast<int>(host->getLatencySamples()));
        EXPECT_EQ(processor->getLatencySamples() == 30, blockFirst) << "the host-rate engine's latency";
        EXPECT_EQ(processor->getDspHost(), host) << "the same host";
    }
}

TEST_F(PrepareTest, RecordsDescribeTheRunningEngineAndTheBuses)
{
    struct Case
    {
        CS input;
        CS output;
        double rate;
        int block;
        bool hq;
        int32_t blockSize;
        double sampleRate;
        int32_t inputIndex;
        int32_t outputIndex;
        std::vector<int32_t> inputChannelTypes;
    };
    Case const cases[] = {
        {CS::stereo(), CS::stereo(), 44100.0, 512, true, 1024, 88200.0, 1, 1, {1, 2}},
        {CS::stereo(), CS::stereo(), 44100.0, 512, false, 512, 44100.0, 1, 1, {1, 2}},
        {CS::mono(), CS::mono(), 48000.0, 256, false, 256, 48000.0, 0, 0, {3}},
        {CS::mono(), CS::stereo(), 96000.0, 128, true, 128, 96000.0, 0, 1, {3}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.input.getDescription() + " -> " + c.output.getDescription() + " at " + juce::String(c.rate) +
                     (c.hq ? " HQ" : ""));
        processor = makeProcessor();
        ASSERT_TRUE(processor->setBusesLayout(busLayout(c.input, c.output)));
        setHq(c.hq ? 1.0f : 0.0f);
        prepare(c.rate, c.block);
        auto const host = processor->getDspHost();
        ASSERT_NE(host, nullptr);
        auto const& config = host->config();
        EXPECT_EQ(config.inputChannelTypes, c.inputChannelTypes);
        EXPECT_EQ(config.numAuxInputChannels, 0);
        EXPECT_EQ(config.auxInputLayoutIndex, -1);

        auto const first = freshRecord(0);
        auto const second = freshRecord(1);
        auto const& a = first.audioParams;
        EXPECT_EQ(a.blockSize, c.blockSize);
        EXPECT_EQ(a.hostBlockSize, c.block);
        EXPECT_EQ(a.sampleRate, c.sampleRate);
        EXPECT_EQ(a.hostSampleRate, c.rate);
        EXPECT_EQ(a.numInputChannels, c.input.size());
        EXPECT_EQ(a.numOutputChannels, c.output.size());
        EXPECT_EQ(a.inputLayoutIndex, c.inputIndex);
        EXPECT_EQ(a.outputLayoutIndex, c.outputIndex);
        EXPECT_EQ(a.latencySamples, processor->getLatencySamples());
        EXPECT_EQ(a.latencySamples, static_cast<int32_t>(host->getLatencySamples()));
        EXPECT_GT(a.latencySamples, 0);
        EXPECT_TRUE(sameDescription(a, second.audioParams));
        EXPECT_EQ(first.meterMessaging.lock(), host->activeEngine().meterMessaging);
        EXPECT_EQ(second.meterMessaging.lock(), host->activeEngine().meterMessaging);
    }
}

TEST_F(PrepareTest, TheHostConfigurationNamesThePlugInFormat)
{
    using W = juce::AudioProcessor::WrapperType;
    std::pair<W, int32_t> const cases[] = {
        {W::wrapperType_Undefined, 0},
        {W::wrapperType_VST3, 2},
        {W::wrapperType_Standalone, 6},
        {W::wrapperType_LV2, 8},
    };
    for (auto const& [wrapper, code] : cases)
    {
        SCOPED_TRACE(code);
        juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
        processor = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin(W::wrapperType_Undefined);
        prepare(kBaseRate, kBaseBlock);
        ASSERT_NE(processor->getDspHost(), nullptr);
        EXPECT_EQ(processor->getDspHost()->config().wrapperType, code);
    }
}

TEST_F(PrepareTest, WithoutADspHostTheEmptyRecordIsPublished)
{
    processor->publishDspInfo();
    for (size_t i = 0; i < 2; ++i)
        expectEmptyRecord(freshRecord(i));
}

// A preparation whose engine refuses the rate, with channel counts the old
// host cannot serve, leaves no host and passes audio through undelayed: the
// host must stop compensating the old latency, and the editor must stop
// describing (and metering) an engine that is gone.
TEST_F(PrepareTest, APreparationThatLeavesNoHostReportsNoLatencyAndTheEmptyRecord)
{
    prepare(kBaseRate, kBaseBlock);
    ASSERT_EQ(processor->getLatencySamples(), 30);
    consumeRecords();
    ASSERT_TRUE(processor->setBusesLayout(busLayout(CS::mono(), CS::mono())));
    HostEars ears(*processor);

    prepare(7999.0, kBaseBlock);

    ASSERT_EQ(processor->getDspHost(), nullptr);
    EXPECT_EQ(processor->getLatencySamples(), 0);
    EXPECT_EQ(ears.latencyChanges, 1);
    for (size_t i = 0; i < 2; ++i)
        expectEmptyRecord(freshRecord(i));
}

TEST_F(PrepareTest, CommandsForTheAudioThreadRunInTheBuildingPreparationInPostingOrder)
{
    struct Seen
    {
        std::vector<int> order;
        bool hadHost = true;
    } seen;
    auto post = [&](size_t ring, int id) {
        processor->audioRings[ring].push([&seen, id](juce::WMKAudioProcessor* p) {
            seen.order.push_back(id);
            seen.hadHost = seen.hadHost && p->getDspHost() != nullptr;
        });
    };
    post(1, 10);
    post(0, 1);
    post(0, 2);
    prepare(kBaseRate, kBaseBlock);
    EXPECT_EQ(seen.order, (std::vector<int>{1, 2, 10}));
    EXPECT_TRUE(seen.hadHost);

    post(0, 3);
    prepare(kBaseRate, kBaseBlock);
    EXPECT_EQ(seen.order, (std::vector<int>{1, 2, 10})) << "a kept host leaves them for the next block";
    processOneBlock();
    EXPECT_EQ(seen.order, (std::vector<int>{1, 2, 10, 3}));

    post(1, 11);
    prepare(48000.0, kBaseBlock);
    EXPECT_EQ(seen.order, (std::vector<int>{1, 2, 10, 3, 11}));
}

// This product's definitions carry no layout or channel rules, so preparing
// for any layout must leave every value, flag and allowed value as it was.
TEST_F(PrepareTest, PreparationLeavesEveryParameterAsItWas)
{
    parameter(kDrive).setValue(0.8f);
    parameter(kTubeBias).setValue(0.35f);
    parameter(kOutputGain).setValue(0.25f);
    struct State
    {
        float value;
        bool layoutEnabled;
        bool linkEnabled;
        bool hidden;
    };
    auto snapshot = [&] {
        std::vector<State> states;
        for (auto* p : processor->getHostParameters())
            states.push_back({p->getValue(), p->layoutEnabled.load(), p->linkEnabled.load(), p->hidden.load()});
        return states;
    };
    auto const before = snapshot();
    HostEars ears(*processor);

    for (auto const& layout : {busLayout(CS::stereo(), CS::stereo()), busLayout(CS::mono(), CS::stereo()),
                               busLayout(CS::mono(), CS::mono())})
    {
        ASSERT_TRUE(processor->setBusesLayout(layout));
        prepare(kBaseRate, kBaseBlock);
        auto const after = snapshot();
        for (uint32_t i = 0; i < juce::WMKAudioProcessor::kNumParameters; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].value, before[i].value);
            EXPECT_EQ(after[i].layoutEnabled, before[i].layoutEnabled);
            EXPECT_EQ(after[i].linkEnabled, before[i].linkEnabled);
            EXPECT_EQ(after[i].hidden, before[i].hidden);
            EXPECT_TRUE(parameter(i).excludedValues.empty());
        }
    }
    EXPECT_EQ(ears.parameterChanges, 0);
}

TEST_F(PrepareTest, ReleasingKeepsTheHostAndItsStorageForTheNextPreparation)
{
    options->hostRateLatency = 0;
    options->gain = 0.5f;
    prepare(kBaseRate, kBaseBlock);
    auto const host = processor->getDspHost();
    consumeRecords();
    HostEars ears(*processor);

    processor->releaseResources();

    EXPECT_EQ(processor->getDspHost(), host);
    auto const input = sineBlock(kBaseBlock);
    auto output = input;
    juce::MidiBuffer midi;
    processor->processBlock(output, midi);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(output.getMagnitude(c, 0, kBaseBlock), 0.5f * input.getMagnitude(c, 0, kBaseBlock), 1e-4f);

    prepare(kBaseRate, kBaseBlock);
    EXPECT_EQ(processor->getDspHost(), host);
    EXPECT_EQ(ears.latencyChanges, 0);
    EXPECT_FALSE(anyFreshRecord());
}

} // namespace processor_prepare_test
