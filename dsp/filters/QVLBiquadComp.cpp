/*
 * Turns the dB difference between two magnitude responses into a short FIR kernel and convolves
 * every channel with it. design() writes only the prepared result, newKernel or the identity flag,
 * and raises designPending; process() picks it up once no fade is running. Engine A holds the
 * correction in force and engine B the incoming one. During a fade both filter the same input and
 * their outputs are mixed, then B's kernel is copied into A, which runs alone until the next
 * design.
 */
#include "dsp/filters/QVLBiquadComp.h"

#include "dsp/fir/QVLKaiserWindow.h"
#include "vector/vQVL.h"
#include "platform/vdsp/vdsp.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kMagnitudeFloor = 0.00010000000000000015; // −80 dB
using QVLMath::kDecibelsPerNeper;
// A correction that stays below this at every grid point counts as flat and is replaced by a unit
// impulse.
constexpr double kSmallestCorrectionDb = 0.05;
constexpr double kLargestBoostDb = 24.0;
constexpr double kDesignLimitDb = 300.0;
constexpr double kWindowBeta = 10.0;
constexpr double kWeightCornerRatio = 0.02;
constexpr double kTrimThreshold = 0.0011519555381689364;
constexpr double kFadeRampTime = 0.25;

/** The next power of two at or above ceil(sampleRate / 1000 × 1.2): 64 at 44.1 and 48 kHz. */
uint32_t gridSizeFor(double sampleRate)
{
    double const wanted = std::ceil(sampleRate / 1000.0 * 1.2);
    uint32_t n = 1;
    // At 96 kHz wanted is 116, so n stops at 128.
    while (static_cast<double>(n) < wanted)
        n <<= 1;
    return n;
}

} // namespace

// ---------------------------------------------------------------- kernel

template <typename T>
QVLBiquadComp<T>::FIRKernel::FIRKernel(uint32_t tapCount) : length(tapCount), taps(tapCount, true), activeLength(tapCount)
{
    makeUnitImpulse();
}

template <typename T>
typename QVLBiquadComp<T>::FIRKernel& QVLBiquadComp<T>::FIRKernel::operator=(FIRKernel const& other) noexcept
{
    if (this == &other)
        return *this;
    identity = other.identity;
    trimThreshold = other.trimThreshold;
    trim = other.trim;
    activeLength = other.activeLength;
    offset = other.offset;
    vQVL_vCopy(other.taps.data(), taps.data(), length);
    return *this;
}

template <typename T>
void QVLBiquadComp<T>::FIRKernel::makeUnitImpulse() noexcept
{
    vQVL_vClr(taps.data(), length);
    taps[0] = 1.0;
    // Makes filter() copy its input instead of convolving.
    identity = true;
}

template <typename T>
void QVLBiquadComp<T>::FIRKernel::trimTail() noexcept
{
    if (!trim)
    {
        activeLength = length;
        offset = 0;
        return;
    }
    // This is the result when the loop never passes the threshold, as for a unit impulse: a single
    // tap stays active.
    activeLength = length < 2 ? length : 1;
    double tail = 0.0;
    // Adds up absolute taps from the end backwards until the sum passes trimThreshold at tap i;
    // taps 0 to i − 1 stay active. The length test keeps length − 1 from wrapping into a walk over
    // an empty kernel.
    for (uint32_t i = length - 1; length >= 2 && i >= 2; --i)
    {
        tail += std::abs(taps[i]);
        if (tail > trimThreshold)
        {
            activeLength = i;
            break;
        }
    }
    offset = length - activeLength;
}

// ---------------------------------------------------------------- engine

template <typename T>
QVLBiquadComp<T>::DirectFIR::DirectFIR(uint32_t kernelLength, uint32_t channelCount, uint32_t maxBlockSize)
    : kernel(std::make_unique<FIRKernel>(kernelLength)),
      numChannels(channelCount),
      blockSize(maxBlockSize),
      history(std::make_unique<QVLAudioBuffer<double>>(channelCount, kernelLength + maxBlockSize))
{
}

