/*
 * Convolves multichannel audio with a long kernel without added delay by splitting the kernel into
 * partitions of 128 taps. The first 256 taps are computed within the current call, by transform
 * when a whole block arrives aligned and otherwise by the direct-form head. Later partitions work
 * on stored input spectra, and their sum waits in the output ring until its block is due.
 * process() therefore queues the input, finishes the pending tail, and only then transforms a
 * newly filled block and adds head and ring. Both head paths keep the state the other needs, so
 * call sizes may change at any time.
 */
#include "dsp/fir/QVLFAMEQConvolver.h"

#include "vector/vQVL.h"
#include "platform/vdsp/ComplexLayout.h"
#include "platform/vdsp/Fft.h"
#include "platform/vdsp/Reductions.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{

// Exactly partitions 0 and 1. The tail starts at partition 2, so another value would leave a gap
// or count taps twice.
constexpr uint32_t kHeadTaps = 256;
using QVLMath::kNepersPerDecibelF;

uint32_t partitionsFor(uint32_t L)
{
    // The factor is 1/128, one over the block size, and a part block counts as whole: 8192 taps
    // give 64 partitions, 300 taps give 3.
    return static_cast<uint32_t>(std::ceil(static_cast<float>(L) * 0.0078125f));
}

void zero(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        vQVL_vClr(buffer.channels[c], n);
}

} // namespace

// The spectrum history holds real and imaginary parts in alternate channels. It has one slot more
// than there are partitions, because rebuildHeadOverlap() reaches two blocks behind the newest
// even when there are only two partitions.
QVLFAMEQConvolver::QVLFAMEQConvolver(uint32_t channelCount, uint32_t L)
    : numChannels(channelCount),
      numPartitions(partitionsFor(L)),
      head(channelCount, blockSize, kHeadTaps),
      timeScratch(fftSize, true),
      accumulatorRe(channelCount, blockSize),
      accumulatorIm(channelCount, blockSize),
      tailOverlap(channelCount, blockSize),
      headOverlap(channelCount, blockSize),
      outputBlock(channelCount, fftSize),
      inverseScratch(fftSize, true),
      forwardTransform(std::make_unique<vQVL_FFT::FFTData<vQVL_FFT::kReal, float>>(fftSize)),
      inverseTransform(std::make_unique<vQVL_FFT::FFTData<vQVL_FFT::kReal, float>>(fftSize)),
      spectrumHistory(2 * channelCount, (numPartitions + 1) * blockSize),
      inputRing(channelCount, fftSize, false),
      outputRing(channelCount, fftSize, false),
      inputView(channelCount)
{
    partitions.reserve(numPartitions);
    for (uint32_t r = 0; r < numPartitions; ++r)
        partitions.emplace_back(blockSize);
    outputRing.writeValue(0.0f, fftSize);
}

