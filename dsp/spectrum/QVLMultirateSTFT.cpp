#include "dsp/spectrum/QVLMultirateSTFT.h"

#include "dsp/fir/QVLKaiserWindow.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include "platform/vdsp/Arithmetic.h"
#include "platform/vdsp/Reductions.h"
#include "platform/vdsp/Sequences.h"

#include <cmath>
#include <stdexcept>

namespace
{

constexpr double kKaiserBeta = 8.168141;
// I0(kKaiserBeta) as a float constant; the window is normalised afterwards, so
// only the scale before normalisation depends on it.
constexpr float kKaiserDivisor = 500.43286f;

/** The periodic Hann window scaled by 2: w[j] = 1 − cos(2π·j/n). */
void hannWindow(float* w, uint32_t n)
{
    vdsp::hann_window(w, n, 0);
    vQVL_vsMul(w, 2.0f, w, n);
}

/** The symmetric Kaiser window over n ≥ 2 points, laid out as kaiserWindow() does it. */
void kaiserWindowOverFixedDivisor(float* w, uint32_t n)
{
    double const m = static_cast<double>(n - 1);
    double const o = (2.0 / m) * kKaiserBeta;
    for (uint32_t j = 0; j < n; ++j)
    {
        double const u = j;
        double const a = std::sqrt(m * u - u * u) * o;
        w[j] = static_cast<float>(kaiserBesselI0(a) / static_cast<long double>(kKaiserDivisor));
    }
}

void normaliseToMeanOne(float* w, uint32_t n)
{
    float mean = 0.0f;
    vdsp::meanv(w, 1, &mean, n);
    vQVL_vsMul(w, 1.0f / mean, w, n);
}

} // namespace

template <typename T>
QVLMultirateSTFT<T>::QVLMultirateSTFT(unsigned int numChannels, unsigned int /*maxBlockSize*/, Config const& config)
    : mNumBands(config.numBands),
      mMaxFrameLength(config.maxFrameLength),
      mHopSize(config.hopSize),
      mFrameLengths(config.frameLengths),
      mWindowMode(config.windowMode),
      mWindowKind(config.windowKind),
      mNumChannels(numChannels),
      mFrame(numChannels)
{
    validate(config);
    mOffsets.allocateArray(mNumBands);
    for (uint32_t band = 0; band < mNumBands; ++band)
        buildBand(band);
    mFrame.allocate(mMaxFrameLength);
}

// A frame longer than the block would start before it (the offset wraps), and
// a one-sample frame has neither a Hann nor a Kaiser window of mean 1.
template <typename T>
void QVLMultirateSTFT<T>::validate(Config const& config) const
{
    if (config.frameLengths.size() != config.numBands)
        throw std::invalid_argument("QVLMultirateSTFT: frameLengths must hold numBands entries");
    for (uint32_t n : config.frameLengths)
        if (n == 1 || n > config.maxFrameLength)
            throw std::invalid_argument("QVLMultirateSTFT: frame length must be from 2 up to maxFrameLength");
}

template <typename T>
void QVLMultirateSTFT<T>::buildBand(uint32_t band)
{
    uint32_t const n = mFrameLengths[band];
    mOffsets[band] = (mMaxFrameLength - n) / 2;
    auto forward = std::make_shared<vQVL_FFT::Fwd_RtoC<T>>(n);

    auto window = std::make_shared<QVLArray<T>>(n, true);
    if (mWindowKind == 0)
        hannWindow(window->data(), n);
    else
        kaiserWindowOverFixedDivisor(window->data(), n);
    normaliseToMeanOne(window->data(), n);

    mWindows.push_back(std::move(window));
    mForward.push_back(std::move(forward));
    mSpectra.push_back(std::make_shared<QVLSpectrum::Cartesian<T>>(mNumChannels, n / 2 + 1));
}

template <typename T>
void QVLMultirateSTFT<T>::transform(T const* input, unsigned int channel) noexcept
{
    for (uint32_t band = 0; band < mNumBands; ++band)
        analyseBand(band, input, channel);
}

template <typename T>
void QVLMultirateSTFT<T>::analyseBand(uint32_t band, T const* input, unsigned int channel) noexcept
{
    uint32_t const n = mFrameLengths[band];
    uint32_t const half = n / 2;
    T const* source = input + mOffsets[band];
    T* frame = mFrame.channels[0];
    if (mWindowMode < 2)
        vQVL_currentSIMD->vMul(source, mWindows[band]->data(), frame, n);
    else
        vQVL_vCopy(source, frame, n);

    T* re = mSpectra[band]->mFirst.channels[channel];
    T* im = mSpectra[band]->mSecond.channels[channel];
    mForward[band]->execute(frame, re, im);
    // The packed layout carries the real Nyquist bin in im[0].
    re[half] = im[0];
    im[half] = 0;
    im[0] = 0;

    T const divisor = static_cast<T>(n) * T(0.5);
    vdsp::vsdiv(re, 1, &divisor, re, 1, half + 1);
    vdsp::vsdiv(im, 1, &divisor, im, 1, half + 1);
}

template class QVLMultirateSTFT<float>;
