#pragma once

#include "product/tape/QVL0056SatOversampling.h"
#include "product/tape/QVL0056THD.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/core/QVLAudioConfig.h"
#include "product/tape/QVLParameterRecord.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    Common ground of the two tape machine kernels (audio thread; built with
    the tape): the kernel's copy of the tape parameters, written by the tape
    before every block, and the oversampling wrapper it runs its saturation
    behind when the tape was built for HQ.

    Keys: 0 amount (0 … 2), 2 internal mode (0 … 10), 3 bias (0 … 1), 4 mix
    (0 … 1); 1 and 5 belong to the noise block.
*/
class AnalogTapeBase : public QVLAudioBaseM
{
public:
    /** With oversample, a wrapper for the configuration's block size, rate and channels. Throws std::bad_alloc. */
    AnalogTapeBase(QVLAudioConfigM const& config, bool oversample);
    ~AnalogTapeBase() override;

    /** Writes one parameter record, inserting the key when it is missing. */
    void setParameter(int key, float value);

    /** The wrapper's round-trip delay in samples, 0 without one. */
    uint32_t latency() const noexcept { return oversampler ? oversampler->latency() : 0; }

    QVLParameterMap parameters;
    std::unique_ptr<QVL0056DSP::SatOversampling<float>> oversampler;

protected:
    static constexpr int kAmountKey = 0;
    static constexpr int kModeKey = 2;
    static constexpr int kBiasKey = 3;
    static constexpr int kMixKey = 4;

    /** The record of key, created unset and changed when missing. */
    QVLParameterRecord& record(int key) { return parameters[key]; }
    /** The internal mode of key 2, truncated. */
    int mode() { return static_cast<int>(record(kModeKey).value); }

    /**
        When the wrapper's converters refuse a block of n samples, x leaves as
        it came, delayed like every other block, the harmonic companion is
        silent, and the answer is true: the kernel then skips the block. Its
        down-converted signal restarts from downResting. False without a
        wrapper or when the converters take the block.
    */
    bool passRefusedBlock(QVLAudioBuffer<double>& x, uint32_t n, QVL0056DSP::THD& companion,
                          float downResting) noexcept;
};

} // namespace QVL0047AnalogTape
