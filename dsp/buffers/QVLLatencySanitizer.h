#pragma once

#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/buffers/QVLDelay.h"

#include <cstdint>
#include <memory>

/**
    Lengthens the latency of a processed signal by `latencyPad` samples, fewer
    than `quantum` (audio thread; built on the owner's set-up thread). The
    product DSP pads its latency up to a whole multiple of its oversampling
    factor with it.
*/
template <typename T>
class QVLLatencySanitizer : public QVLAudioBaseM
{
public:
    /** A delay of up to quantum − 1 samples (none for quantum 0), silent. Throws std::bad_alloc. */
    QVLLatencySanitizer(QVLAudioConfigM const& config, uint32_t quantumSamples);

    /** Silence in the delay, then the sub-modules. */
    void reset() noexcept override;

    /** Delays n (≤ blockSize) samples of every channel by `latencyPad`, in place; a pad beyond the delay's reach is cut to it. */
    void process(QVLAudioBuffer<T>& buffer, uint32_t n) noexcept;

    uint32_t quantum;
    /** Set by the owner, below `quantum`. */
    uint32_t latencyPad = 0;
    std::unique_ptr<QVLDelay<T>> delay;

private:
    uint32_t maxDelay() const noexcept { return quantum > 0 ? quantum - 1 : 0; }
};

extern template class QVLLatencySanitizer<float>;
extern template class QVLLatencySanitizer<double>;
