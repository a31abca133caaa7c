#include "dsp/fir/QVLFFTConvolver.h"

#include "vector/vQVL.h"
#include "platform/vdsp/vdsp.h"
#include "platform/vdsp/Fft.h"
#include "vector/QVLMathConstants.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

// The platform calls by sample type. A real block of N samples is the
// platform's even/odd view of N/2 pairs; the transforms take and give it in
// order.

void realForward(vdsp::FFTSetup setup, float const* in, vdsp::SplitComplex const* z, uint32_t log2n, float scale)
{
    vdsp::fft_zript_pairs(setup, in, z, log2n, scale);
}

void realForward(vdsp::FFTSetupD setup, double const* in, vdsp::SplitComplexD const* z, uint32_t log2n, double scale)
{
    vdsp::fft_zriptD_pairs(setup, in, z, log2n, scale);
}

void realInverse(vdsp::FFTSetup setup, vdsp::SplitComplex const* in, float* out, uint32_t log2n)
{
    vdsp::fft_zropt_pairs(setup, in, out, log2n);
}

void realInverse(vdsp::FFTSetupD setup, vdsp::SplitComplexD const* in, double* out, uint32_t log2n)
{
    vdsp::fft_zroptD_pairs(setup, in, out, log2n);
}

void directConvolution(float const* input, float const* kernel, float* output, uint32_t length, uint32_t taps)
{
    vdsp::conv(input, 1, kernel, 1, output, 1, length, taps);
}

void directConvolution(double const* input, double const* kernel, double* output, uint32_t length, uint32_t taps)
{
    vdsp::convD(input, 1, kernel, 1, output, 1, length, taps);
}

void reverse(float* values, uint32_t n) { vdsp::vrvrs(values, 1, n); }
void reverse(double* values, uint32_t n) { vdsp::vrvrsD(values, 1, n); }

/**
    The run length from which one FFT block per hop beats direct convolution:
    a direct output costs L multiply-adds, a transform block about 8·log2(hop)
    per output. F weighs the two costs for each width; ln 2 is taken at single
    precision in both forms.
*/
double thresholdEstimate(double hop, double taps)
{
    return 2.0 * 8.0 * (1.0 - 2.0 * hop) * std::log(hop) / (8.0 * std::log(hop) - taps * QVLMath::kLn2AtFloatPrecision);
}

float thresholdEstimate(float hop, float taps)
{
    return 1.33f * 8.0f * (1.0f - 2.0f * hop) * logf(hop) / (8.0f * logf(hop) - taps * QVLMath::kLn2F);
}

