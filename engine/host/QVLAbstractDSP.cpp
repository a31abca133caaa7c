/*
 * Base behaviour for a tree of audio processors. The constructor derives block sizes, rates and
 * channel configurations from the host's values and sets up parameter, meter and reset state.
 * During playback, transport setters store a value and pass it down to the children,
 * updateUiAttached refreshes the UI state, and endBlock closes the block's change tracking. Resets
 * and latency queries walk the same tree, so a call on the root reaches the nested children.
 */
#include "engine/host/QVLAbstractDSP.h"

#include <algorithm>
#include <stdexcept>

namespace
{

// Negative counts become 0; a bare cast would turn -1 into 4294967295. The constructor uses it for
// the maximum block size too.
uint32_t channelCount(int32_t n) { return static_cast<uint32_t>(std::max(n, 0)); }

} // namespace

// A factor of 0 runs at the host rate, like 1, but only 0 leaves oversampled false. With 512
// samples at 48000 Hz and factor 4, blockSize is 2048 and sampleRate 192000, and dividing by the
// factor gives back 512 and 48000.
QVLAbstractDSP::QVLAbstractDSP(HostConfig const& configuration, uint32_t factor,
                               QVLDspParameterDescriptor const* descriptors, uint32_t parameterCount,
                               uint32_t numHostMeters, uint32_t numMeterIds, ValueFunction snap,
                               ValueFunction toNormalised)
    : hostConfig(configuration),
      blockSize(channelCount(configuration.maxBlockSize) * std::max(factor, 1u)),
      sampleRate(configuration.sampleRate * static_cast<double>(std::max(factor, 1u))),
      numInputChannels(configuration.numInputChannels),
      numOutputChannels(configuration.numOutputChannels),
      numAuxInputChannels(configuration.numAuxInputChannels),
      oversamplingFactor(factor),
      hostBlockSize(factor != 0 ? blockSize / factor : blockSize),
      hostSampleRate(factor != 0 ? sampleRate / static_cast<double>(factor) : sampleRate),
      numParameters(parameterCount),
      snapValue(std::move(snap)),
      plainToNormalised(std::move(toNormalised))
{
    parameterStates.reserve(numParameters);
    // descriptors must hold at least parameterCount entries. Defaults are stored as given, without
    // going through snapValue.
    for (uint32_t i = 0; i < numParameters; ++i)
    {
        float const d = descriptors[i].defaultValue;
        parameterStates.push_back(ParameterState{d, d, true, false, false, false});
    }

    resetter = std::make_shared<QVLResetter>();
    uint32_t const inputs = channelCount(numInputChannels);
    uint32_t const widest = std::max(inputs, channelCount(numOutputChannels));
    // The configurations share one resetter, so reset() needs only its module list. With 1 input
    // and 2 outputs, config gets 2 channels and inputConfig 1; auxiliary inputs do not count
    // towards the widest.
    config = {blockSize, sampleRate, resetter, widest};
    inputConfig = {blockSize, sampleRate, resetter, inputs};
    monoConfig = {blockSize, sampleRate, resetter, 1};
    stereoConfig = {blockSize, sampleRate, resetter, 2};
    hostRateConfig = {hostBlockSize, hostSampleRate, resetter, widest};

    hostMeterValues.assign(numHostMeters, 0.0f);
    meterMessaging = std::make_shared<MeterMessaging>(numMeterIds);

    oversampled = oversamplingFactor != 0;
    playing.changed = true;
    uiAttached.changed = true;
}

QVLAbstractDSP::~QVLAbstractDSP() = default;

void QVLAbstractDSP::process64(QVLAudioBuffer<double> const*, QVLAudioBuffer<double>*, QVLAudioBuffer<double> const*,
                               uint32_t, bool)
{
    throw std::runtime_error("Unimplemented 64-bit process function!");
}

void QVLAbstractDSP::afterProcess(QVLAudioBuffer<float>*, uint32_t) noexcept {}