// Replaces the kernel only: input history, overlaps and rings keep their contents until reset().
// Partitions are stored in reverse, the first taps last, so that partition index and history slot
// rise together in accumulate().
void QVLFAMEQConvolver::loadKernel(float const* taps, uint32_t L, float thresholdDb) noexcept
{
    bypass = false;
    // Each partition below fills only the lower half. The upper half must be zero padding, and
    // inverseOfAccumulator() leaves samples there.
    inverseScratch.clear();

    float largest = 0.0f;
    vdsp::maxv(taps, 1, &largest, L);
    // Turns decibels into a factor of the largest tap: at −144.49 dB and a largest tap of 0.5 the
    // limit is about 3e-8.
    float const limit = std::exp(thresholdDb * kNepersPerDecibelF) * largest;

    auto& headTaps = head.kernel->taps;
    headTaps.clear();
    vQVL_vCopy(taps, headTaps.data(), std::min(L, kHeadTaps));
    head.kernel->identity = false;

    uint32_t const B = blockSize;
    for (uint32_t j = 0; j < numPartitions; ++j)
    {
        Partition& record = partitions[numPartitions - 1 - j];
        // Lengths on this path are multiples of B; a shorter last partition is zero-padded.
        uint32_t const first = j * B;
        uint32_t const count = first < L ? std::min(B, L - first) : 0;
        vQVL_vCopy(taps + first, inverseScratch.data(), count);
        vQVL_vClr(inverseScratch.data() + count, B - count);

        float sum = 0.0f;
        record.active = false;
        // The sum of magnitudes bounds what the partition can add to a full-scale signal, so many
        // tiny taps still count together. The scan stops once the limit is passed; an all-zero
        // partition stays inactive even with a limit of 0.
        for (uint32_t k = 0; k < count && !record.active; ++k)
        {
            sum += std::fabs(inverseScratch[k]);
            record.active = sum > limit;
        }
        if (!record.active)
        {
            record.re.clear();
            record.im.clear();
            continue;
        }
        forwardOf(inverseScratch.data());
        // Input spectra in pushBlock() get the same 0.5. Together with the 1/fftSize of the
        // inverse these set the overall gain, so they must change together.
        vQVL_vsMul(forwardTransform->mSplit.realp, 0.5f, record.re.data(), B);
        vQVL_vsMul(forwardTransform->mSplit.imagp, 0.5f, record.im.data(), B);
    }
}

// Takes at most one block per call. The tail is finished before either path can push a block,
// since a push moves the history slots the tail is indexed by.
void QVLFAMEQConvolver::process(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t n, uint32_t offset) noexcept
{
    inputRing.write(in.channels.data(), offset, n);
    uint32_t const held = inputRing.fill;
    finishTail();
    // The transform head needs partitions 0 and 1, which kernels of up to 128 taps lack.
    if (held == blockSize && n == blockSize && numPartitions >= 2)
        processAligned(in, out, offset);
    else
        processDirect(in, out, n, offset);
}

// Keeps the kernel. headWasDirect needs no change: with the history cleared, a rebuilt overlap is
// zero as well.
void QVLFAMEQConvolver::reset() noexcept
{
    zero(spectrumHistory, (numPartitions + 1) * blockSize);
    oldestSlot = 0;
    head.history->storage.clear();
    inputRing.clear();
    outputRing.clear();
    outputRing.writeValue(0.0f, fftSize);
    zero(tailOverlap, blockSize);
    zero(headOverlap, blockSize);
    clearAccumulators();
    tailPending = false;
    nextPartition = 0;
}

void QVLFAMEQConvolver::pushBlock() noexcept
{
    uint32_t const B = blockSize;
    // The newest block replaces the oldest, whose slot it takes.
    uint32_t const at = oldestSlot * B;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        // Only the lower half is replaced; the transform relies on the upper half still being zero
        // from construction.
        vQVL_vCopy(inputRing.channels[c].data() + inputRing.readIndex, timeScratch.data(), B);
        forwardOf(timeScratch.data());
        vQVL_vsMul(forwardTransform->mSplit.realp, 0.5f, spectrumHistory.channels[2 * c] + at, B);
        vQVL_vsMul(forwardTransform->mSplit.imagp, 0.5f, spectrumHistory.channels[2 * c + 1] + at, B);
    }
    // The block just written is now at offset numPartitions from oldestSlot, and offset 0 is the
    // oldest.
    oldestSlot = oldestSlot == numPartitions ? 0 : oldestSlot + 1;
    inputRing.consume(B);
    tailPending = true;
    nextPartition = 0;
}

