/*
 * Runs a ladder with an additional saturating band-pass that comes in above 18 dB of resonance.
 * process() advances the easings first, then works sample by sample with fresh coefficients while
 * a control moves, or stage by stage over the block once all have settled. In both cases the
 * band-pass reads the input before the peak and the taps change it, and its output waits in
 * resonanceBuffer. Makeup gain and compensation follow on the main signal, so what addResonance()
 * adds later passes through neither.
 */
#include "dsp/filters/QVLLadderFilter.h"

#include "dsp/filters/QVLLadderFilterComp.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{

using QVLMath::kPi;
// The band-pass is driven 24 dB down, which keeps its level low at the arctangent; 15 dB are given
// back at the output.
constexpr double kResonanceOutputGain = 5.623413251903489; // +15 dB
constexpr double kResonanceInputGain = 0.06309573444801933; // −24 dB

} // namespace

QVLLadderFilter::ResonancePath::ResonancePath(unsigned int blockSize, unsigned int numChannels, double rate)
    : sampleRate(rate),
      // After 50 ms of advances 5 % of a step remains.
      gainPole(std::pow(1.0 - 0.95, 1.0 / (0.05 * rate))),
      work(blockSize, true),
      doubleStep(20000.0 / rate >= 0.25),
      low(numChannels, 0.0),
      band(numChannels, 0.0)
{
}

// The low state is updated first and the band state then uses the new value, so the order of the
// two lines matters. With doubleStep the pair runs twice on the same input and the two band values
// are summed, which matches the scale of 2·b for a single step.
double QVLLadderFilter::ResonancePath::integrate(double v, unsigned int c) noexcept
{
    double& l = low[c];
    double& b = band[c];
    l = l + g * b;
    b = b + g * (v - k * b - l);
    double out = 2.0 * b;
    if (doubleStep)
    {
        double const first = b;
        l = l + g * b;
        b = b + g * (v - k * b - l);
        out = first + b;
    }
    // The arctangent holds the undamped band state at the highest resonance.
    b = static_cast<double>(std::atan(static_cast<float>(b * 1.000083723939945)));
    // out was taken before the arctangent, so the limiting acts on the stored state, held within
    // ±π/2, and reaches the output through later samples.
    return out;
}

void QVLLadderFilter::ResonancePath::advanceGain() noexcept
{
    currentGain = targetGain + (currentGain - targetGain) * gainPole;
}

void QVLLadderFilter::ResonancePath::clear() noexcept
{
    std::fill(low.begin(), low.end(), 0.0);
    std::fill(band.begin(), band.end(), 0.0);
}

QVLLadderFilter::QVLLadderFilter(QVLAudioConfigM config, bool highpass_, double limitFrequency_)
    : QVLLadderFilterBase(config, highpass_, limitFrequency_),
      resonanceBuffer(config.numChannels, config.blockSize),
      resonancePath(config.blockSize, config.numChannels, config.sampleRate)
{
}

void QVLLadderFilter::reset() noexcept
{
    resonancePath.clear();
    // Snapping the gain avoids a fade after the reset.
    resonancePath.currentGain = resonancePath.targetGain;
    QVLLadderFilterBase::reset();
}

void QVLLadderFilter::updateCoefficients(double frequency, double resonanceDb, double order) noexcept
{
    updateResonancePath(frequency, std::clamp(resonanceDb, -24.0, 24.0));
    // The resonance goes on unlimited because resonanceCurve() limits it itself.
    updateSections(frequency, resonanceDb, order);
}

void QVLLadderFilter::updateResonancePath(double frequency, double r) noexcept
{
    auto& path = resonancePath;
    // Two steps per sample amount to twice the rate. At 48 kHz, 20000 / 48000 = 0.42 selects this;
    // at 96 kHz the quotient is 0.21 and one step is enough.
    double const rate = path.doubleStep ? sampleRate * 2.0 : sampleRate;
    path.g = 2.0 * keptSine.of(kPi * std::min(frequency / rate, 0.2475), [](double x) { return std::sin(x); });
    // The path fades in from 18 dB to 24 dB: 21 dB gives d = 0.5 and a damping of 2·10^−2.25 =
    // 0.011. At d = 1 the damping is set to exactly 0, which the power alone would not reach.
    double const d = std::clamp((r - 18.0) / 6.0, 0.0, 1.0);
    double const damping = d == 1.0 ? 0.0 : 2.0 * keptPower.of(-4.5 * d, [](double x) { return std::pow(10.0, x); });
    // The last two limits keep the state-variable filter stable at high g; at the largest g, about
    // 1.40, k may be at most 0.72.
    path.k = std::min({damping, 2.0, 2.0 / path.g - path.g / 2.0});
    path.amount = d;
    path.targetGain = d > 0.0 ? kResonanceInputGain : 0.0;
    // A path whose gain is still fading out keeps running; resonanceBlock() stops it.
    if (d > 0.0 || path.currentGain > 0.0)
        path.running = true;
}

