/*
 * Converts the host's buses, sample rate and block size into one configuration and gets the DSP
 * ready for it. A preparation with an unchanged configuration only resets the running engine. A
 * different one builds a new DSP host, gives it the parameter values, sizes the working buffers
 * and then applies the layout-dependent parameter rules. If that fails, the earlier host stays or
 * is dropped, depending on channel counts. Latency and engine details are published again whenever
 * the DSP reports a change.
 */
#include "plugin/processor/WMKAudioProcessor.h"

#include "dsp/core/QVLGuarded.h"
#include "plugin/processor/ChannelLayouts.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"

#include <array>

namespace juce
{
namespace
{
/** The DSP's code for each JUCE channel type 1 to 29. */
constexpr std::array<int32_t, 29> kChannelTypeCodes{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                     16, 17, 18, 19, 20, 21, 22, 23, 26, 28, 29, 27, 24, 25};

// The result is indexed by channel position in the layout, not by type. A type outside 1 to 29
// yields 0. The table is not the identity throughout: type 23 gives 23, but type 24 gives 26 and
// type 28 gives 24.
std::vector<int32_t> channelTypeCodes(AudioChannelSet const& layout)
{
    std::vector<int32_t> codes(static_cast<size_t>(layout.size()), 0);
    for (auto const type : layout.getChannelTypes())
    {
        int const t = static_cast<int>(type);
        int const at = layout.getChannelIndexForType(type);
        // The position is checked before writing, so a type the layout cannot place is skipped and
        // its slot keeps 0.
        if (at >= 0 && at < static_cast<int>(codes.size()))
            codes[static_cast<size_t>(at)] = t >= 1 && t <= 29 ? kChannelTypeCodes[static_cast<size_t>(t - 1)] : 0;
    }
    return codes;
}

// Any field that differs forces a rebuild. The sample rate is compared exactly, and the channel
// types are compared element by element, in order.
bool sameConfiguration(QVLAbstractDSP::HostConfig const& a, QVLAbstractDSP::HostConfig const& b)
{
    return a.maxBlockSize == b.maxBlockSize && a.sampleRate == b.sampleRate &&
           a.numInputChannels == b.numInputChannels && a.numOutputChannels == b.numOutputChannels &&
           a.numAuxInputChannels == b.numAuxInputChannels && a.inputLayoutIndex == b.inputLayoutIndex &&
           a.outputLayoutIndex == b.outputLayoutIndex && a.auxInputLayoutIndex == b.auxInputLayoutIndex &&
           a.inputChannelTypes == b.inputChannelTypes && a.wrapperType == b.wrapperType;
}
} // namespace

QVLAbstractDSP::HostConfig WMKAudioProcessor::makeHostConfig(double sampleRate, int maxBlockSize) const
{
    QVLAbstractDSP::HostConfig c;
    c.maxBlockSize = maxBlockSize;
    c.sampleRate = sampleRate;
    c.numInputChannels = getChannelCountOfBus(true, 0);
    c.numOutputChannels = getChannelCountOfBus(false, 0);
    c.numAuxInputChannels = 0;
    // A plug-in without a bus in this direction gets an empty channel set, because bus 0 may only
    // be asked for its layout when it exists.
    auto const inputLayout = getBusCount(true) > 0 ? getChannelLayoutOfBus(true, 0) : AudioChannelSet();
    auto const outputLayout = getBusCount(false) > 0 ? getChannelLayoutOfBus(false, 0) : AudioChannelSet();
    c.inputLayoutIndex = channelSetToLayoutIndex(inputLayout);
    c.outputLayoutIndex = channelSetToLayoutIndex(outputLayout);
    c.auxInputLayoutIndex = -1;
    c.inputChannelTypes = channelTypeCodes(inputLayout);
    int const wrapper = static_cast<int>(wrapperType);
    // Wrapper types outside 1 to 8 are all passed to the DSP as 0.
    c.wrapperType = wrapper >= 1 && wrapper <= 8 ? wrapper : 0;
    return c;
}

void WMKAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Without an engine factory, or after a failed startup, nothing is built and the present state
    // stays as it is.
    if (!mStartupFailure.empty() || !mEngineFactory)
        return;
    auto const config = makeHostConfig(sampleRate, maximumExpectedSamplesPerBlock);
    QVLGuarded::run(
        [&] {
            if (mDSPHost != nullptr && sameConfiguration(mDSPHost->config(), config))
            {
                mDSPHost->reset();
                // Offline rendering is not part of the configuration, so it has to be passed on
                // even when the engine is kept.
                mDSPHost->activeEngine().setNonRealtime(isNonRealtime());
                return;
            }
            buildDspHost(config);
        },
        [&](char const* what) { keepOrDropAfterFailure(config, what != nullptr ? what : "unknown error"); });
}