// The tail for output block m + 2 is accumulated at the first call after block
// m was transformed and turned back into samples once more than half of block
// m + 1 has arrived; the output ring's primed zeros are the two blocks it runs ahead.
void QVLFAMEQConvolver::finishTail() noexcept
{
    if (!tailPending)
        return;
    uint32_t const P = numPartitions;
    // Partition j = P − 1 − r meets the input block j − 2 blocks older than the newest.
    for (uint32_t r = nextPartition; r + 2 < P; ++r)
        accumulate(r, r + 3);
    // Marks the products as done, so a later call that finds the tail still pending does not add
    // them again.
    nextPartition = std::max(P, 2u) - 2;

    // With blocks of 128, a 64-sample call after a push stops here and the next one goes on. A
    // push needs a full block, so the tail is always finished before it.
    if (inputRing.fill * 2 <= blockSize)
        return;
    uint32_t const B = blockSize;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        inverseOfAccumulator(c);
        vQVL_vAdd(inverseScratch.data(), tailOverlap.channels[c], outputBlock.channels[c], B);
        vQVL_vCopy(inverseScratch.data() + B, tailOverlap.channels[c], B);
    }
    outputRing.write(outputBlock.channels.data(), 0, B);
    clearAccumulators();
    tailPending = false;
}

// Overlap-add over partitions 0 and 1: the first half of the inverse plus the saved overlap is the
// output, the second half is the next overlap.
void QVLFAMEQConvolver::processAligned(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t offset) noexcept
{
    uint32_t const B = blockSize;
    uint32_t const P = numPartitions;
    pushBlock();

    clearAccumulators();
    // Must follow pushBlock(), as the slots it reads are counted from the advanced oldestSlot.
    if (headWasDirect)
        rebuildHeadOverlap();
    // Partition 1 meets the previous block and partition 0 the newest.
    accumulate(P - 2, P - 1);
    accumulate(P - 1, P);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        inverseOfAccumulator(c);
        vQVL_vAdd(inverseScratch.data(), headOverlap.channels[c], outputBlock.channels[c], B);
        vQVL_vCopy(inverseScratch.data() + B, headOverlap.channels[c], B);
    }
    // The tail of the block just pushed is summed into the same accumulators at the next call.
    clearAccumulators();
    headWasDirect = false;

    // Reads the input before the output is written, so in and out may be the same buffer.
    appendToHeadHistory(in, offset);
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vAdd(outputBlock.channels[c], outputRing.channels[c].data() + outputRing.readIndex, out.channels[c] + offset, B);
    outputRing.consume(B);
}

// The direct head covers the first 256 taps for any n up to a block, while a block that fills up
// is still transformed for the tail.
void QVLFAMEQConvolver::processDirect(QVLAudioBuffer<float> const& in, QVLAudioBuffer<float>& out, uint32_t n, uint32_t offset) noexcept
{
    if (inputRing.fill >= blockSize)
        pushBlock();
    headWasDirect = true;

    for (uint32_t c = 0; c < numChannels; ++c)
        inputView.channels[c] = in.channels[c] + offset;
    head.process(inputView, outputBlock, n);
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vAdd(outputBlock.channels[c], outputRing.channels[c].data() + outputRing.readIndex, out.channels[c] + offset, n);
    outputRing.consume(n);
}

// After direct-head calls the overlap of the last transform head is stale:
// rebuild it from the two blocks before the newest.
void QVLFAMEQConvolver::rebuildHeadOverlap() noexcept
{
    uint32_t const B = blockSize;
    uint32_t const P = numPartitions;
    accumulate(P - 2, P - 2);
    accumulate(P - 1, P - 1);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        inverseOfAccumulator(c);
        vQVL_vCopy(inverseScratch.data() + B, headOverlap.channels[c], B);
    }
    clearAccumulators();
}

// Keeps the direct head's past samples current while the transform head runs, so a later direct
// call continues without a gap.
void QVLFAMEQConvolver::appendToHeadHistory(QVLAudioBuffer<float> const& in, uint32_t offset) noexcept
{
    uint32_t const K = head.kernel->numTaps;
    uint32_t const B = blockSize;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        float* history = head.history->channels[c];
        vQVL_vCopy(in.channels[c] + offset, history + K, B);
        // Source and destination overlap when K exceeds B, hence a move rather than a copy.
        vQVL_vMove(history + B, history, K);
    }
}