/** Rounds halves away from zero; a value beyond 32 bits (a near-zero denominator) keeps its sign at the limit. */
template <typename T>
int32_t roundToInt32(T value)
{
    if (std::isnan(value))
        return 0;
    T const rounded = std::round(value);
    if (rounded >= static_cast<T>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<T>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

/** The smallest power of two not below n: the bits of n − 1 smeared downwards, plus one (0 gives 0). */
uint32_t nextPowerOfTwo(uint32_t n)
{
    uint32_t m = n - 1;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m + 1;
}

} // namespace

template <typename T>
void QVLFFTConvolver<T>::init(uint32_t maxKernelLength)
{
    fftSize = nextPowerOfTwo(2 * maxKernelLength);
    hop = fftSize / 2;
    kernelLength = 0;
    forward = std::make_unique<FFTData>(fftSize);
    inverse = std::make_unique<FFTData>(fftSize);
    directKernel = QVLArray<T>(hop, true);
    timeBlock = QVLArray<T>(fftSize, true);
    kernelRe = QVLArray<T>(fftSize, true);
    kernelIm = QVLArray<T>(fftSize, true);
    blockRe = QVLArray<T>(fftSize, true);
    blockIm = QVLArray<T>(fftSize, true);
    ringSize = fftSize;
    ringHop = hop;
    outputRing = QVLArray<T>(2 * fftSize, true);
    currentBlock = 0;
    previousSecondHalf = hop + fftSize;
    kernelSpectrum = {kernelRe.data(), kernelIm.data()};
    blockSpectrum = {blockRe.data(), blockIm.data()};
}

// The time block receives the kernel in convolution order (first tap first)
// and the direct kernel in correlation order, whichever order the caller gave.
template <typename T>
void QVLFFTConvolver<T>::setKernel(T const* kernel, uint32_t length, bool reversed) noexcept
{
    kernelLength = length;
    vQVL_vCopy(kernel, directKernel.data(), length);
    if (!reversed)
        reverse(directKernel.data(), length);
    lead = hop - length;

    timeBlock.clear();
    vQVL_vCopy(kernel, timeBlock.data(), length);
    if (reversed)
        reverse(timeBlock.data(), length);
    forwardTransform(kernelRe.data(), kernelIm.data());

    // DC and Nyquist share bin 0 of the packed layout; they are multiplied
    // apart, and bin 0 of the stored spectrum becomes 1 so that the complex
    // product leaves them alone.
    kernelDC = kernelRe[0];
    kernelNyquist = kernelIm[0];
    kernelRe[0] = 1;
    kernelIm[0] = 0;
    computeDirectThreshold();
}

template <typename T>
void QVLFFTConvolver<T>::computeDirectThreshold() noexcept
{
    directThreshold = roundToInt32(thresholdEstimate(static_cast<T>(hop), static_cast<T>(kernelLength)));
}

template <typename T>
void QVLFFTConvolver<T>::forwardTransform(T* re, T* im) noexcept
{
    FFTData& f = *forward;
    // The platform's real transform is twice the DFT; the halving is done as the spectrum is stored.
    typename FFTData::Split const spectrum {re, im};
    realForward(f.mSetup, timeBlock.data(), &spectrum, f.mLog2N, static_cast<T>(0.5));
}

template <typename T>
void QVLFFTConvolver<T>::transformBlock() noexcept
{
    previousSecondHalf = currentBlock + ringHop;
    currentBlock = (currentBlock + ringSize) % (2 * ringSize);

    forwardTransform(blockRe.data(), blockIm.data());
    blockRe[0] = blockRe[0] * kernelDC;
    blockIm[0] = blockIm[0] * kernelNyquist;
    vQVL_zvMul(&blockSpectrum, &kernelSpectrum, hop);

    FFTData& inv = *inverse;
    typename FFTData::Split const packed {blockRe.data(), blockIm.data()};
    T* block = outputRing.data() + currentBlock;
    realInverse(inv.mSetup, &packed, block, inv.mLog2N);
    vQVL_vsMul(block, static_cast<T>(1) / static_cast<T>(inv.mN), block, fftSize);
}

template <typename T>
void QVLFFTConvolver<T>::overlapAdd(T* output, uint32_t count) noexcept
{
    vQVL_vAdd(outputRing.data() + currentBlock, outputRing.data() + previousSecondHalf, output, count);
}

// Block b ≥ 1 holds inputs L + (b − 1)·hop onwards; its first half plus the
// second half of block b − 1 gives outputs 1 + (b − 1)·hop onwards. Block 0 is
// the first L inputs placed so that its output hop − 1 is output 0.
template <typename T>
void QVLFFTConvolver<T>::convolve(T const* input, T* output, uint32_t length) noexcept
{
    if (length < static_cast<uint32_t>(directThreshold))
    {
        directConvolution(input, directKernel.data(), output, length, kernelLength);
        return;
    }

    T* time = timeBlock.data();
    if (lead > 0)
        vQVL_vClr(time, lead);
    vQVL_vCopy(input, time + lead, kernelLength);
    transformBlock();
    output[0] = outputRing[currentBlock + hop - 1];

    uint32_t const total = length + hop;
    T const blocks = std::ceil(static_cast<T>(total - 1) / static_cast<T>(hop));
    uint32_t fullBlocks = static_cast<uint32_t>(blocks) - 1;
    if (fullBlocks >= 2)
    {
        for (uint32_t i = 0; i + 2 <= fullBlocks; ++i)
        {
            vQVL_vCopy(input + i * hop + kernelLength, time, hop);
            transformBlock();
            overlapAdd(output + 1 + i * hop, hop);
        }
    }
    else
    {
        fullBlocks = 1;
    }

    uint32_t const done = hop * fullBlocks;
    if (total == done + 1)
        return;
    uint32_t const rest = total - done - 1;
    vQVL_vCopy(input + (fullBlocks - 1) * hop + kernelLength, time, rest);
    vQVL_vClr(time + rest, hop - rest);
    transformBlock();
    overlapAdd(output + 1 + (fullBlocks - 1) * hop, rest);
}

template class QVLFFTConvolver<float>;
template class QVLFFTConvolver<double>;
