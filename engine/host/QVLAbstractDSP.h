#pragma once

#include "engine/handover/MeterMessaging.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/core/QVLChangeTracked.h"
#include "definitions/QVLDspParameterDescriptor.h"
#include "dsp/buffers/QVLLatencySanitizer.h"
#include "dsp/core/QVLResetter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WMKMetaParameter;

/**
    Base of every DSP engine that the DSP host owns and runs (built and
    destroyed off the audio thread; setters, hooks, process and endBlock on the
    audio thread).

    It keeps what every engine needs around its signal processing: the host
    configuration and the rates derived from the oversampling factor, a
    change-tracked state per parameter, the host's transport data, the reset
    registry shared by all the engine's modules, ready-made module
    configurations, the meter transport, the values for the host's meters, the
    engine's latency and the child engines, which every setter and hook reaches
    in order. Per block the driver calls the setters, updateUiAttached,
    process and afterProcess, then endBlock; the flags read inside process
    describe exactly the changes since the previous endBlock.
*/
class QVLAbstractDSP
{
public:
    /** The audio configuration an engine is built for. */
    struct HostConfig
    {
        int32_t maxBlockSize = 0;
        double sampleRate = 0.0;
        int32_t numInputChannels = 0;
        int32_t numOutputChannels = 0;
        int32_t numAuxInputChannels = 0;
        int32_t inputLayoutIndex = -1;
        int32_t outputLayoutIndex = -1;
        int32_t auxInputLayoutIndex = -1;
        /** One channel-type code per input channel. */
        std::vector<int32_t> inputChannelTypes;
        /** The host framework's wrapper type 1..8, 0 outside that range. */
        int32_t wrapperType = 0;

        bool operator==(HostConfig const&) const = default;
    };

    /** An engine's latency as the DSP host reads it: its own at its own rate, and whether it runs oversampled. */
    struct Latency
    {
        int32_t samples = 0;
        bool oversampled = false;
    };

    /** A change-tracked parameter value; `previous` is the value before the latest change of this block. */
    using ParameterState = QVLChangeTracked<float>;
    /** A change-tracked boolean. */
    using FlagState = QVLChangeTracked<bool>;

    using ValueFunction = std::function<float(uint32_t, float)>;

    /**
        Copies the configuration, derives the engine's rates, starts every
        parameter at its descriptor's default marked changed, and creates the
        reset registry, the configurations, the host meter values and the meter
        transport. Throws std::bad_alloc and std::length_error ("vector").
    */
    QVLAbstractDSP(HostConfig const& config, uint32_t oversamplingFactor, QVLDspParameterDescriptor const* descriptors,
                   uint32_t numParameters, uint32_t numHostMeters, uint32_t numMeterIds, ValueFunction snapValue,
                   ValueFunction plainToNormalised);

    virtual ~QVLAbstractDSP();

    QVLAbstractDSP(QVLAbstractDSP const&) = delete;
    QVLAbstractDSP& operator=(QVLAbstractDSP const&) = delete;

    /** Double-precision processing; throws std::runtime_error unless the engine implements it. */
    virtual void process64(QVLAudioBuffer<double> const* input, QVLAudioBuffer<double>* output,
                           QVLAudioBuffer<double> const* auxInput, uint32_t numSamples, bool auxFlag);
    /** Writes numSamples samples into every output channel. */
    virtual void process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output,
                         QVLAudioBuffer<float> const* auxInput, uint32_t numSamples, bool auxFlag) noexcept = 0;
    /** Called by the host right after every process call. */
    virtual void afterProcess(QVLAudioBuffer<float>* output, uint32_t numSamples) noexcept;
    virtual void reservedHook1() noexcept;
    /** Resets every registered module in registration order, then markForReset, then the children. */
    virtual void reset() noexcept;
    /**
        Audio thread (the host's restart after a fault): resets as reset()
        does but builds and allocates nothing. A part that reset() would build
        for the first block comes as it does during playback. The default is
        reset(), for engines whose reset builds nothing.
    */
    virtual void resetInPlace() noexcept;
    virtual void reservedHook2() noexcept;
    /** Called when a parameter linked to another by an engine-handled link changes. */
    virtual void onParameterLink(WMKMetaParameter* target, WMKMetaParameter* source);
    virtual int32_t getTotalLatencySamples() const noexcept;
    /** Own latency plus the children's, at the engine's own rate. */
    virtual int32_t getLatencySamples() const noexcept;
    /** getLatencySamples() and oversampled. */
    Latency latency() const noexcept { return {getLatencySamples(), oversampled}; }
    /**
        Thread that builds engines: the latency an engine of this kind built
        for this host configuration with factor has, when it is known without
        building one. None by default.
    */
    virtual std::optional<Latency> latencyWithFactor(uint32_t factor) const;
    virtual void reservedHook4() noexcept;
    virtual int32_t reservedQuery() noexcept;
    /** Follows the meter transport's attached flag; a real-time start of playback marks for reset. */
    virtual void updateUiAttached() noexcept;
    /** Clears this block's change flags. */
    virtual void endBlock() noexcept;
    virtual void markForReset() noexcept;

    /**
        Records a new value for parameter index (< numParameters), snapped to
        its grid when snap is true. Throws std::bad_function_call when snap is
        asked for without a snapping function.
    */
    void setParameter(uint32_t index, float value, bool snap);
    void setTempoAndPpqPosition(double newPpqPosition, double newBpm) noexcept;
    void setPlaying(bool isPlaying) noexcept;
    void setTimeInSeconds(double seconds) noexcept;
    void setNonRealtime(bool isNonRealtime) noexcept;
    void setFrameRate(int32_t newFrameRate) noexcept;

    HostConfig hostConfig;
    /** Largest block at the engine's own rate. */
    uint32_t blockSize;
    /** The engine's own rate. */
    double sampleRate;
    int32_t numInputChannels;
    int32_t numOutputChannels;
    int32_t numAuxInputChannels;
    /** 0 means none. */
    uint32_t oversamplingFactor;
    uint32_t hostBlockSize;
    double hostSampleRate;
    uint32_t numParameters;
    ValueFunction snapValue;
    ValueFunction plainToNormalised;
    std::vector<ParameterState> parameterStates;
    std::shared_ptr<QVLResetter> resetter;
    QVLAudioConfigM config;
    QVLAudioConfigM inputConfig;
    QVLAudioConfigM monoConfig;
    QVLAudioConfigM stereoConfig;
    QVLAudioConfigM hostRateConfig;
    std::vector<float> hostMeterValues;
    std::shared_ptr<MeterMessaging> meterMessaging;
    bool oversampled = false;
    /** At the engine's own rate; assigned once by the implementing engine while latencySet is false. */
    uint32_t latencySamples = 0;
    bool latencySet = false;
    double ppqPosition = 0.0;
    double bpm = 0.0;
    bool bpmChanged = true;
    FlagState playing;
    double timeInSeconds = 0.0;
    int32_t frameRate = 0;
    FlagState uiAttached;
    bool nonRealtime = false;
    std::vector<std::shared_ptr<QVLAbstractDSP>> children;
    /** Pads an oversampled latency to a whole multiple of the factor; the host runs the high-rate output through it. */
    std::unique_ptr<QVLLatencySanitizer<float>> latencySanitizer;
};