// The engine learns the state before its first block, so that its reset
// prepares what that state needs (the tape machine of an eight-track mode)
// there rather than on the design thread while it plays. "HQ Mode" chose the
// engine the host was built with; its blocks carry it from there.
void WMKAudioProcessor::pushValuesToDspHost()
{
    for (uint32_t i = 0; i < kNumParameters; ++i)
        if (i != kHqModeIndex)
            mDSPHost->setParameter(i, mParameters[i]->getSnappedValue(), false);
}

// The order matters: the engine gets its offline flag and parameter values before its reset, and
// the layout rules run once the host is attached to the parameters. A value those rules change
// reaches the engine at the latest with the next block's hand-over, which passes whatever the
// engine does not yet hold.
void WMKAudioProcessor::buildDspHost(QVLAbstractDSP::HostConfig const& config)
{
    {
        std::lock_guard<std::mutex> guard(mDSPMutex);
        bool const hq = mParameters[kHqModeIndex]->getValue() == 1.0f;
        // The new host is complete before the member is assigned, so a constructor that throws
        // leaves the previous host in place for keepOrDropAfterFailure to judge.
        auto fresh = std::make_shared<QVLPublicDSP>(config, hq, mEngineFactory);
        mDSPHost = std::move(fresh);
    }
    for (auto* parameter : mParameters)
        parameter->dspHost = mDSPHost;
    publishDspInfo();
    mDSPHost->dspChanged.connect(this, &WMKAudioProcessor::publishDspInfo);
    // The signals are connected only after construction, so the initial latency must be reported
    // explicitly.
    setLatencySamples(static_cast<int>(mDSPHost->getLatencySamples()));
    mDSPHost->latencyChanged.connect(this, &WMKAudioProcessor::onLatencyChanged);
    mDSPHost->latencyChanged.connect(this, &WMKAudioProcessor::publishDspInfo);
    mDSPHost->activeEngine().setNonRealtime(isNonRealtime());
    pushValuesToDspHost();
    mDSPHost->activeEngine().reset();
    prepareWorkingStorage(config);
    applyLayoutRules(config);
    drainAudioRings();
}

// A failed build (an engine that refuses the rate, no memory) must not take
// the host down. The previous DSP host stays only when block processing can
// still feed it: its channel counts must be the new buses'; otherwise blocks
// pass through unchanged until a preparation succeeds. Pass-through has no
// latency and no engine, so the host stops compensating the old latency and
// the editor stops describing an engine that is gone.
void WMKAudioProcessor::keepOrDropAfterFailure(QVLAbstractDSP::HostConfig const& config, char const* what)
{
    {
        std::lock_guard<std::mutex> guard(mErrorMutex);
        mLastPrepareError = what;
    }
    {
        std::lock_guard<std::mutex> guard(mDSPMutex);
        // The buffers are checked as well as the host, because a build can fail after the new host
        // is in place but before the buffers are replaced. Rate and block size are not compared: a
        // host with 2 inputs and 2 outputs survives a failed rate change, but not a failed change
        // to 1 input.
        bool const fits = mDSPHost != nullptr && mInputBuffer != nullptr && mOutputBuffer != nullptr &&
                          mDSPHost->config().numInputChannels == config.numInputChannels &&
                          mDSPHost->config().numOutputChannels == config.numOutputChannels &&
                          static_cast<int32_t>(mInputBuffer->numChannels) == config.numInputChannels &&
                          static_cast<int32_t>(mOutputBuffer->numChannels) == config.numOutputChannels;
        if (fits)
            return;
        mDSPHost.reset();
    }
    setLatencySamples(0);
    // With no host left, this publishes a default record.
    publishDspInfo();
}

void WMKAudioProcessor::prepareWorkingStorage(QVLAbstractDSP::HostConfig const& config)
{
    auto const inputs = static_cast<uint32_t>(config.numInputChannels);
    auto const outputs = static_cast<uint32_t>(config.numOutputChannels);
    // At least one sample is reserved, even if the host announces a block size of 0.
    auto const samples = static_cast<uint32_t>(std::max(config.maxBlockSize, 1));
    mInputBuffer = std::make_unique<QVLAudioBuffer<float>>(inputs);
    mOutputBuffer = std::make_unique<QVLAudioBuffer<float>>(outputs);
    if (inputs > 0)
        mInputBuffer->allocate(samples);
    if (outputs > 0)
        mOutputBuffer->allocate(samples);
    // The views get no storage of their own; processPiece points their channels into the working
    // buffers for each sub-block.
    mInputView = QVLAudioBuffer<float>(inputs);
    mOutputView = QVLAudioBuffer<float>(outputs);
    // This is the longest piece processed at once: with 512 prepared, a host block of 1000 samples
    // runs as 512 and then 488.
    mPreparedBlockSize = static_cast<int>(samples);
}