template <typename T>
void QVLBiquadComp<T>::DirectFIR::appendInput(QVLAudioBuffer<double> const& in, uint32_t n) noexcept
{
    // The first length samples of the history are past input and the new block goes behind them:
    // with 64 taps, at index 64.
    uint32_t const length = kernel->length;
    // A mono input feeds the history of every channel, not just the first.
    bool const spread = in.numChannels == 1 && numChannels != 1;
    uint32_t const count = spread ? numChannels : std::min(numChannels, in.numChannels);
    for (uint32_t c = 0; c < count; ++c)
        vQVL_vCopy(in.channels[spread ? 0 : c], history->channels[c] + length, n);
}

template <typename T>
void QVLBiquadComp<T>::DirectFIR::dropOldest(uint32_t n) noexcept
{
    // Source and target overlap when n is smaller than the kernel length, so this has to be a move
    // and not a copy.
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vMove(history->channels[c] + n, history->channels[c], kernel->length);
}

template <typename T>
void QVLBiquadComp<T>::DirectFIR::filter(QVLAudioBuffer<double> const& in, QVLAudioBuffer<double>& out, uint32_t n) noexcept
{
    // The input is saved before anything is written to out, because both may be the same buffer.
    appendInput(in, n);
    FIRKernel const& k = *kernel;
    if (k.identity)
    {
        // The history advances even without convolution, so a later fade away from the identity
        // starts with real past input.
        dropOldest(n);
        out.copyFrom(in, n);
        return;
    }
    // out[m] = Σ taps[q] · history[L + m − q]: the taps read backwards from the last active one.
    uint32_t const count = std::min(in.numChannels, numChannels);
    // With 64 taps of which 40 are active, offset is 24 and reading starts at history[25], paired
    // with taps[39]; the last product pairs taps[0] with history[64], the first new sample.
    for (uint32_t c = 0; c < count; ++c)
        vdsp::convD(history->channels[c] + k.offset + 1, 1, k.taps.data() + k.activeLength - 1, -1, out.channels[c], 1, n,
                    k.activeLength);
    dropOldest(n);
}

template <typename T>
void QVLBiquadComp<T>::DirectFIR::clearHistory() noexcept
{
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vClr(history->channels[c], history->numSamples);
}

// ---------------------------------------------------------------- module

template <typename T>
QVLBiquadComp<T>::QVLBiquadComp(QVLAudioConfigM config, double rate)
    : QVLAudioBaseM(config),
      referenceRate(rate),
      numPoints(gridSizeFor(config.sampleRate)),
      designKernel(2 * numPoints, true),
      newKernel(numPoints, true),
      differenceDb(numPoints, true),
      window(numPoints, true),
      weight(numPoints, true),
      designer(&sampleRate, 2 * numPoints, false),
      engineA(numPoints, numChannels, blockSize),
      engineB(numPoints, numChannels, blockSize),
      crossfade(QVLAudioConfig{blockSize, sampleRate, makeChildren()}),
      outA(numChannels, blockSize),
      outB(numChannels, blockSize)
{
    // Grid point k sits on bin k of the designer's 2n-point transform.
    QVLArray<double> grid(numPoints, true);
    double const start = 0.0;
    // At 48 kHz with 64 points the step is 375 Hz and the last point lies at 23625 Hz, one step
    // below half the sample rate.
    double const step = sampleRate / (2.0 * numPoints);
    vdsp::vrampD(&start, &step, grid.data(), 1, numPoints);

    // Both sides are evaluated at the same frequencies, each at its own sample rate, so design()
    // can divide them point by point.
    for (ResponseSide* side : {&actual, &reference})
    {
        side->response = std::make_unique<QVLBiquadResponse>(grid.data(), numPoints, side == &actual ? sampleRate : referenceRate);
        side->magnitude = QVLArray<double>(numPoints, true);
        side->scratch = QVLArray<double>(numPoints, true);
    }
    buildWindow();
    buildWeightAndCutoff(grid.data());
    for (DirectFIR* engine : {&engineA, &engineB})
    {
        // The settings take effect when startCrossfade() trims engine B's kernel; engine A
        // receives the trimmed lengths by assignment.
        engine->kernel->trimThreshold = kTrimThreshold;
        engine->kernel->trim = true;
    }
}

