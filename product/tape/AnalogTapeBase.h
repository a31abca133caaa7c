#pragma once

#include "product/tape/QVL0056SatOversampling.h"
#include "product/tape/QVL0056THD.h"
#include "product/tape/ResponseMapper.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "vector/QVLArray.h"
#include "product/tape/QVLParameterRecord.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    Common ground of the two tape machine kernels (audio thread; built with
    the tape): the kernel's copy of the tape parameters, written by the tape
    before every block; the oversampling wrapper it runs its saturation
    behind when the tape was built for HQ, with the high-rate buffers and the
    float copy of the transfer curve; and the machine equaliser with the
    response it designs from.

    Keys: 0 amount (0 … 2), 2 internal mode (0 … 10), 3 bias (0 … 1), 4 mix
    (0 … 1); 1 and 5 belong to the noise block.
*/
class AnalogTapeBase : public QVLAudioBaseM
{
public:
    /**
        Writes the machine response of the equaliser's arguments (mode,
        amount, mix) into out, in dB, through response. It may run on the
        design thread while the kernel is destroyed, so it reads nothing but
        what it is given.
    */
    using ResponseWriter = void (*)(ResponseMapper& mapper, QVLArray<double>& response, double const* args,
                                    double* out) noexcept;

    /** Points of every transfer curve table. */
    static constexpr uint32_t kCurvePoints = 4097;

    /** What tells the two kernels apart when they are built. */
    struct Kind
    {
        /** The mode whose transfer curve the kernel starts on. */
        int curveMode;
        /** The resting value of the down-converted signal: 0 for a signal, 1 for a gain ratio. */
        float downResting;
        ResponseWriter writeResponse;
    };

    /**
        With oversample, a wrapper for the configuration's block size, rate and
        channels with its high-rate buffers. Throws std::bad_alloc, or the
        tables' errors when they cannot be built.
    */
    AnalogTapeBase(QVLAudioConfigM const& config, bool oversample, Kind const& kind);
    /** Stops the machine equaliser's designs first: its source reads the response and the mapper. */
    ~AnalogTapeBase() override;

    /** Writes one parameter record, inserting the key when it is missing. */
    void setParameter(int key, float value);

    /** The wrapper's round-trip delay in samples, 0 without one. */
    uint32_t latency() const noexcept { return oversampler ? oversampler->latency() : 0; }

    /** Empties the dry delay, restarts the machine (restartMachine), then resets the registered children. */
    void reset() noexcept override;

    QVLParameterMap parameters;
    std::unique_ptr<QVL0056DSP::SatOversampling<float>> oversampler;
    double const* mTransferCurve = nullptr;
    QVLArray<double> mResponse;
    std::unique_ptr<ResponseMapper> mResponseMapper;
    QVLFAMEQ<float, double> mMachineEq;
    /** The saturation's input and output at the high rate, allocated with a wrapper. */
    QVLAudioBuffer<float> mUpIn;
    QVLAudioBuffer<float> mUpOut;
    /** mTransferCurve in float for the high-rate path, allocated with a wrapper. */
    QVLArray<float> mCurveFloat;

protected:
    static constexpr int kAmountKey = 0;
    static constexpr int kModeKey = 2;
    static constexpr int kBiasKey = 3;
    static constexpr int kMixKey = 4;

    /** The record of key, created unset and changed when missing. */
    QVLParameterRecord& record(int key) { return parameters[key]; }
    /** The internal mode of key 2, truncated. */
    int mode() { return static_cast<int>(record(kModeKey).value); }

    /** Restarts the converters at their resting values and silences the machine equaliser. */
    void restartMachine() noexcept;

    /**
        When the wrapper's converters refuse a block of n samples, x leaves as
        it came, delayed like every other block, the harmonic companion is
        silent, and the answer is true: the kernel then skips the block. Its
        down-converted signal restarts from its resting value. False without
        a wrapper or when the converters take the block.
    */
    bool passRefusedBlock(QVLAudioBuffer<double>& x, uint32_t n, QVL0056DSP::THD& companion) noexcept;

private:
    float const downResting;
};

} // namespace QVL0047AnalogTape
