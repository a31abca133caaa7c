#pragma once

#include "product/chain/QVL0047Emphasis.h"
#include "product/chain/QVL0047FilterStage.h"
#include "product/tape/QVL0047GainTrack.h"
#include "product/chain/QVL0047Opto.h"
#include "engine/host/QVLAbstractDSP.h"
#include "engine/host/QVLEngineLatencyMemo.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/switching/QVLFaded.h"
#include "product/tape/Tape.h"
#include "product/tube/Tube.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

/**
    The product's DSP engine (built and destroyed on the DSP host's building
    thread; processed, reset and marked for reset on the audio thread).

    One engine exists per processing rate. Each block it takes the changed
    parameter values into smoother targets and stage records, then runs the
    chain on doubles: chain-order fade, filter (PRE), emphasis and its trim,
    drive, compressor (PRE, or its gain alone in SAT), the first saturator,
    filter or compressor (BTW), the second saturator, the drive meter, filter
    (POST), de-emphasis and trim removal, compressor (POST) or its correction,
    the fade again and the output gain. Meter data goes to the engine's meter
    transport. A change of the chain order fades everything to silence over
    50 ms, swaps and resets the stages, and fades back in.
*/
class QVL0047DSP : public QVLAbstractDSP
{
public:
    /** "Tube/Tape Order". */
    enum class TubeTapeOrder : uint32_t
    {
        tubeThenTape = 0,
        tapeThenTube = 1,
    };

    /** "Opto Position"; SAT applies the compressor's gain before the saturators and takes it back after them. */
    enum class CompPosition : uint32_t
    {
        pre = 0,
        btw = 1,
        post = 2,
        sat = 3,
    };

    /** "Filter Position". */
    enum class FilterPosition : uint32_t
    {
        pre = 0,
        btw = 1,
        post = 2,
    };

    using ChainOrder = std::tuple<TubeTapeOrder, CompPosition, FilterPosition>;

    /**
        factor 0 runs at the host rate; 2 (HQ up to 48 kHz) at twice the host
        rate; 1 (HQ above 48 kHz) at the host rate with every saturator
        oversampled. Throws std::runtime_error "Analog Tape latencies must
        match.", std::bad_alloc and the stages' set-up errors.
    */
    QVL0047DSP(HostConfig const& config, uint32_t factor);
    ~QVL0047DSP() override;

    void process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output, QVLAudioBuffer<float> const* auxInput,
                 uint32_t numSamples, bool auxFlag) noexcept override;
    void process64(QVLAudioBuffer<double> const* input, QVLAudioBuffer<double>* output,
                   QVLAudioBuffer<double> const* auxInput, uint32_t numSamples, bool auxFlag) override;
    void reset() noexcept override;
    /** As reset(), without bringing the tape mode's machine: a mode switch waiting for it completes when it comes. */
    void resetInPlace() noexcept override;
    void markForReset() noexcept override;
    /** Known once an engine was built for this configuration with factor, in this process. */
    std::optional<Latency> latencyWithFactor(uint32_t factor) const override;

    /** Turns this block's changed parameter values into smoother targets, stage records and chain-order requests. */
    void updateParameters();
    /** The chain, in place on n samples of buffer. */
    void processChain(QVLAudioBuffer<double>& buffer, uint32_t n);

    /** The value maps the engine hands to its base (any thread). */
    static float snapParameterValue(uint32_t index, float plain) noexcept;
    static float plainToNormalised(uint32_t index, float plain) noexcept;

    QVLAudioBuffer<float> mInputFloat;
    QVLAudioBuffer<double> mWork;
    /** "Drive" in dB, applied as a gain times the calibration gain. */
    QVLEasingFloat<double> mDriveGain;
    /** "Output Gain" in dB, applied as a gain times the drive compensation. */
    QVLEasingFloat<double> mOutputGain;
    /** "Calibration Trim" + 12 dB. */
    QVLEasingFloat<double> mCalibrationGain;
    /** The loudness taken back for the drive, divided by the calibration gain; the saturators scale their hiss by it. */
    std::shared_ptr<QVLEasingFloat<double>> mDriveCompensation;
    QVLFaded<double, ChainOrder> mChainFader;
    QVL0047AnalogTape::Tape mTape;
    QVL0047AnalogTube::Tube mTube;
    QVL0047Opto mOpto;
    /** The VU source in "Gain Reduction" mode; `enabled` follows "VU Meter Mode". */
    QVL0047GainTrack mVuGainTrack;
    /** The compressor's gain reduction for its meter and the host; always enabled. */
    QVL0047GainTrack mOptoGainTrack;
    QVLAudioBuffer<float> mDriveMeter;
    QVL0047FilterStage mFilterStage;
    QVL0047Emphasis mEmphasis;

private:
    /** The latencies of the engines built in this process. */
    static QVLEngineLatencyMemo& latencies() noexcept;
    uint32_t tapeLatency() const noexcept;
    void checkTapeLatencies() const;
    uint32_t checkedSaturatorLatency() const;
    void setUpSmoothers();
    void setUpChainFader();
    void assignLatency();
    uint32_t stageSeed() const;

    void updateSaturators();
    void updateChainOrder();
    void updateOpto();
    void updateGains();
    void updateDriveCompensation();
    void updateNoise();
    void updateFilterAndEmphasis();

    void runChainFader(uint32_t n) noexcept;
    void resetStages() noexcept;
    /** The tape mode (0 … 10) that the "Tape Mode" state asks for. */
    int tapeModeOfState() const noexcept;
    void runSaturator(bool tape, QVLAudioBuffer<double>& buffer, uint32_t n);
    void runOpto(QVLAudioBuffer<double>& buffer, uint32_t n, bool gainOnly) noexcept;
    void takeBackOptoGain(CompPosition position, QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
    void updateHostGainReduction(CompPosition position, uint32_t n) noexcept;

    bool metersActive() const noexcept;
    /** The meters are attached and "VU Meter Mode" shows the drive. */
    bool driveMeterShown() const noexcept;
    void postInputMeters(QVLAudioBuffer<float> const& input, uint32_t n) noexcept;
    void postDriveMeter(uint32_t n) noexcept;
    void postOutputMeters(QVLAudioBuffer<float> const& output, uint32_t n) noexcept;

    float value(uint32_t index) const noexcept { return parameterStates[index].value; }
    bool changed(uint32_t index) const noexcept { return parameterStates[index].changed; }
    double mix() const noexcept { return static_cast<double>(value(15)) * 0.01; }
};