void QVLAbstractDSP::reservedHook1() noexcept {}

void QVLAbstractDSP::reset() noexcept
{
    // Own modules go first, then this object's markForReset, then the children, each repeating the
    // same order for its own subtree.
    for (auto* module : resetter->modules)
        module->reset();
    markForReset();
    for (auto const& child : children)
        child->reset();
}

void QVLAbstractDSP::resetInPlace() noexcept
{
    reset();
}

void QVLAbstractDSP::reservedHook2() noexcept {}

void QVLAbstractDSP::onParameterLink(WMKMetaParameter*, WMKMetaParameter*) {}

// Own latency plus that of the whole subtree: 64 here with children of 32 and 16 gives 112.
int32_t QVLAbstractDSP::getTotalLatencySamples() const noexcept
{
    auto total = static_cast<int32_t>(latencySamples);
    for (auto const& child : children)
        total += child->getTotalLatencySamples();
    return total;
}

int32_t QVLAbstractDSP::getLatencySamples() const noexcept
{
    auto total = static_cast<int32_t>(latencySamples);
    for (auto const& child : children)
        total += child->getLatencySamples();
    return total;
}

std::optional<QVLAbstractDSP::Latency> QVLAbstractDSP::latencyWithFactor(uint32_t) const
{
    // An empty result, unlike 0, cannot be mistaken for a real latency.
    return std::nullopt;
}

void QVLAbstractDSP::reservedHook4() noexcept {}

int32_t QVLAbstractDSP::reservedQuery() noexcept { return 0; }

void QVLAbstractDSP::updateUiAttached() noexcept
{
    // Without a meterMessaging object the UI counts as detached.
    uiAttached.update(meterMessaging && meterMessaging->isAttached());
    // Stages start clean when the host starts playing in real time.
    if (playing.changed && playing.value && !nonRealtime)
        markForReset();
    for (auto const& child : children)
        child->updateUiAttached();
}

void QVLAbstractDSP::endBlock() noexcept
{
    for (auto& s : parameterStates)
        s.endBlock();
    playing.endBlock();
    uiAttached.endBlock();
    bpmChanged = false;
    for (auto const& child : children)
        child->endBlock();
}

void QVLAbstractDSP::markForReset() noexcept {}

// index must be below numParameters, as the access is unchecked. The value is compared before
// snapping, so an unchanged one costs no snapValue call. Unlike the transport setters, this does
// not forward to the children.
void QVLAbstractDSP::setParameter(uint32_t index, float value, bool snap)
{
    ParameterState& s = parameterStates[index];
    if (value == s.value)
        return;
    // A raw change that snaps back onto the stored value is no change.
    s.update(snap ? snapValue(index, value) : value);
}

void QVLAbstractDSP::setTempoAndPpqPosition(double newPpqPosition, double newBpm) noexcept
{
    // Compare before bpm is overwritten, or the change would be lost. The flag lasts until
    // endBlock or the next call here.
    bpmChanged = newBpm != bpm;
    ppqPosition = newPpqPosition;
    bpm = newBpm;
    for (auto const& child : children)
        child->setTempoAndPpqPosition(newPpqPosition, newBpm);
}

void QVLAbstractDSP::setPlaying(bool isPlaying) noexcept
{
    playing.update(isPlaying);
    for (auto const& child : children)
        child->setPlaying(isPlaying);
}

void QVLAbstractDSP::setTimeInSeconds(double seconds) noexcept
{
    timeInSeconds = seconds;
    for (auto const& child : children)
        child->setTimeInSeconds(seconds);
}

void QVLAbstractDSP::setNonRealtime(bool isNonRealtime) noexcept
{
    nonRealtime = isNonRealtime;
    for (auto const& child : children)
        child->setNonRealtime(isNonRealtime);
}

void QVLAbstractDSP::setFrameRate(int32_t newFrameRate) noexcept
{
    frameRate = newFrameRate;
    for (auto const& child : children)
        child->setFrameRate(newFrameRate);
}
