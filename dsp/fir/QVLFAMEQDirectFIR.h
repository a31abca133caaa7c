#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/fir/QVLFAMEQKernel.h"

#include <cstdint>
#include <memory>

/**
    Direct-form FIR filter of K taps over multichannel float audio (built on
    the preparing thread, run on the audio thread).

    Each channel's history holds its last K input samples followed by room for
    one block, so a block of up to maxBlock samples is filtered in one pass.
    The fields are public: the owner loads taps into `kernel` and clears
    `history` directly when it swaps kernels.
*/
class QVLFAMEQDirectFIR
{
public:
    /** A unit-impulse kernel of K taps and a silent history; throws std::bad_alloc. */
    QVLFAMEQDirectFIR(uint32_t numChannels, uint32_t maxBlock, uint32_t K);

    /**
        Filters the first n samples (n ≤ maxBlock) of in into out, which may be
        the same buffer. Input channels map onto the history as in copyFrom: one
        to one, or a single input channel into all of them.
    */
    void process(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t n) noexcept;

    std::unique_ptr<QVLFAMEQKernel> kernel;
    uint32_t numChannels;
    uint32_t maxBlock;
    std::unique_ptr<QVLAudioBuffer<float>> history;

private:
    /** Runs of this many samples or more are summed tap by tap across the run. */
    static constexpr uint32_t kTapByTapFrom = 16;

    void convolve(float const* channel, float* out, uint32_t n) const noexcept;
};