template <typename T>
void QVLBiquadComp<T>::buildWindow()
{
    kaiserWindow(window.data(), numPoints, true, kWindowBeta);
    // Scales the window so that the first tap has weight 1.
    vQVL_vsDiv(window.data(), window[0], window.data(), numPoints);
    double mean = 0.0;
    vQVL_mean(window.data(), &mean, numPoints);
    // The mean times the count is the sum of the window, needed for the unit-gain shift of each
    // design.
    windowSum = numPoints * mean;
}

template <typename T>
void QVLBiquadComp<T>::buildWeightAndCutoff(double const* grid)
{
    // weight = 1 / √(1 + (0.02·fs / f)²); infinite quotient and weight 0 at 0 Hz.
    double* w = weight.data();
    vQVL_svDiv(kWeightCornerRatio * sampleRate, grid, w, numPoints);
    // Squares the quotient as exp(2 · ln x). At 48 kHz the 375 Hz point has 960 / 375 = 2.56,
    // squared 6.55, and so a weight of 1 / √7.55, about 0.36.
    vQVL_vLog(w, w, numPoints);
    vQVL_vsMul(w, 2.0, w, numPoints);
    vQVL_vExp(w, w, numPoints);
    vQVL_vsAdd(w, 1.0, w, numPoints);
    vQVL_vInvSqrt(w, w, numPoints);

    double const limit = std::min(0.46 * sampleRate, 21000.0);
    // Index of the first point above the limit. At 48 kHz the limit is 21000 Hz, which is point
    // 56, so the index is 57 and points 57 to 63 take the value of point 56.
    cutoffIndex = static_cast<uint32_t>(std::upper_bound(grid, grid + numPoints, limit) - grid);
    // Ensures that a point exists before the cutoff to copy from, and at least one after it to
    // fill.
    hasCutoff = cutoffIndex > 0 && cutoffIndex < numPoints;
}

template <typename T>
void QVLBiquadComp<T>::design(const double* actualMagnitude, const double* referenceMagnitude) noexcept
{
    double* floored = actual.magnitude.data();
    double* db = differenceDb.data();
    // The floor keeps the quotient finite: an actual magnitude of 0 counts as 0.0001, so a
    // reference of 1 gives 80 dB before weighting.
    vdsp::vthrD(actualMagnitude, 1, &kMagnitudeFloor, floored, 1, numPoints);
    vQVL_vDiv(referenceMagnitude, floored, db, numPoints);
    vQVL_vLog(db, db, numPoints);
    vQVL_vsMul(db, kDecibelsPerNeper, db, numPoints);
    vQVL_vMul(weight.data(), db, numPoints);
    if (hasCutoff)
        vQVL_vFill(db + cutoffIndex, db[cutoffIndex - 1], numPoints - cutoffIndex);

    double largest = 0.0;
    vQVL_maxMag(db, &largest, numPoints);
    identity = largest < kSmallestCorrectionDb;
    if (!identity)
        designKernelFromDifference();
    // Set for a flat correction too, since returning to the identity is also faded. Of several
    // designs made before the next fade starts, the last one counts.
    designPending = true;
}

template <typename T>
void QVLBiquadComp<T>::designKernelFromDifference() noexcept
{
    double* db = differenceDb.data();
    // Boosts are capped at 24 dB, while cuts may go down to the design limit.
    vQVL_vsMin(db, kLargestBoostDb, db, numPoints);
    vQVL_vClip(db, -kDesignLimitDb, kDesignLimitDb, designer.response.data(), numPoints);
    designer.design(designKernel.data(), true);

    // Window the first n taps, shifted so that the result sums to exactly 1
    // (unit gain at 0 Hz): Σ (k + v)·w = dc + v·Σw = 1.
    double* kernel = designKernel.data();
    double dc = 0.0;
    vQVL_dotProduct(kernel, window.data(), &dc, numPoints);
    // With dc = 0.9 and a window sum of 20, v is 0.005, and the windowed taps then sum to 0.9 +
    // 0.005 · 20 = 1. The shift is added before windowing, so it tapers with the taps.
    double const v = (1.0 - dc) / windowSum;
    vQVL_vsAdd(kernel, v, kernel, numPoints);
    vQVL_vMul(window.data(), kernel, numPoints);
    vQVL_vCopy(kernel, newKernel.data(), numPoints);
}

