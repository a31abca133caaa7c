#include "dsp/resampling/QVLSRC.h"

#include "dsp/fir/QVLFIRDesigner.h"
#include "dsp/fir/QVLKaiserWindow.h"

#include "vector/vQVL.h"
#include "vector/vQVL_FFTData.h"
#include "platform/vdsp/vdsp.h"
#include "platform/vdsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace
{

/** Attenuation in dB and the pass and stop band edges as fractions of the lower rate's Nyquist frequency. */
struct FilterRow
{
    double attenuation;
    double passband;
    double stopband;
};

/**
    The preset rows. Quality 8 keeps its pass band 10 kHz wide, but never above
    0.93 of the lower Nyquist frequency: at lower rates of 21.5 kHz and below
    the edges would close up (and cross at 19.6 kHz), and the filter length
    would grow without bound.
*/
FilterRow presetFor(int32_t quality, double minRate)
{
    switch (quality)
    {
    case 0:
        return {132.0, std::clamp(40000.0 / minRate * 0.9771, 0.75, 0.9), 1.02};
    case 1:
        return {120.0, std::clamp(38000.0 / minRate * 0.9771, 0.75, 0.9), 1.02};
    case 3:
        return {168.0, 0.93, 1.01};
    case 4:
        return {186.0, 0.93, 1.01};
    case 5:
        return {192.0, 0.93, 0.997};
    case 6:
        return {120.0, 0.9070294784580499, 1.09297052154195};
    case 7:
        return {100.0, 0.4985, 1.02};
    case 8:
        return {100.0, std::min(10000.0 / (0.5 * minRate), 0.93), 1.02};
    default:
        return {162.0, 0.93, 1.02};
    }
}

uint32_t greatestCommonDivisor(uint32_t a, uint32_t b)
{
    while (b != 0)
    {
        uint32_t const rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// Sample copies between the caller's float buffers and the staging buffers.
void convertCopy(float const* from, float* to, uint32_t n)
{
    if (from != to)
        vQVL_vCopy(from, to, n);
}

void convertCopy(float const* from, double* to, uint32_t n) { vdsp::vspdp(from, 1, to, 1, n); }
void convertCopy(double const* from, float* to, uint32_t n) { vdsp::vdpsp(from, 1, to, 1, n); }

/** Channel adaptation: equal counts one to one, a single channel to all, otherwise the common channels. */
template <typename From, typename To>
void copyAdapted(QVLAudioBuffer<From> const& from, QVLAudioBuffer<To>& to, uint32_t n)
{
    bool const spread = from.numChannels == 1 && to.numChannels != 1;
    uint32_t const count = spread ? to.numChannels : std::min(to.numChannels, from.numChannels);
    for (uint32_t c = 0; c < count; ++c)
        convertCopy(from.channels[spread ? 0 : c], to.channels[c], n);
}

void stridedCopy(uint32_t n, float const* from, uint32_t fromStride, float* to, uint32_t toStride)
{
    vdsp::scopy(static_cast<int>(n), from, static_cast<int>(fromStride), to, static_cast<int>(toStride));
}

void stridedCopy(uint32_t n, double const* from, uint32_t fromStride, double* to, uint32_t toStride)
{
    vdsp::dcopy(static_cast<int>(n), from, static_cast<int>(fromStride), to, static_cast<int>(toStride));
}

/** Replaces the linear-phase taps h (length n) by minimum-phase taps with the same magnitude response. */
void makeMinimumPhase(double* h, uint32_t n)
{
    uint32_t const padded = 8u << static_cast<uint32_t>(std::ceil(std::log2(static_cast<double>(n))));
    vQVL_FFT::FFTData<vQVL_FFT::kComplex, double> fft(padded);
    QVLArray<double> re(padded, true);
    QVLArray<double> im(padded, true);
    vQVL_vCopy(h, re.data(), n);
    vdsp::SplitComplexD const signal {re.data(), im.data()};
    vdsp::fft_zoptD(fft.mSetup, &signal, 1, &fft.mSplit, 1, &fft.mTemp, fft.mLog2N, vdsp::kForward);

    // Magnitudes clipped to about ±300 dB, since the design takes their logarithm.
    QVLFIRDesigner designer(nullptr, padded, false);
    uint32_t const half = padded / 2;
    QVLArray<double> magnitude(half, true);
    vdsp::vdistD(fft.mSplit.realp, 1, fft.mSplit.imagp, 1, magnitude.data(), 1, half);
    double const low = 1.0000000000000013e-15;
    double const high = 999999999999998.9;
    vdsp::vclipD(magnitude.data(), 1, &low, &high, designer.response.data(), 1, half);

    QVLArray<double> out(padded, true);
    designer.design(out.data(), false);
    vQVL_vCopy(out.data(), h, n);
}

void storeKernel(QVLArray<double> const& designed, QVLArray<double>& kernel) { kernel = designed; }

void storeKernel(QVLArray<double> const& designed, QVLArray<float>& kernel)
{
    kernel = QVLArray<float>(designed.size(), true);
    vdsp::vdpsp(designed.data(), 1, kernel.data(), 1, designed.size());
}

} // namespace

template <typename T>
QVLSRC<T>::QVLSRC() = default;
template <typename T>
QVLSRC<T>::~QVLSRC() = default;
template <typename T>
QVLSRC<T>::QVLSRC(QVLSRC&&) = default;
template <typename T>
QVLSRC<T>& QVLSRC<T>::operator=(QVLSRC&&) = default;

template <typename T>
int16_t QVLSRC<T>::setup(uint32_t* sourceLength, uint32_t* destLength, uint32_t channels, int32_t quality, int32_t phase,
                         double sourceSr, double destSr)
    requires std::is_same_v<T, double>
{
    return setupConverter(sourceLength, destLength, channels, quality, phase, sourceSr, destSr);
}

template <typename T>
int16_t QVLSRC<T>::setup(uint32_t* sourceLength, uint32_t channels, int32_t quality, double sourceSr, double destSr)
    requires std::is_same_v<T, float>
{
    return setupConverter(sourceLength, nullptr, channels, quality, 0, sourceSr, destSr);
}

// A refused second set-up must leave everything as it was: processing sizes
// its loops by numChannels, so a new count over the old buffers would run past them.
template <typename T>
int16_t QVLSRC<T>::setupConverter(uint32_t* sourceLength, uint32_t* destLength, uint32_t channels, int32_t quality,
                                  int32_t phase, double sourceSr, double destSr)
{
    if (mSetupSuccess)
        throw std::runtime_error("QVLSRC: can't call setup twice");
    numChannels = channels;
    sourceCount = outputCount = 0;

    if (!(sourceSr >= 8000.0))
        throw std::runtime_error("QVLSRC: source Sr is out of bounds");
    sourceRate = std::floor(sourceSr);
    if (!(destSr >= 8000.0))
        throw std::runtime_error("QVLSRC: dest Sr is out of bounds");
    destRate = std::floor(destSr);

    if ((sourceLength == nullptr) == (destLength == nullptr))
        return 1;

    double const r = destRate / sourceRate;
    if (r == 1.0)
    {
        direction = sameRate;
        fractional = false;
        ratio = 1.0;
        kernelLength = 0;
        maxSourceLength = maxDestLength = sourceLength != nullptr ? *sourceLength : *destLength;
        mSetupSuccess = true;
        return 0;
    }
    direction = r > 1.0 ? upward : downward;
    ratio = r > 1.0 ? r : 1.0 / r;
    fractional = ratio != std::floor(ratio);
    if (fractional)
    {
        uint32_t const g = greatestCommonDivisor(static_cast<uint32_t>(sourceRate), static_cast<uint32_t>(destRate));
        P = static_cast<uint32_t>(destRate) / g;
        Q = static_cast<uint32_t>(sourceRate) / g;
    }

    phaseMode = phase;
    chooseFilter(quality);
    designKernel();
    sizeBuffers(sourceLength, destLength);

    if (direction == upward && !fractional)
    {
        convolver = std::make_unique<QVLFFTConvolver<T>>();
        convolver->init(kernelLength);
        convolver->setKernel(kernel.data(), kernelLength, true);
        stuffing = QVLArray<T>(outputCapacity + kernelLength - 1, true);
    }
    mSetupSuccess = true;
    return 0;
}

// Kaiser's length estimate: (A − 7.95) / (2.285 · 2π · Δf) taps for a transition
// of Δf = 2D cycles per sample, rounded up to 2h·k + 1 so that every polyphase
// branch (or every stuffed phase) gets the same count.
template <typename T>
void QVLSRC<T>::chooseFilter(int32_t quality)
{
    FilterRow row = presetFor(quality, std::min(sourceRate, destRate));
    if (useCustomDesign)
        row = {customAttenuation, customPassbandEdge, customStopbandEdge};
    attenuation = row.attenuation;
    passbandEdge = row.passband;
    stopbandEdge = row.stopband;

    double const filterRateFactor = fractional ? static_cast<double>(std::max(P, Q)) : ratio;
    if (phaseMode == 1)
        attenuation += 12.0;
    cutoff = (passbandEdge + stopbandEdge) / 2.0 / filterRateFactor;
    double const halfTransition = stopbandEdge / filterRateFactor - cutoff;

    double const h = fractional ? static_cast<double>(Q) : ratio;
    double const k = std::ceil((attenuation - 7.95) / 14.357078426905355 / halfTransition / (2.0 * h));
    kernelLength = static_cast<uint32_t>(2.0 * h * k + 1.0);
    beta = (attenuation - 8.7) * 0.1102;
}

template <typename T>
void QVLSRC<T>::designKernel()
{
    uint32_t const n = kernelLength;
    QVLArray<double> h(n, true);
    double const centre = std::floor(n / 2.0);
    for (uint32_t i = 0; i < n; ++i)
    {
        double x = (static_cast<double>(i) - centre) * cutoff * std::numbers::pi;
        double s = std::sin(x);
        if (x == 0.0)
        {
            s = 1.0;
            x = 1.0;
        }
        h[i] = cutoff * s / x;
    }
    QVLArray<double> window(n, true);
    kaiserWindow(window.data(), n, false, beta);
    vQVL_vMul(window.data(), h.data(), n);

    if (phaseMode == 1)
        makeMinimumPhase(h.data(), n);

    // Zero stuffing keeps one sample in `ratio`, so up-conversion needs that much gain back.
    vdsp::vrvrsD(h.data(), 1, n);
    double sum = 0.0;
    vdsp::sveD(h.data(), 1, &sum, n);
    double gain = 1.0 / sum;
    if (fractional)
        gain *= P;
    else if (direction == upward)
        gain *= ratio;
    if (gain != 1.0)
        vQVL_vsMul(h.data(), gain, h.data(), n);
    storeKernel(h, kernel);
}

template <typename T>
void QVLSRC<T>::sizeBuffers(uint32_t* sourceLength, uint32_t* destLength)
{
    double const extra = fractional ? std::ceil(ratio) : 0.0;
    if (direction == upward)
    {
        maxSourceLength = destLength ? static_cast<uint32_t>(std::ceil((extra + *destLength) / ratio)) : *sourceLength;
        maxDestLength = destLength ? *destLength : static_cast<uint32_t>(std::trunc(*sourceLength * ratio) + extra);
    }
    else
    {
        maxSourceLength = destLength ? static_cast<uint32_t>(std::trunc(*destLength * ratio) + extra) : *sourceLength;
        maxDestLength = destLength ? *destLength : static_cast<uint32_t>(std::ceil((extra + *sourceLength) / ratio));
    }

    if (fractional)
        history = kernelLength / P;
    else if (direction == upward)
        history = static_cast<uint32_t>(std::ceil(kernelLength / ratio));
    else
        history = kernelLength;

    auto const ceilRatio = static_cast<uint32_t>(std::ceil(ratio));
    stagingSource = std::make_unique<QVLAudioBuffer<T>>(numChannels, maxSourceLength);
    mSourceCirc = std::make_unique<QVLCompactingFifo<T>>(numChannels, history + maxSourceLength + ceilRatio);
    mSourceCirc->writeValue(static_cast<T>(0), history);
    outputCapacity = ceilRatio + maxDestLength;
    stagingOutput = std::make_unique<QVLAudioBuffer<T>>(numChannels, outputCapacity);
    polyphaseScratch = QVLArray<T>(kernelLength, true);
}

template <typename T>
int32_t QVLSRC<T>::processSrc(QVLAudioBuffer<float> const& input, uint32_t sourceLength, QVLAudioBuffer<float>& output,
                              uint32_t* destLength)
{
    if (!mSetupSuccess)
        throw std::runtime_error("QVLSRC: mSetupSuccess != true");
    if (sourceLength > maxSourceLength)
        throw std::runtime_error("QVLSRC: sourceLength is too big");

    if (fractional)
    {
        if (direction != upward && direction != downward)
            throw std::runtime_error("QVLSRC: Fractional conversion but not up/down.");
        stageAndWrite(input, sourceLength);
        *destLength = processPolyphase(output);
        return 0;
    }
    if (direction == sameRate)
    {
        *destLength = sourceLength;
        output.copyFrom(input, sourceLength);
        return 0;
    }

    if (direction == downward)
    {
        if (mSourceCirc->freeSpace() < sourceLength)
            throw std::runtime_error("QVLSRC: processSrc(), mSourceCirc not enough free space");
        updateSilence(stageAndWrite(input, sourceLength), sourceLength);
        *destLength = processDown(output);
        return 0;
    }

    updateSilence(stageAndWrite(input, sourceLength), sourceLength);
    *destLength = processUp(output);
    return 0;
}

// The up and polyphase paths write without testing: the sizing leaves room
// for every block, and a write that did not fit would change nothing.
// Float input with one channel for each of ours is already what the ring
// takes; anything else is adapted into the staging buffer first.
template <typename T>
T const* const* QVLSRC<T>::stageAndWrite(QVLAudioBuffer<float> const& input, uint32_t sourceLength)
{
    T const* const* staged = nullptr;
    if constexpr (std::is_same_v<T, float>)
        if (input.numChannels == numChannels)
            staged = input.channels.data();
    if (staged == nullptr)
    {
        copyAdapted(input, *stagingSource, sourceLength);
        staged = stagingSource->channels.data();
    }
    mSourceCirc->write(staged, 0, sourceLength);
    return staged;
}

// A NaN compares unequal to 0 and so counts as sound.
template <typename T>
void QVLSRC<T>::updateSilence(T const* const* staged, uint32_t sourceLength) noexcept
{
    if (!skipSilence || !std::is_same_v<T, float>)
    {
        silent = false;
        return;
    }
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        for (uint32_t i = 0; i < sourceLength; ++i)
        {
            if (staged[c][i] != 0)
            {
                zeroRun = 0;
                silent = false;
                return;
            }
        }
    }
    zeroRun += sourceLength;
    silent = zeroRun >= mSourceCirc->fill;
    if (silent)
        zeroRun = std::min(zeroRun, mSourceCirc->capacity);
}

template <typename T>
void QVLSRC<T>::writeZeros(QVLAudioBuffer<float>& output, uint32_t count) noexcept
{
    uint32_t const channels = std::min(numChannels, output.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        vQVL_vClr(output.channels[c], count);
}

// Output j is the zero-stuffed stream (its first history·R places from the
// priming) filtered and taken at place j + L − 1; each call leaves exactly
// `history` samples in the ring.
template <typename T>
uint32_t QVLSRC<T>::processUp(QVLAudioBuffer<float>& output)
{
    uint32_t const R = wholeRatio();
    int64_t const c = (static_cast<int64_t>(mSourceCirc->fill) - history) * R;
    if (c < 1)
        return 0;
    if (c > outputCapacity)
        throw std::runtime_error("QVLSRC: processSrc(), destLength too big");
    auto const count = static_cast<uint32_t>(c);

    if (silent)
    {
        writeZeros(output, count);
    }
    else
    {
        uint32_t const held = (count + kernelLength - 1) / R;
        uint32_t const channels = std::min(numChannels, output.numChannels);
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            T const* ring = mSourceCirc->channels[ch].data() + mSourceCirc->readIndex;
            stridedCopy(held, ring, 1, stuffing.data(), R);
            if constexpr (std::is_same_v<T, float>)
            {
                convolver->convolve(stuffing.data(), output.channels[ch], count);
            }
            else
            {
                convolver->convolve(stuffing.data(), stagingOutput->channels[ch], count);
                convertCopy(stagingOutput->channels[ch], output.channels[ch], count);
            }
        }
    }
    mSourceCirc->consume(count / R);
    return count;
}

// Output k is Σ s[R + 1 + kR + j] · kernel[j] over the L taps, s being the ring
// from its read position: the filtered input at index (k + 1)·R counted from the
// first sample after the history. When fill − L is a multiple of R the last
// output's last product reaches the place just past the stored input; that
// place holds a zero, so the output never depends on stale ring contents.
template <typename T>
uint32_t QVLSRC<T>::processDown(QVLAudioBuffer<float>& output) noexcept
{
    uint32_t const R = wholeRatio();
    QVLCompactingFifo<T>& ring = *mSourceCirc;
    int64_t const c = (static_cast<int64_t>(ring.fill) - kernelLength) / R;
    if (c < 1)
        return 0;
    auto const count = static_cast<uint32_t>(c);

    if (silent)
    {
        writeZeros(output, count);
        ring.consume(R * count);
        return count;
    }

    for (uint32_t ch = 0; ch < numChannels; ++ch)
        ring.channels[ch][ring.readIndex + ring.fill] = 0;
    auto const start = [&](uint32_t ch) { return ring.channels[ch].data() + ring.readIndex + R + 1; };
    uint32_t ch = 0;
    for (; ch + 1 < numChannels; ch += 2)
        vQVL_vDownsample2(start(ch), start(ch + 1), static_cast<int>(R), kernel.data(), kernelLength,
                          stagingOutput->channels[ch], stagingOutput->channels[ch + 1], count);
    if (ch < numChannels)
        vQVL_vDownsample(start(ch), static_cast<int>(R), kernel.data(), kernelLength, stagingOutput->channels[ch], count);

    copyAdapted(*stagingOutput, output, count);
    ring.consume(R * count);
    return count;
}

// Output m sits at m·Q on the grid of P·sourceRate; source sample v at v·P.
// Its branch starts at tap p = P·v − m·Q, the same for every m of one phase
// m mod P, so each branch is gathered once per phase and channel.
template <typename T>
uint32_t QVLSRC<T>::processPolyphase(QVLAudioBuffer<float>& output) noexcept
{
    QVLCompactingFifo<T>& ring = *mSourceCirc;
    uint64_t const S = sourceCount;
    uint64_t const U = outputCount;
    double const e = std::ceil((static_cast<double>(P) * (static_cast<double>(S) + ring.fill) - kernelLength -
                                static_cast<double>(Q) * static_cast<double>(U)) / Q);
    if (e < 1.0)
        return 0;
    auto const count = static_cast<uint32_t>(e);
    uint64_t const used = ((U + count) * Q + P - 1) / P - S;

    uint32_t const phases = std::min(P, count);
    for (uint32_t i = 0; i < phases; ++i)
    {
        uint64_t const m0 = U + i;
        uint64_t const v0 = (m0 * Q + P - 1) / P;
        auto const p = static_cast<uint32_t>(P * v0 - m0 * Q);
        // Every tap p + jP below L: leaving out a branch's last tap would make
        // the filter differ from phase to phase and leak images near -90 dB.
        uint32_t const taps = p < kernelLength ? (kernelLength - 1 - p) / P + 1 : 0;
        for (uint32_t ch = 0; ch < numChannels; ++ch)
        {
            stridedCopy(taps, kernel.data() + p, P, polyphaseScratch.data(), 1);
            T const* source = ring.channels[ch].data() + ring.readIndex;
            T* out = stagingOutput->channels[ch];
            uint64_t v = v0;
            for (uint32_t j = i; j < count; j += P, v += Q)
                vQVL_dotProduct(source + (v - S), polyphaseScratch.data(), out + j, taps);
        }
    }

    copyAdapted(*stagingOutput, output, count);
    ring.consume(static_cast<uint32_t>(used));
    outputCount = static_cast<uint32_t>(U + count);
    sourceCount = static_cast<uint32_t>(S + used);

    // Whole seconds come off both counters together, which keeps the source
    // count at ceil(U·Q / P) however the output count falls.
    if (outputCount > destRate)
    {
        uint32_t const seconds = outputCount / static_cast<uint32_t>(destRate);
        outputCount -= seconds * static_cast<uint32_t>(destRate);
        sourceCount -= seconds * static_cast<uint32_t>(sourceRate);
    }
    return count;
}

template <typename T>
void QVLSRC<T>::reset(float primeValue) noexcept
{
    if (!mSetupSuccess || direction == sameRate)
        return;
    mSourceCirc->clear();
    mSourceCirc->writeValue(static_cast<T>(primeValue), history);
    sourceCount = outputCount = 0;
}

template <typename T>
double QVLSRC<T>::getLatency() const noexcept
{
    if (!mSetupSuccess || phaseMode == 1 || direction == sameRate)
        return 0.0;
    double const delay = (kernelLength - 1) / 2.0;
    if (fractional)
        return delay / Q;
    return direction == upward ? delay : delay / wholeRatio();
}

template class QVLSRC<float>;
template class QVLSRC<double>;