void QVLLadderFilter::process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    // Cleared even for an empty block, so addResonance() cannot add the previous block again.
    resonanceActive = false;
    // Nothing moves in an empty block; returning keeps a pending coefficient
    // update for the next block instead of dropping its change flags.
    if (n == 0)
        return;

    frequencyEasing.process(n);
    orderEasing.process(n);
    resonanceEasing.process(n);

    if (controlsMoving())
        processPerSample(buffer, n);
    else
        processBlock(buffer, n);

    applyMakeup(buffer, n);
    if (compensation)
        compensation->process(buffer, n);
}

void QVLLadderFilter::processPerSample(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    // The loop below brings the coefficients up to the block's last values, which deals with the
    // pending changes.
    clearControlChanges();
    double const* frequencies = frequencyEasing.block.data();
    double const* orders = orderEasing.block.data();
    double const* resonances = resonanceEasing.block.data();
    if (compensation)
        compensation->design(n, frequencies[n - 1], orders[n - 1], resonances[n - 1]);

    for (unsigned int j = 0; j < n; ++j)
    {
        // The coefficients are shared by the channels, so they are updated once per sample, before
        // the channel loop.
        updateCoefficients(frequencies[j], resonances[j], orders[j]);
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
        {
            double u = buffer.channels[c][j];
            resonanceBuffer.channels[c][j] = resonanceSample(u, c);
            auto& stage = stages[c];
            if (stage.peakState != 2)
                stage.peak.processSample(&u);
            buffer.channels[c][j] = runTaps(stage, u, orders[j]);
        }
    }
}

double QVLLadderFilter::resonanceSample(double u, unsigned int c) noexcept
{
    auto& path = resonancePath;
    if (!path.running)
        return 0.0;
    path.advanceGain();
    double const out = path.integrate(u * path.currentGain, c);
    resonanceActive = true;
    return out * path.amount * kResonanceOutputGain;
}

void QVLLadderFilter::processBlock(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    double const order = orderEasing.output;
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        double* data = buffer.channels[c];
        // Must come first, since the next two calls overwrite data in place.
        resonanceBlock(data, c, n);
        runPeakOverBlock(stages[c], data, n);
        runTapsOverBlock(stages[c], data, n, order);
    }
}

void QVLLadderFilter::resonanceBlock(double const* input, unsigned int c, unsigned int n) noexcept
{
    auto& path = resonancePath;
    // Exact zeros can be tested because the fade below snaps to its target. clear() empties every
    // channel, so the channels after this one leave at the next test.
    if (path.running && path.amount == 0.0 && path.targetGain == 0.0 && path.currentGain == 0.0)
    {
        path.running = false;
        path.clear();
        path.currentGain = path.targetGain;
    }
    if (!path.running)
    {
        resonanceActive = false;
        return;
    }

    double* work = path.work.data();
    if (path.currentGain == path.targetGain)
    {
        vQVL_vsMul(input, path.currentGain, work, n);
    }
    else
    {
        for (unsigned int i = 0; i < n; ++i)
        {
            path.advanceGain();
            work[i] = input[i] * path.currentGain;
        }
        // The exponential only creeps towards its target. From the full input gain, 1e-6 is
        // reached after about 0.18 s of advances; the snap then allows the plain multiply above
        // and lets a faded path stop.
        if (std::abs(path.currentGain - path.targetGain) < 1e-6)
            path.currentGain = path.targetGain;
    }

    for (unsigned int i = 0; i < n; ++i)
        work[i] = path.integrate(work[i], c);
    double* out = resonanceBuffer.channels[c];
    vQVL_vsMul(work, path.amount, out, n);
    vQVL_vsMul(out, kResonanceOutputGain, out, n);
    resonanceActive = true;
}

void QVLLadderFilter::addResonance(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    if (!resonanceActive)
        return;
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        vQVL_vAdd(resonanceBuffer.channels[c], buffer.channels[c], n);
}