void WMKAudioProcessor::applyLayoutRules(QVLAbstractDSP::HostConfig const& config)
{
    using Key = WMKParameterDefinition::LayoutKey;
    for (uint32_t i = 0; i < kNumParameters; ++i)
    {
        auto* p = mParameters[i];
        auto const& definition = parameterDefinitions[i];
        if (!definition.layoutRules.empty())
        {
            WMKParameterDefinition::LayoutRule const* rule = nullptr;
            // The most specific rule wins, with -1 standing for any layout. Input 3 and output 5
            // are looked up as (3, 5), (3, -1), (-1, 5) and finally (-1, -1).
            for (Key key : {Key{config.inputLayoutIndex, config.outputLayoutIndex}, Key{config.inputLayoutIndex, -1},
                            Key{-1, config.outputLayoutIndex}, Key{-1, -1}})
                if (auto found = definition.layoutRules.find(key); found != definition.layoutRules.end())
                {
                    rule = &found->second;
                    break;
                }
            // Modes 0 and 2 both pin the parameter to the rule's value and disable it; mode 2 also
            // hides it.
            if (rule != nullptr && (rule->mode == 0 || rule->mode == 2))
            {
                float const value = plainToNormalised(i, rule->value.get());
                p->setValue(value);
                p->sendValueChangedMessageToListeners(value);
                p->layoutEnabled.store(false);
                p->hidden.store(rule->mode == 2);
            }
            else
            {
                // A parameter that was already enabled keeps its value. One that was disabled by
                // layout or link returns to its default, so a pinned value does not linger after
                // the layout changes.
                if (!(p->layoutEnabled.load() && p->linkEnabled.load()))
                {
                    p->layoutEnabled.store(true);
                    float const reference = p->getDefaultValue();
                    p->setValue(reference);
                    p->sendValueChangedMessageToListeners(reference);
                }
                if (rule != nullptr)
                    p->hidden.store(false);
            }
        }
        // The exclusions are rebuilt from nothing, otherwise choices ruled out by the previous
        // channel counts would stay excluded.
        p->excludedValues.clear();
        for (auto const& [choice, configurations] : definition.channelRules)
        {
            // Both counts must match one listed configuration. A choice listed only for 2 in and 2
            // out is excluded with 1 in and 2 out, and a choice with an empty list is always
            // excluded.
            bool const available = std::any_of(configurations.begin(), configurations.end(), [&](auto const& c) {
                return c.numInputChannels == config.numInputChannels && c.numOutputChannels == config.numOutputChannels;
            });
            if (!available)
                p->excludedValues.insert(static_cast<float>(choice));
        }
    }
}

// Runs at the start of each block, before the check for a DSP host, so posted items such as a new
// MIDI map are taken even while blocks pass through.
void WMKAudioProcessor::drainAudioRings()
{
    for (auto& ring : audioRings)
        ring.drain(this);
}

// Telling the host runs JUCE's listeners under their lock and may post a
// message, so a change made inside a block (an HQ swap) is told from the
// message thread; elsewhere (preparation, reset) at once.
void WMKAudioProcessor::onLatencyChanged()
{
    if (mInBlock.load(std::memory_order_relaxed))
        mUpdateQueue.post([this](LockFreeAsyncUpdateQueue*) { reportLatency(); });
    else
        reportLatency();
}

void WMKAudioProcessor::reportLatency()
{
    // The latency is read when this runs, not when it was posted, and the host may have been
    // dropped in between, hence the null check.
    if (mDSPHost != nullptr)
        setLatencySamples(static_cast<int>(mDSPHost->getLatencySamples()));
}

void WMKAudioProcessor::publishDspInfo()
{
    AudioParamsForUI record;
    // The shared pointer keeps this engine alive while its fields are read, even if another
    // becomes active meanwhile.
    std::shared_ptr<QVLAbstractDSP> const engine = mDSPHost != nullptr ? mDSPHost->sharedActiveEngine() : nullptr;
    if (engine != nullptr)
    {
        auto const& config = mDSPHost->config();
        auto& a = record.audioParams;
        // The engine's own block size and rate are recorded beside the host's, since the two pairs
        // are separate values.
        a.blockSize = static_cast<int32_t>(engine->blockSize);
        a.sampleRate = engine->sampleRate;
        a.hostBlockSize = config.maxBlockSize;
        a.hostSampleRate = config.sampleRate;
        a.numInputChannels = config.numInputChannels;
        a.numOutputChannels = config.numOutputChannels;
        a.inputLayoutIndex = config.inputLayoutIndex;
        a.outputLayoutIndex = config.outputLayoutIndex;
        a.latencySamples = static_cast<int32_t>(mDSPHost->getLatencySamples());
        record.meterMessaging = engine->meterMessaging;
    }
    // Every buffer receives the same record, including the default one when there is no engine, so
    // old details do not remain.
    for (auto& buffer : dspInfo)
        buffer.write(record);
}

} // namespace juce