// Adds the product of partition r and the input block at offset s from the oldest, for all
// channels. Inactive partitions cost nothing.
void QVLFAMEQConvolver::accumulate(uint32_t r, uint32_t s) noexcept
{
    Partition const& record = partitions[r];
    if (!record.active)
        return;
    uint32_t const B = blockSize;
    float const nyquist = record.im[0];
    auto const* kernel = vQVL_currentSIMD;

    uint32_t c = 0;
    for (; c + 1 < numChannels; c += 2)
    {
        float* re0 = accumulatorRe.channels[c];
        float* im0 = accumulatorIm.channels[c];
        float* re1 = accumulatorRe.channels[c + 1];
        float* im1 = accumulatorIm.channels[c + 1];
        float const oldIm0 = im0[0];
        float const oldIm1 = im1[0];
        // The complex product treats bin 0 as one number, which the next lines undo. With input DC
        // 2 and Nyquist 3, and partition DC 5 and Nyquist 7, it adds 10 − 21 to the real part;
        // adding 21 back leaves 10, and the imaginary part becomes its old value plus 21.
        kernel->zvMulAdd2(blockRe(c, s), blockIm(c, s), blockRe(c + 1, s), blockIm(c + 1, s), record.re.data(), record.im.data(),
                          re0, im0, re1, im1, B);
        // Bin 0 packs two real bins: DC meets DC and Nyquist meets Nyquist.
        re0[0] += blockIm(c, s)[0] * nyquist;
        im0[0] = oldIm0 + blockIm(c, s)[0] * nyquist;
        re1[0] += blockIm(c + 1, s)[0] * nyquist;
        im1[0] = oldIm1 + blockIm(c + 1, s)[0] * nyquist;
    }
    // The last channel of an odd count has no partner.
    if (c < numChannels)
    {
        float* re = accumulatorRe.channels[c];
        float* im = accumulatorIm.channels[c];
        float const oldIm = im[0];
        kernel->zvMulAdd(blockRe(c, s), blockIm(c, s), record.re.data(), record.im.data(), re, im, B);
        re[0] += blockIm(c, s)[0] * nyquist;
        im[0] = oldIm + blockIm(c, s)[0] * nyquist;
    }
}

void QVLFAMEQConvolver::clearAccumulators() noexcept
{
    zero(accumulatorRe, blockSize);
    zero(accumulatorIm, blockSize);
}

// Leaves fftSize samples in inverseScratch, valid until the next inverse or loadKernel().
void QVLFAMEQConvolver::inverseOfAccumulator(uint32_t c) noexcept
{
    auto& inverse = *inverseTransform;
    vdsp::SplitComplex const spectrum{accumulatorRe.channels[c], accumulatorIm.channels[c]};
    vdsp::fft_zropt_pairs(inverse.mSetup, &spectrum, inverseScratch.data(), inverse.mLog2N);
    vQVL_vsMul(inverseScratch.data(), 1.0f / static_cast<float>(fftSize), inverseScratch.data(), fftSize);
}

void QVLFAMEQConvolver::forwardOf(float const* from) noexcept
{
    auto& forward = *forwardTransform;
    vdsp::fft_zript_pairs(forward.mSetup, from, &forward.mSplit, forward.mLog2N);
}

float const* QVLFAMEQConvolver::blockRe(uint32_t c, uint32_t s) const noexcept
{
    return historyBlock(2 * c, s);
}

float const* QVLFAMEQConvolver::blockIm(uint32_t c, uint32_t s) const noexcept
{
    return historyBlock(2 * c + 1, s);
}

float const* QVLFAMEQConvolver::historyBlock(uint32_t k, uint32_t s) const noexcept
{
    uint32_t const slots = numPartitions + 1;
    uint32_t const slot = oldestSlot + s;
    // Both terms are at most numPartitions, so one subtraction wraps. With 65 slots and oldestSlot
    // 10, the newest block (s = 64) is in slot 74 − 65 = 9.
    return spectrumHistory.channels[k] + (slot >= slots ? slot - slots : slot) * blockSize;
}
