#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLCircularBuffer.h"
#include "dsp/fir/QVLFAMEQDirectFIR.h"
#include "vector/vQVL_FFTData.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    Zero-delay convolution of multichannel float audio with one long FIR
    kernel (built on the preparing thread, run on the audio thread).

    Taps 0 … 255 (the head) act within the call that brings each sample:
    directly, or through a transform when the call is one whole block on the
    128-sample grid. The remaining taps (the tail) are uniformly partitioned
    into blocks of B = 128, multiplied with the spectra of past input blocks
    (transforms of N = 256) and queued two blocks ahead in the output ring.
    Partitions whose taps sum to no more than the load threshold are skipped.

    Fields are public so that the owner can read the input fill (to cut host
    blocks on the grid) and the bypass flag.
*/
class QVLFAMEQConvolver
{
public:
    /** One partition of the kernel as a plain DFT in the packed real layout. */
    struct Partition
    {
        /** Zeroed spectra of `size` bins; built in place, since copying a QVLArray allocates. */
        explicit Partition(uint32_t size) : re(size, true), im(size, true) {}

        QVLArray<float> re;
        QVLArray<float> im;
        bool active = false;
    };

    /** Sized for kernels of L taps; starts in bypass with silent state. Throws std::bad_alloc. */
    QVLFAMEQConvolver(uint32_t numChannels, uint32_t L);

    QVLFAMEQConvolver(QVLFAMEQConvolver const&) = delete;
    QVLFAMEQConvolver& operator=(QVLFAMEQConvolver const&) = delete;

    /**
        Loads L taps (at most the constructed length) and clears bypass.
        Partitions whose magnitude sum stays at or below
        10^(thresholdDb / 20) × the largest tap are marked inactive.
        Call reset() before, so no state of the previous kernel remains.
    */
    void loadKernel(float const* taps, uint32_t L, float thresholdDb) noexcept;

    /**
        Filters samples offset … offset + n − 1 (n ≤ 128) of every channel of
        in into the same places of out, which may be in. Both buffers carry at
        least numChannels channels.
    */
    void process(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t n, uint32_t offset) noexcept;

    /** Back to silence; the loaded kernel stays. */
    void reset() noexcept;

    uint32_t numChannels;
    uint32_t fftSize = 256;
    uint32_t blockSize = 128;
    uint32_t numPartitions;
    QVLFAMEQDirectFIR head;
    QVLArray<float> timeScratch;
    /** Record P − 1 − j holds partition j (taps jB … jB + B − 1). */
    std::vector<Partition> partitions;
    QVLAudioBuffer<float> accumulatorRe;
    QVLAudioBuffer<float> accumulatorIm;
    QVLAudioBuffer<float> tailOverlap;
    QVLAudioBuffer<float> headOverlap;
    bool headWasDirect = true;
    QVLAudioBuffer<float> outputBlock;
    bool tailPending = false;
    uint32_t nextPartition = 0;
    QVLArray<float> inverseScratch;
    std::unique_ptr<vQVL_FFT::FFTData<vQVL_FFT::kReal, float>> forwardTransform;
    std::unique_ptr<vQVL_FFT::FFTData<vQVL_FFT::kReal, float>> inverseTransform;
    /**
        Re (channel 2c) and im (channel 2c + 1) of each input channel's last
        P + 1 block spectra, one block of B per slot, stored once: block s
        (0 the oldest) sits in slot (oldestSlot + s) mod (P + 1), and every
        block is contiguous because slots are whole blocks.
    */
    QVLAudioBuffer<float> spectrumHistory;
    uint32_t oldestSlot = 0;
    QVLCircularBuffer<float> inputRing;
    QVLCircularBuffer<float> outputRing;
    bool bypass = true;

private:
    void pushBlock() noexcept;
    void finishTail() noexcept;
    void processAligned(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t offset) noexcept;
    void processDirect(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t n, uint32_t offset) noexcept;
    void rebuildHeadOverlap() noexcept;
    void appendToHeadHistory(QVLAudioBuffer<float> const& in, uint32_t offset) noexcept;

    /** accumulator += stored block s × partition record r, for every channel. */
    void accumulate(uint32_t r, uint32_t s) noexcept;
    void clearAccumulators() noexcept;
    /** inverseScratch = the inverse transform of channel c's accumulator, scaled by 1/N. */
    void inverseOfAccumulator(uint32_t c) noexcept;
    /** Packed forward transform of N samples, left as 2·X in the forward set-up's split buffer. */
    void forwardOf(float const* from) noexcept;

    float const* blockRe(uint32_t c, uint32_t s) const noexcept;
    float const* blockIm(uint32_t c, uint32_t s) const noexcept;
    /** Where block s of spectrum channel k starts. */
    float const* historyBlock(uint32_t k, uint32_t s) const noexcept;

    /** The head's view of the caller's input at the call's offset. */
    QVLAudioBuffer<float> inputView;
};
