#pragma once

#include "vector/QVLArray.h"
#include "vector/QVLComplex.h"
#include "vector/vQVL_FFTData.h"

#include <cstdint>
#include <memory>

/**
    Runs of outputs of a fixed FIR kernel over input that carries the kernel's
    history in front of it (built by the converter's set-up, used on the audio
    thread).

    Output n of convolve() is Σ input[n + p] · directKernel[p] over the L taps,
    directKernel being the kernel in correlation order (last tap first). Short
    runs go through direct convolution; longer ones through overlap-add of
    real FFT blocks of N = 2·hop points, the switch point worked out once per
    kernel from the cost of each. Every call stands alone: nothing of the
    previous call's signal enters the result. init() allocates everything;
    setKernel() and convolve() allocate nothing.
*/
template <typename T>
class QVLFFTConvolver
{
public:
    QVLFFTConvolver() = default;
    QVLFFTConvolver(QVLFFTConvolver const&) = delete;
    QVLFFTConvolver& operator=(QVLFFTConvolver const&) = delete;

    /** Sizes for kernels of up to maxKernelLength taps: N is the smallest power of two not below twice that. */
    void init(uint32_t maxKernelLength);

    /** Loads length taps (at most the init length); reversed means the caller's array is already in correlation order. */
    void setKernel(T const* kernel, uint32_t length, bool reversed) noexcept;

    /** Writes length (at least 1) outputs from length + L − 1 inputs. */
    void convolve(T const* input, T* output, uint32_t length) noexcept;

private:
    using FFTData = vQVL_FFT::FFTData<vQVL_FFT::kReal, T>;

    /** Transforms the time block, multiplies by the kernel spectrum and lands the linear convolution in the output ring. */
    void transformBlock() noexcept;
    /** The time block's plain DFT, packed (DC in re[0], Nyquist in im[0]), into re and im. */
    void forwardTransform(T* re, T* im) noexcept;
    /** output[0 … count) = the newest block's first half plus the previous block's second half. */
    void overlapAdd(T* output, uint32_t count) noexcept;
    void computeDirectThreshold() noexcept;

    uint32_t fftSize = 0;
    uint32_t hop = 0;
    uint32_t kernelLength = 0;
    std::unique_ptr<FFTData> forward;
    std::unique_ptr<FFTData> inverse;
    QVLArray<T> directKernel;
    QVLArray<T> timeBlock;
    QVLArray<T> kernelRe;
    QVLArray<T> kernelIm;
    T kernelDC = 0;
    T kernelNyquist = 0;
    QVLArray<T> blockRe;
    QVLArray<T> blockIm;
    QVLSplitComplex<T> kernelSpectrum {};
    QVLSplitComplex<T> blockSpectrum {};
    uint32_t lead = 0;
    /** Stored as a signed result and compared unsigned: a negative value sends every run to the direct path. */
    int32_t directThreshold = 0;
    uint32_t ringSize = 0;
    uint32_t ringHop = 0;
    uint32_t currentBlock = 0;
    uint32_t previousSecondHalf = 0;
    QVLArray<T> outputRing;
};

extern template class QVLFFTConvolver<float>;
extern template class QVLFFTConvolver<double>;