template <typename T>
void QVLBiquadComp<T>::startCrossfade() noexcept
{
    crossfading = true;
    crossfade.jumpTo(0.0);
    crossfade.setTarget(1.0, kFadeRampTime);
    // Engine B begins with the same past input as A; with an empty history its output would start
    // with a transient.
    engineB.history->copyFrom(*engineA.history, engineA.history->numSamples);
    FIRKernel& next = *engineB.kernel;
    if (identity)
    {
        next.makeUnitImpulse();
    }
    else
    {
        vQVL_vCopy(newKernel.data(), next.taps.data(), next.length);
        next.identity = false;
    }
    // Has to follow the change of taps, because the active length still belongs to the previous
    // kernel.
    next.trimTail();
    designPending = false;
}

template <typename T>
void QVLBiquadComp<T>::finishCrossfade() noexcept
{
    *engineA.kernel = *engineB.kernel;
    // Only the kernel has to move: both engines were fed the same input during the fade, so A's
    // history is already current.
    crossfading = false;
}

template <typename T>
void QVLBiquadComp<T>::mixEngines(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    // Both engines write to their own output, because the buffer must stay unchanged until B has
    // read it.
    engineA.filter(buffer, outA, n);
    engineB.filter(buffer, outB, n);
    // The buffer may hold fewer channels than the module was built for.
    uint32_t const count = std::min(buffer.numChannels, outB.numChannels);
    double const position = crossfade.output;
    for (uint32_t c = 0; c < count; ++c)
    {
        // While ramping, each sample has its own weight. Otherwise one position holds for the
        // block: 0 takes A, 1 takes B, and 0.25 would give 0.75 A + 0.25 B.
        if (crossfade.ramping)
            vQVL_vCrossfade(outB.channels[c], outA.channels[c], crossfade.block.data(), buffer.channels[c], n);
        else if (position == 0.0)
            vQVL_vCopy(outA.channels[c], buffer.channels[c], n);
        else if (position == 1.0)
            vQVL_vCopy(outB.channels[c], buffer.channels[c], n);
        else
            vdsp::vintbD(outA.channels[c], 1, outB.channels[c], 1, &position, buffer.channels[c], 1, n);
    }
    if (position == 1.0)
        finishCrossfade();
}

template <typename T>
void QVLBiquadComp<T>::process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    // A design that arrives during a fade waits here, so engine B's taps do not change while they
    // are being heard.
    if (designPending && !crossfading)
        startCrossfade();
    // Runs after startCrossfade(), so the first block of a fade has its weights, and before
    // mixEngines(), which reads them.
    crossfade.process(n);
    if (crossfading)
    {
        if (crossfade.isEasing())
        {
            mixEngines(buffer, n);
            return;
        }
        // The ramp has already settled, as when a reset armed a jump, so the new kernel takes over
        // without mixing.
        finishCrossfade();
    }
    engineA.filter(buffer, buffer, n);
}

template <typename T>
void QVLBiquadComp<T>::reset() noexcept
{
    // An interrupted fade ends on the incoming kernel. A design still pending is kept and taken up
    // by the next process().
    if (crossfading)
        finishCrossfade();
    crossfade.jumpTo(0.0);
    // Arms a jump, so the next correction applies at once instead of fading in over cleared
    // history.
    crossfade.resetPending = true;
    engineA.clearHistory();
    engineB.clearHistory();
    QVLAudioBaseM::reset();
}

template class QVLBiquadComp<double>;
