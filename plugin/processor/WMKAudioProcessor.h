#pragma once

#include "engine/handover/AudioParamsForUI.h"
#include "plugin/processor/CPUUsage.h"
#include "plugin/LockFreeAsyncUpdateQueue.h"
#include "plugin/processor/MidiDecoding.h"
#include "plugin/MidiMapTypes.h"
#include "plugin/processor/ParameterChangeMap.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLChecked.h"
#include "engine/host/QVLPublicDSP.h"
#include "plugin/WMKAudioParameter.h"
#include "engine/handover/WMKCommandRing.h"
#include "plugin/processor/WMKEditorPort.h"
#include "plugin/state/WMKParameterManager.h"
#include "plugin/WMKPluginState.h"
#include "plugin/state/WMKPresetController.h"
#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKStateOwner.h"
#include "engine/handover/WMKTripleBuffer.h"
#include "plugin/state/WMKUndoManager.h"
#include "vector/QVLSelection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace juce
{
/**
    The plug-in's audio processor, created by the host wrapper (construction,
    state and preparation on the host's threads for them; block processing on
    the audio thread).

    It owns the 48 host parameters, the plug-in state with the MIDI-learn map,
    undo, presets and the DSP host that runs the product engine. Per block it
    applies learned MIDI, snapshots the parameters into the DSP host in
    sub-blocks cut at MIDI-driven changes, and reports MIDI-driven changes to
    the host from the message thread.

    When the vector library found no usable processor at load, it stays in a
    pass-through state: no DSP host, no vector call, audio unchanged.

    It knows an open editor only as a WMKEditorPort, the consumer of its two
    rings to the editor; the editor itself comes from a factory handed in at
    construction.
*/
class WMKAudioProcessor : public AudioProcessor, public WMKStateOwner, private AsyncUpdater
{
public:
    static constexpr uint32_t kNumParameters = WMKStateOwner::kNumParameters;
    static constexpr uint32_t kHqModeIndex = 43;

    enum BypassState : int32_t
    {
        bypassedByHost = 0,
        processing = 1
    };

    using MidiMessageType = ::MidiMessageType;
    using WMKPluginState = juce::WMKPluginState;
    using AudioParamsForUI = ::AudioParamsForUI;
    using LockFreeAsyncUpdateQueue = ::LockFreeAsyncUpdateQueue;
    using CPUUsage = ::CPUUsage;
    /** Makes the editor window for the processor (message thread); the host owns what it returns. */
    using EditorFactory = std::function<AudioProcessorEditor*(WMKAudioProcessor&)>;
    using EditorRing = WMKCommandRing<WMKEditorPort>;
    using AudioRing = WMKCommandRing<WMKAudioProcessor>;

    /**
        engineFactory builds the product engine for the DSP host; an empty
        factory leaves the processor without DSP host (audio passes through).
        startupFailure is the vector library's start-up record: a non-empty
        text puts the processor into its pass-through state. editorFactory
        makes the editor; without one the processor has no editor.
    */
    explicit WMKAudioProcessor(QVLPublicDSP::EngineFactory engineFactory,
                               std::string startupFailure = vQVL_startupFailure(),
                               EditorFactory editorFactory = {});
    ~WMKAudioProcessor() override;

    // juce::AudioProcessor
    const String getName() const override;
    StringArray getAlternateDisplayNames() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    void processBlockBypassed(AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    void reset() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const String getProgramName(int index) override;
    void changeProgramName(int index, const String& newName) override;
    void getStateInformation(MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // WMKStateOwner
    AudioProcessor& getAudioProcessor() override { return *this; }
    std::span<WMKAudioParameter* const> getHostParameters() const override { return mParameters; }
    int getMainInputChannelCount() const override { return getMainBusNumInputChannels(); }
    int getMainOutputChannelCount() const override { return getMainBusNumOutputChannels(); }
    WMKPluginState& getPluginState() override { return mPluginState; }
    void onFavouritePresetChanged() override;

    /** Every block goes through here; bypass forces "Master On/Off" to 0 in the values handed over. */
    void processBlockInternal(AudioBuffer<float>& buffer, MidiBuffer& midi, BypassState state) noexcept;

    /** Slot of the plug-in state's replacement: hands the stored MIDI map to the audio thread. */
    void midiMapUpdated();
    /**
        Message thread: makes map the bindings block processing consults, through
        audioRings[0]. The audio thread swaps it in, so it neither allocates nor
        frees; the bindings it replaced stay in the ring's slot and are destroyed
        here when the slot is reused. A full ring drops the map.
    */
    void sendMidiMapToAudio(MidiMap map);
    /** Slot of the DSP host's latencyChanged: reports the latency to the host, from the message thread when in a block. */
    void onLatencyChanged();
    /** Publishes the current audio description to both DSP-information buffers. */
    void publishDspInfo();

    /** The pass-through state's reason (the vector library's start-up failure); empty otherwise. */
    std::string const& getStartupFailure() const noexcept { return mStartupFailure; }
    /** The latest preparation error, kept for diagnostics; empty when none happened. */
    std::string getLastPrepareError() const;
    /** The DSP host, or null before preparation and in pass-through. */
    std::shared_ptr<QVLPublicDSP> getDspHost() const noexcept { return mDSPHost; }
    WMKParameterManager& getParameterManager() noexcept { return mParameterManager; }
    WMKUndoManager& getUndoManager() noexcept { return mUndoManager; }
    std::shared_ptr<WMKPresetController> const& getPresetController() const noexcept { return mPresetController; }

    /**
        The two rings to an open editor, both posted to only while their
        consumer is active: the editor's UI tick drains the first (message
        thread), its render callback the second (render thread).
    */
    std::array<EditorRing, 2>& getEditorRings() noexcept { return mEditorRings; }
    /** The load records of block processing and of the editor's rendering, shared with the editor. */
    std::shared_ptr<CPUUsage> const& getAudioCpuUsage() const noexcept { return mAudioCpuUsage; }
    std::shared_ptr<CPUUsage> const& getRenderCpuUsage() const noexcept { return mRenderCpuUsage; }

    /**
        Keeps the editor's parsed drawing description for the processor's
        lifetime, so that later editors of this processor find it parsed. The
        first call runs load and stores its result; every later call does
        nothing. When load throws, the exception passes to the caller and the
        next call tries again. Message thread.
    */
    void keepDrawingDescription(std::function<std::shared_ptr<void const>()> const& load);
    /** What keepDrawingDescription stored; null before its first call. Message thread. */
    std::shared_ptr<void const> const& getDrawingDescription() const noexcept { return mDrawingDescription; }

    /**
        The host's language text, "en" unless set: JUCE 7.0.5's processor base
        has none and no Linux wrapper sets one. Message thread.
    */
    String const& getHostLanguage() const noexcept { return mHostLanguage; }
    void setHostLanguage(String language) { mHostLanguage = std::move(language); }

    /** Emitted on the message thread after the MIDI-learn map changed. */
    WMKSignals::Signal<void()> midiMapChanged;

    std::array<AudioRing, 2> audioRings{AudioRing{false}, AudioRing{false}};
    std::array<WMKTripleBuffer<AudioParamsForUI>, 2> dspInfo;

    /** Written by the editor (message thread), read once per block. */
    std::atomic<bool> midiLearnArmed{false};
    std::atomic<int32_t> midiLearnTarget{-1};
    /** The bindings block processing consults; audio thread only after construction. */
    MidiMap audioMidiMap;

private:
    struct HostData
    {
        QVLChecked<bool> playing;
        QVLChecked<double> bpm;
        QVLChecked<int32_t> frameRate;
        QVLChecked<double> timeInSeconds;
        QVLChecked<double> ppqPosition;
    };

    static BusesProperties defaultBuses();
    void createParameters();
    float startValue(uint32_t index, WMKPresetController::Preset const* favourite) const;

    QVLAbstractDSP::HostConfig makeHostConfig(double sampleRate, int maxBlockSize) const;
    void buildDspHost(QVLAbstractDSP::HostConfig const& config);
    void keepOrDropAfterFailure(QVLAbstractDSP::HostConfig const& config, char const* what);
    void prepareWorkingStorage(QVLAbstractDSP::HostConfig const& config);
    void applyLayoutRules(QVLAbstractDSP::HostConfig const& config);
    void drainAudioRings();
    void applyRestoredHqMode();
    void pushValuesToDspHost();

    void readMidi(MidiBuffer const& midi, int numSamples);
    bool applyLearnedMidiEvent(DecodedMidiEvent const& event);
    void learnBinding(DecodedMidiEvent const& candidate, int32_t target);
    void updateHostData();
    void processSamples(AudioBuffer<float>& buffer, int numSamples);
    void processPiece(AudioBuffer<float>& buffer, int start, int end, size_t& nextChange);
    void applyChangesAt(int position, size_t& nextChange);
    void passTransport(int subBlockStart);
    void takeSnapshot() noexcept;
    void handOver() noexcept;
    bool engineHolds(uint32_t index, float value) const noexcept;
    void notifyHostOfMidiChanges();
    template <typename Item>
    void postToEditor(size_t ring, Item&& item) noexcept;
    void postPlaybackRefresh(bool playing) noexcept;
    void postHostTempoAndPosition(double ppqPosition, double bpm) noexcept;
    void postVisualReset() noexcept;
    void runMessageThreadNotification();
    /** Tells the host the DSP host's latency (not on the audio thread). */
    void reportLatency();
    /** Message thread: stores a binding learned on the audio thread with the plug-in state. */
    void storeLearnedBinding(MidiMapKey key, int32_t target, bool boundOnAudioThread);
    /** Spare map nodes for the audio thread's next bindings. */
    static MidiMap spareBindingNodes();
    void handleAsyncUpdate() override;

    std::shared_ptr<QVLPublicDSP> mDSPHost;
    std::mutex mDSPMutex;
    std::unique_ptr<QVLAudioBuffer<float>> mInputBuffer;
    std::unique_ptr<QVLAudioBuffer<float>> mOutputBuffer;
    QVLAudioBuffer<float> mInputView{0u};
    QVLAudioBuffer<float> mOutputView{0u};
    /** Samples per channel of the working storage; longer host blocks are processed in pieces. */
    int mPreparedBlockSize = 0;
    std::array<WMKAudioParameter*, kNumParameters> mParameters{};
    std::array<WMKAudioParameterUI*, kNumParameters> mParametersUI{};
    WMKPluginState mPluginState;
    WMKUndoManager mUndoManager;
    WMKParameterManager mParameterManager;
    std::shared_ptr<WMKPresetController> mPresetController;
    HostData mHostData;
    HostData mBlockStartHostData;
    std::array<QVLChecked<float>, kNumParameters> mCurrentValues;
    std::array<QVLChecked<float>, kNumParameters> mPendingValues;
    /** Parameters whose definition's valueMode is 1: the DSP also receives the value before the latest change. */
    std::array<bool, kNumParameters> mHandsOverPreviousValue{};
    QVLChecked<BypassState> mBypassState;
    LockFreeAsyncUpdateQueue mUpdateQueue;
    ParameterChangeMap mChanges;
    /** True while the audio thread is inside a block; read by slots that the block may call. */
    std::atomic<bool> mInBlock{false};
    /** Set while one host notification waits on the message thread; it reports every flagged parameter. */
    std::atomic<bool> mNotificationWaiting{false};
    /**
        Map nodes made off the audio thread, so that learning binds a new key
        without allocating: learnBinding moves one into audioMidiMap, and the
        message thread tops them up after each learned binding. Their keys
        are (other, i), which no binding uses. Audio thread after construction.
    */
    MidiMap mSpareBindingNodes;
    static constexpr int32_t kSpareBindingNodes = 4;
    QVLPublicDSP::EngineFactory mEngineFactory;
    EditorFactory const mEditorFactory;
    std::array<EditorRing, 2> mEditorRings{EditorRing{true}, EditorRing{true}};
    std::shared_ptr<CPUUsage> const mAudioCpuUsage = std::make_shared<CPUUsage>();
    std::shared_ptr<CPUUsage> const mRenderCpuUsage = std::make_shared<CPUUsage>();
    std::string const mStartupFailure;
    std::once_flag mDrawingDescriptionOnce;
    std::shared_ptr<void const> mDrawingDescription;
    String mHostLanguage{"en"};
    mutable std::mutex mErrorMutex;
    std::string mLastPrepareError;
};
} // namespace juce
