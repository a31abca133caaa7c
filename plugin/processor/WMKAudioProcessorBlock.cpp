#include "plugin/processor/WMKAudioProcessor.h"

#include "dsp/core/QVLGuarded.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"

#include <algorithm>
#include <cmath>

namespace juce
{

void WMKAudioProcessor::processBlock(AudioBuffer<float>& buffer, MidiBuffer& midi)
{
    processBlockInternal(buffer, midi, processing);
}

void WMKAudioProcessor::processBlockBypassed(AudioBuffer<float>& buffer, MidiBuffer& midi)
{
    processBlockInternal(buffer, midi, bypassedByHost);
}

void WMKAudioProcessor::processBlockInternal(AudioBuffer<float>& buffer, MidiBuffer& midi, BypassState state) noexcept
{
    // Nothing may reach the host; the block keeps what was written so far.
    mInBlock.store(true, std::memory_order_relaxed);
    QVLGuarded::run([&] {
        drainAudioRings();
        if (mDSPHost == nullptr)
            return;
        int const n = buffer.getNumSamples();
        readMidi(midi, n);
        mBypassState = state;
        updateHostData();
        processSamples(buffer, n);
        notifyHostOfMidiChanges();
    });
    mInBlock.store(false, std::memory_order_relaxed);
}

void WMKAudioProcessor::readMidi(MidiBuffer const& midi, int numSamples)
{
    mChanges.clear();
    bool const armed = midiLearnArmed.load();
    int32_t const target = midiLearnTarget.load();
    QVLChecked<DecodedMidiEvent> candidate;
    for (auto const meta : midi)
    {
        auto const event = decodeMidiEvent(meta.data, meta.numBytes, meta.samplePosition, numSamples);
        if (!applyLearnedMidiEvent(event) && armed && target != -1)
            candidate = event;
    }
    // "HQ Mode" swaps engines, so it is never bound; nor is anything outside the table.
    if (candidate.isValid() && candidate.get().type != MidiMessageType::other && target >= 0 &&
        target < static_cast<int32_t>(kNumParameters) && target != static_cast<int32_t>(kHqModeIndex))
        learnBinding(candidate.get(), target);
}

bool WMKAudioProcessor::applyLearnedMidiEvent(DecodedMidiEvent const& event)
{
    auto const found = audioMidiMap.find({event.type, event.number});
    if (found == audioMidiMap.end())
        return false;
    int32_t const i = found->second;
    if (i < 0 || i >= static_cast<int32_t>(kNumParameters))
        return false;
    auto const index = static_cast<uint32_t>(i);
    auto* p = mParameters[index];
    auto const snapped = [&] { return snapParameterValue(index, normalisedToPlain(index, event.value)); };
    float v = 0.0f;
    if (event.type != MidiMessageType::note)
        v = snapped();
    else if (p->getNumSteps() == 2)
    {
        if (!event.noteOnOrOff)
            return false;
        v = event.noteOn ? 1.0f : 0.0f;
    }
    else
        v = event.noteOnOrOff && !event.noteOn ? 0.0f : snapped();
    if (!p->isValueAllowed(v))
        return false;
    mChanges.add(event.samplePosition, plainToNormalised(index, v), i);
    return true;
}

// A new key takes a spare node, so learning allocates nothing here; the
// message thread stores the binding with the project and tops the spares up.
void WMKAudioProcessor::learnBinding(DecodedMidiEvent const& candidate, int32_t target)
{
    MidiMapKey const key{candidate.type, candidate.number};
    bool bound = true;
    if (auto const found = audioMidiMap.find(key); found != audioMidiMap.end())
        found->second = target;
    else if (!mSpareBindingNodes.empty())
    {
        auto node = mSpareBindingNodes.extract(mSpareBindingNodes.begin());
        node.key() = key;
        node.mapped() = target;
        audioMidiMap.insert(std::move(node));
    }
    else
        bound = false;
    applyLearnedMidiEvent(candidate);
    // Eight bytes beside the pointer: the job fits std::function's own storage.
    struct Learned
    {
        int16_t type;
        int16_t number;
        int16_t target;
        bool bound;
    } const learned{static_cast<int16_t>(key.first), static_cast<int16_t>(key.second), static_cast<int16_t>(target),
                    bound};
    static_assert(sizeof(Learned) <= sizeof(void*));
    mUpdateQueue.post([this, learned](LockFreeAsyncUpdateQueue*) {
        storeLearnedBinding({static_cast<MidiMessageType>(learned.type), learned.number}, learned.target,
                            learned.bound);
    });
}

void WMKAudioProcessor::updateHostData()
{
    mHostData = HostData{};
    auto* head = getPlayHead();
    if (head == nullptr)
    {
        mBlockStartHostData = mHostData;
        return;
    }
    if (auto const position = head->getPosition())
    {
        mHostData.playing = position->getIsPlaying();
        if (position->getIsPlaying() != mDSPHost->isPlaying())
            postPlaybackRefresh(position->getIsPlaying());
        if (auto const rate = position->getFrameRate())
            mHostData.frameRate = frameRateCode(*rate);
        if (auto const seconds = position->getTimeInSeconds())
            mHostData.timeInSeconds = *seconds;
        auto const bpm = position->getBpm();
        auto const ppq = position->getPpqPosition();
        if (bpm && ppq)
        {
            mHostData.bpm = *bpm;
            mHostData.ppqPosition = *ppq;
            postHostTempoAndPosition(*ppq, *bpm);
        }
    }
    mBlockStartHostData = mHostData;
}

void WMKAudioProcessor::processSamples(AudioBuffer<float>& buffer, int numSamples)
{
    size_t nextChange = 0;
    if (numSamples == 0)
    {
        // Nothing to process, but MIDI-driven values still take effect: the
        // DSP receives them with the next block.
        for (auto const& change : mChanges.changes())
            mParameters[static_cast<size_t>(change.index)]->setValue(change.value);
        return;
    }
    mAudioCpuUsage->begin();
    // A host block longer than the working storage is processed in pieces.
    int const piece = std::max(mPreparedBlockSize, 1);
    for (int start = 0; start < numSamples; start += piece)
        processPiece(buffer, start, std::min(numSamples, start + piece), nextChange);
    mAudioCpuUsage->end(mDSPHost->config().sampleRate * 0.1 / static_cast<double>(numSamples));
}

void WMKAudioProcessor::processPiece(AudioBuffer<float>& buffer, int start, int end, size_t& nextChange)
{
    auto const count = static_cast<uint32_t>(end - start);
    auto const inputs = std::min<uint32_t>(mInputBuffer->numChannels,
                                           static_cast<uint32_t>(std::max(getChannelCountOfBus(true, 0), 0)));
    auto const outputs = std::min<uint32_t>(mOutputBuffer->numChannels,
                                            static_cast<uint32_t>(std::max(getChannelCountOfBus(false, 0), 0)));
    auto const available = static_cast<uint32_t>(buffer.getNumChannels());
    for (uint32_t c = 0; c < std::min(inputs, available); ++c)
        std::copy_n(buffer.getReadPointer(static_cast<int>(c), start), count, mInputBuffer->channels[c]);

    auto const changes = mChanges.changes();
    for (int s = start; s < end;)
    {
        applyChangesAt(s, nextChange);
        int const e = nextChange < changes.size() ? std::min(changes[nextChange].position, end) : end;
        auto const offset = static_cast<uint32_t>(s - start);
        for (uint32_t c = 0; c < mInputView.numChannels; ++c)
            mInputView.channels[c] = mInputBuffer->channels[c] + offset;
        for (uint32_t c = 0; c < mOutputView.numChannels; ++c)
            mOutputView.channels[c] = mOutputBuffer->channels[c] + offset;
        mInputView.stride = mInputBuffer->stride;
        mOutputView.stride = mOutputBuffer->stride;
        takeSnapshot();
        if (mBypassState.isValid() && mBypassState.get() == bypassedByHost)
        {
            mPendingValues[0] = QVLChecked<float>{};
            mCurrentValues[0] = 0.0f;
        }
        passTransport(s);
        handOver();
        if (e != s)
            mDSPHost->process(mInputView, mOutputView, static_cast<uint32_t>(e - s), false);
        s = e;
    }

    for (uint32_t c = 0; c < std::min(outputs, available); ++c)
        std::copy_n(mOutputBuffer->channels[c], count, buffer.getWritePointer(static_cast<int>(c), start));
}

void WMKAudioProcessor::applyChangesAt(int position, size_t& nextChange)
{
    auto const changes = mChanges.changes();
    while (nextChange < changes.size() && changes[nextChange].position <= position)
    {
        auto const& change = changes[nextChange++];
        mParameters[static_cast<size_t>(change.index)]->setValue(change.value);
    }
}

void WMKAudioProcessor::passTransport(int subBlockStart)
{
    if (subBlockStart != 0)
    {
        double const dt = subBlockStart / mDSPHost->config().sampleRate;
        auto const& start = mBlockStartHostData;
        if (start.timeInSeconds.isValid())
            mHostData.timeInSeconds = start.timeInSeconds.get() + dt;
        if (start.ppqPosition.isValid() && start.bpm.isValid())
            mHostData.ppqPosition = start.ppqPosition.get() + dt * start.bpm.get() / 60.0;
        mHostData.frameRate = QVLChecked<int32_t>{};
        mHostData.playing = QVLChecked<bool>{};
    }
    auto& engine = mDSPHost->activeEngine();
    // Hosts switch offline rendering on and off between blocks (an LV2 host through its free-wheeling port).
    engine.setNonRealtime(isNonRealtime());
    if (mHostData.timeInSeconds.isValid())
        engine.setTimeInSeconds(mHostData.timeInSeconds.get());
    if (mHostData.ppqPosition.isValid() && mHostData.bpm.isValid())
        engine.setTempoAndPpqPosition(mHostData.ppqPosition.get(), mHostData.bpm.get());
    if (mHostData.frameRate.isValid())
        engine.setFrameRate(mHostData.frameRate.get());
    if (mHostData.playing.isValid())
        mDSPHost->setPlaying(mHostData.playing.get());
}

void WMKAudioProcessor::takeSnapshot() noexcept
{
    for (uint32_t i = 0; i < kNumParameters; ++i)
    {
        auto* p = mParameters[i];
        mPendingValues[i] = QVLChecked<float>{};
        if (mHandsOverPreviousValue[i])
            mPendingValues[i] = snapParameterValue(i, p->audioSeenValue.exchange(p->plainValue.load()));
        mCurrentValues[i] = p->getSnappedValue();
    }
}

// Asked after each hand-over: passing "HQ Mode" may swap the engine.
bool WMKAudioProcessor::engineHolds(uint32_t index, float value) const noexcept
{
    auto const& held = mDSPHost->activeEngine().parameterStates;
    return index < held.size() && held[index].value == value;
}

// A value the engine already holds is not passed again: the engine would
// ignore it anyway. "HQ Mode" always is, as a swap refused while another one
// runs is asked for again with each block.
void WMKAudioProcessor::handOver() noexcept
{
    for (uint32_t i = 0; i < kNumParameters; ++i)
    {
        auto& pending = mPendingValues[i];
        auto& current = mCurrentValues[i];
        if (pending.isValid() && current.isValid() && !(pending.get() == current.get()))
            mDSPHost->setParameter(i, pending.get(), false);
        if (current.isValid() && (i == kHqModeIndex || !engineHolds(i, current.get())))
            mDSPHost->setParameter(i, current.get(), false);
        pending = QVLChecked<float>{};
        current = QVLChecked<float>{};
    }
}

// One waiting notification reports every flagged parameter, so a stalled
// message thread never sees the queue fill up and a learned binding always
// reaches the plug-in state.
void WMKAudioProcessor::notifyHostOfMidiChanges()
{
    auto const changes = mChanges.changes();
    if (changes.empty())
        return;
    std::array<bool, kNumParameters> changed{};
    for (auto const& change : changes)
        changed[static_cast<size_t>(change.index)] = true;
    for (uint32_t i = 0; i < kNumParameters; ++i)
        if (changed[i])
            mParameters[i]->midiChangePending.exchange(true);
    if (!mNotificationWaiting.exchange(true))
        mUpdateQueue.post([this](LockFreeAsyncUpdateQueue*) { runMessageThreadNotification(); });
}

void WMKAudioProcessor::storeLearnedBinding(MidiMapKey key, int32_t target, bool boundOnAudioThread)
{
    MidiMap map = mPluginState.getMidiMap();
    map[key] = target;
    mPluginState.setMidiMap(map);
    midiMapChanged.emit();
    // With no spare node left the audio thread could not bind: it gets the whole map.
    if (!boundOnAudioThread)
        sendMidiMapToAudio(std::move(map));
    if (audioRings[0].mayPost())
        audioRings[0].push([spares = std::make_shared<MidiMap>(spareBindingNodes())](WMKAudioProcessor* processor) {
            // merge relinks the nodes whose keys are missing; it allocates nothing.
            processor->mSpareBindingNodes.merge(*spares);
        });
}

MidiMap WMKAudioProcessor::spareBindingNodes()
{
    MidiMap spares;
    for (int32_t i = 0; i < kSpareBindingNodes; ++i)
        spares.emplace(MidiMapKey{MidiMessageType::other, i}, -1);
    return spares;
}

void WMKAudioProcessor::runMessageThreadNotification()
{
    mNotificationWaiting.exchange(false);
    for (auto* p : mParameters)
    {
        if (!p->midiChangePending.exchange(false))
            continue;
        p->beginGestureForSource(2);
        p->endGestureForSource(2);
        p->sendValueChangedMessageToListeners(p->getValue());
    }
}

void WMKAudioProcessor::reset()
{
    QVLGuarded::run([&] {
        if (mDSPHost != nullptr)
        {
            takeSnapshot();
            mPendingValues[0] = QVLChecked<float>{};
            mCurrentValues[0] = QVLChecked<float>{};
            handOver();
            mDSPHost->reset();
        }
    });
    postVisualReset();
}

// Items for the editor. Each ring is posted to only while its consumer runs,
// so nothing is posted while no editor is open. The items capture plain values
// and fit the rings' inline storage, so posting allocates nothing.

template <typename Item>
void WMKAudioProcessor::postToEditor(size_t ring, Item&& item) noexcept
{
    if (mEditorRings[ring].mayPost())
        mEditorRings[ring].push(std::forward<Item>(item));
}

// A stop changes nothing on the editor, so only a start is posted.
void WMKAudioProcessor::postPlaybackRefresh(bool playing) noexcept
{
    if (playing)
        postToEditor(1, [](WMKEditorPort* editor) { editor->refreshForPlaybackStart(); });
}

void WMKAudioProcessor::postHostTempoAndPosition(double ppqPosition, double bpm) noexcept
{
    postToEditor(0, [bpm](WMKEditorPort* editor) { editor->setHostTempo(bpm); });
    postToEditor(1, [ppqPosition, bpm](WMKEditorPort* editor) { editor->setHostPosition(ppqPosition, bpm); });
}

void WMKAudioProcessor::postVisualReset() noexcept
{
    postToEditor(1, [](WMKEditorPort* editor) { editor->resetVisuals(); });
}

} // namespace juce
