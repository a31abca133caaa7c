/*
 * Holds the ladder proper: a peaking biquad followed by eight equal first-order sections per
 * channel, whose tap weights set a slope that may be fractional. The setters only aim easings;
 * updateSections() turns the eased values into one set of coefficients shared by all stages, which
 * must happen before the run methods process samples with them. Positive orders mix the section
 * outputs, negative orders turn the sections into shelves, and order 0 bypasses them. Peaks and
 * taps that are no longer needed are switched off through peakState and tapsActive. applyMakeup()
 * then lowers the level for high resonance.
 */
#include "dsp/filters/QVLLadderFilterBase.h"

#include "dsp/filters/QVLLadderDesign.h"
#include "dsp/filters/QVLLadderFilterComp.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{

using QVLMath::kPi;
constexpr double kRampTime = 0.25;
constexpr unsigned int kSections = 8;

/** Tap order of a slope setting: 0 … 8 poles for s from 0 to −1, shelves down to −4 for s up to 1. */
double orderForSlope(double s)
{
    // s = −0.5 gives (5 − 1) / 3 = 1.33 poles. Both branches give 0 at s = 0, so the order passes
    // from poles to shelves without a jump.
    if (s <= 0.0)
        return (std::exp(s * -3.2188758248682006) - 1.0) * 2.0 / 6.0; // (25^(−s) − 1) / 3
    return -4.0 * s;
}

} // namespace

QVLLadderFilterBase::QVLLadderFilterBase(QVLAudioConfigM config, bool highpass_, double limitFrequency_)
    : QVLAudioBaseM(config),
      highpass(highpass_),
      tapWeights(9u, true),
      peakRow{{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}},
      frequencyEasing(easingConfig()),
      orderEasing(easingConfig()),
      resonanceEasing(easingConfig()),
      makeupEasing(easingConfig()),
      stages(config.numChannels)
{
    if (limitFrequency_ > 0.0)
        limitFrequency = limitFrequency_;
    // These are the weights of order 4: the fourth section's output alone.
    tapWeights[4] = 1.0;
    setUpEasings();
}

// Defined where FilterComp is a complete type, as deleting the compensation requires.
QVLLadderFilterBase::~QVLLadderFilterBase() = default;

QVLAudioConfig QVLLadderFilterBase::easingConfig()
{
    // Called from the member initialisers, which works because the base class that holds blockSize
    // and sampleRate is already constructed.
    return QVLAudioConfig{blockSize, sampleRate, makeChildren()};
}

void QVLLadderFilterBase::setUpEasings()
{
    // The frequency target is set as ln Hz and the makeup target in dB, while the processing reads
    // Hz and a linear factor from these easings.
    frequencyEasing.addTransform(1);
    makeupEasing.addTransform(0);

    // Each easing covers twice its range per second.
    frequencyEasing.setRange(6.907755278982137); // ln 1000
    frequencyEasing.setMaxStep(13.815510557964274 / sampleRate);
    frequencyEasing.setClamps(1.0, std::nullopt);
    orderEasing.setRange(8.0);
    orderEasing.setMaxStep(16.0 / sampleRate);
    orderEasing.setClamps(-4.0, 8.0);
    resonanceEasing.setRange(24.0);
    resonanceEasing.setMaxStep(48.0 / sampleRate);
    resonanceEasing.setClamps(-24.0, 24.0);
    makeupEasing.setRange(6.0);
    makeupEasing.setMaxStep(12.0 / sampleRate);
    makeupEasing.setClamps(-12.0, 0.0);
}

void QVLLadderFilterBase::reset() noexcept
{
    // Only the signal history is emptied in this loop; tap weights and peakState stay as they are.
    for (auto& stage : stages)
    {
        stage.peak.clear();
        stage.x.clear();
        stage.y.clear();
    }
    QVLAudioBaseM::reset();
}

// The plain ladder has no separate resonance signal, so a chain can call this on any ladder.
void QVLLadderFilterBase::addResonance(QVLAudioBuffer<double>&, unsigned int) noexcept
{
}

void QVLLadderFilterBase::setFrequency(double hz) noexcept
{
    // hz must be above 0 for the logarithm.
    frequencyEasing.setTarget(std::log(hz), kRampTime);
    if (!limitFrequency.isValid())
        return;

    double const limit = limitFrequency.get();
    // A high-pass at or below its limit, or a low-pass at or above it, is faded out. At 44.1 kHz a
    // low-pass limit of 22000 Hz acts as 21829.5 Hz.
    bool const off = highpass ? hz <= limit : hz >= std::min(limit, 0.495 * sampleRate);
    double const newEnable = off ? 0.0 : 1.0;
    if (enable == newEnable)
        return;

    // The stored settings are sent again because enable is multiplied in only when a target is
    // set. With enable 0 both the resonance and the order glide to 0.
    enable = newEnable;
    if (resonance.isValid())
        setResonance(resonance.get());
    if (slope.isValid())
        setSlope(slope.get());
}

void QVLLadderFilterBase::setResonance(double dB) noexcept
{
    // The unscaled value is stored, so that it can be restored when the filter is enabled again.
    resonance = dB;
    resonanceEasing.setTarget(dB * enable, kRampTime);
    // The makeup takes off what exceeds 18 dB: a resonance of 24 dB is lowered by 6 dB, one of 18
    // dB not at all.
    makeupEasing.setTarget(-std::max(dB * enable - 18.0, 0.0), kRampTime);
}

void QVLLadderFilterBase::setSlope(double s) noexcept
{
    slope = s;
    orderEasing.setTarget(orderForSlope(s) * enable, kRampTime);
}

void QVLLadderFilterBase::enableCompensation(double referenceRate)
{
    // At equal rates nothing is created, and process() skips the null pointer.
    if (referenceRate == sampleRate)
        return;
    compensation = std::make_unique<FilterComp>(
        QVLAudioConfigM{blockSize, sampleRate, makeChildren(), numChannels}, highpass, referenceRate);
}

bool QVLLadderFilterBase::controlsMoving() const noexcept
{
    // makeupEasing is left out because it changes no coefficients; applyMakeup() handles its
    // motion itself.
    return frequencyEasing.isEasing() || orderEasing.isEasing() || resonanceEasing.isEasing()
           || frequencyEasing.changed || orderEasing.changed || resonanceEasing.changed;
}

void QVLLadderFilterBase::clearControlChanges() noexcept
{
    frequencyEasing.changed = false;
    orderEasing.changed = false;
    resonanceEasing.changed = false;
}

void QVLLadderFilterBase::updateSections(double frequency, double resonanceDb, double order) noexcept
{
    // While one control moves at every sample, the curves, angles and gains
    // the others alone decide are kept from the sample before.
    auto const& curve = keptCurve.of(resonanceDb, QVLLadderDesign::resonanceCurve);
    auto const shape = QVLLadderDesign::shapeAt(curve, frequency, order, highpass);

    // One bilinear first-order low-pass; the high-pass is the low-pass mirrored
    // about a quarter of the sample rate.
    double fc = std::min(shape.corner, 0.495 * sampleRate);
    // A 1000 Hz high-pass at 48 kHz is designed as a 23000 Hz low-pass: the pole is −0.877 and b0
    // 0.939. Flipping the signs of b1 and a1 then mirrors it back.
    if (highpass)
        fc = sampleRate / 2.0 - fc;
    double const t = keptTangent.of(kPi * fc / sampleRate, [](double x) { return std::tan(x); });
    double const pole = (1.0 - t) / (1.0 + t);
    // This gives the section a gain of 1 at DC, or at half the sample rate for the high-pass.
    b0 = (1.0 - pole) / 2.0;
    b1 = highpass ? -b0 : b0;
    a1 = highpass ? pole : -pole;

    if (shape.peakGainDb != 0.0)
    {
        auto const& angle = keptAngle.of(QVLLadderDesign::peakingAngleOf(frequency, sampleRate), QVLLadderDesign::peakingAngle);
        double const amplitude = keptAmplitude.of(shape.peakGainDb, QVLLadderDesign::peakingAmplitude);
        peakRow[0] = QVLLadderDesign::peakingRowAt(angle, amplitude, shape.q);
        loadPeak(peakRow[0]);
    }
    else
    {
        loadPassThroughPeak();
    }

    updateTapWeights(order);
}

// Divides the row by a0 and loads it into every channel. peakState 0 marks a real peak, which must
// always run.
void QVLLadderFilterBase::loadPeak(QVLDesignRow const& row) noexcept
{
    double const a0 = row[3];
    double normalised[5] = {row[0] / a0, row[1] / a0, row[2] / a0, row[4] / a0, row[5] / a0};
    for (auto& stage : stages)
    {
        stage.peakState = 0;
        stage.peak.setCoefficients(1, normalised);
    }
}

void QVLLadderFilterBase::loadPassThroughPeak() noexcept
{
    double passThrough[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
    for (auto& stage : stages)
    {
        stage.peak.setCoefficients(1, passThrough);
        // State 1 means the section passes its input but its delays may still ring;
        // runPeakOverBlock() raises it to 2 once they have died away.
        stage.peakState = 1;
    }
}

// The weights follow the order alone, so an unchanged order leaves them be.
void QVLLadderFilterBase::updateTapWeights(double order) noexcept
{
    keptWeights.of(order, [this](double o) {
        // What counts is the write to tapWeights; the returned order only gives the keeper
        // something to hold.
        writeTapWeights(o);
        return o;
    });
}

void QVLLadderFilterBase::writeTapWeights(double order) noexcept
{
    if (order >= 0.0)
    {
        // Between orders n and n + t only taps n and n + 1 are weighted:
        // (1 − t)² and 1 − (1 − t)².
        for (unsigned int l = 0; l <= kSections; ++l)
        {
            // For order 2.3, tap 2 has x = 1.3 and weight 0.7² = 0.49, tap 3 has x = 0.3 and
            // weight 0.51, and the others get 0. The weights sum to 1, so the passband keeps its
            // level.
            double const x = order - static_cast<double>(l) + 1.0;
            double const above = std::max(2.0 - x, 0.0);
            tapWeights[l] = x > 1.0 ? above * above : std::max(1.0 - (1.0 - x) * (1.0 - x), 0.0);
        }
        return;
    }

    // Order −1.5 asks for 9 dB. tapWeights[0] keeps its old value, as runTaps() does not read it
    // for negative orders.
    double const boostDb = -6.0 * order;
    for (unsigned int l = 1; l <= kSections; ++l)
        tapWeights[l] = QVLLadderDesign::shelfGain(boostDb, l);
}

double QVLLadderFilterBase::runTaps(LadderStage& stage, double u, double order) noexcept
{
    if (order > 0.0)
    {
        double in = u;
        double out = tapWeights[0] * u;
        // All eight sections run whatever the order, so a rising order finds the later ones with
        // current history. x[l] and y[l] are section l's previous input and output.
        for (unsigned int l = 0; l < kSections; ++l)
        {
            double const w = b0 * in + b1 * stage.x[l] - a1 * stage.y[l];
            stage.x[l] = in;
            stage.y[l] = w;
            in = w;
            out += tapWeights[l + 1] * w;
        }
        stage.tapsActive = true;
        return out;
    }

    if (order < 0.0)
    {
        // Each stage adds s × (input − its first-order output): a 6 dB shelf.
        double z = u;
        for (unsigned int l = 0; l < kSections; ++l)
        {
            double const w = b0 * z + b1 * stage.x[l] - a1 * stage.y[l];
            stage.x[l] = z;
            stage.y[l] = w;
            // Where the section passes nothing, w is 0 and z grows by 1 + s, about 2 for a full 6
            // dB stage; where it passes everything, z stays as it is.
            z = z + tapWeights[l + 1] * (z - w);
        }
        stage.tapsActive = true;
        return z;
    }

    // Emptying the sections at order 0 keeps old history from sounding when the order next leaves
    // 0. tapsActive saves repeating this at each sample.
    releaseTaps(stage);
    return u;
}

void QVLLadderFilterBase::releaseTaps(LadderStage& stage) noexcept
{
    if (!stage.tapsActive)
        return;
    stage.x.clear();
    stage.y.clear();
    stage.tapsActive = false;
}

void QVLLadderFilterBase::runTapsOverBlock(LadderStage& stage, double* data, unsigned int n, double order) noexcept
{
    if (order == 0.0)
    {
        // The data stays untouched, as order 0 gives tap 0 a weight of 1 and the others 0.
        releaseTaps(stage);
        return;
    }
    for (unsigned int i = 0; i < n; ++i)
        data[i] = runTaps(stage, data[i], order);
}

void QVLLadderFilterBase::runPeakOverBlock(LadderStage& stage, double* data, unsigned int n) noexcept
{
    if (stage.peakState == 2)
        return;
    stage.peak.process(data, n);
    // A peak that has just turned into a pass-through still has to play out its delays; cutting it
    // off at once would click.
    if (stage.peakState == 1)
    {
        double delays[2];
        stage.peak.getDelays(delays);
        if (std::abs(delays[0]) + std::abs(delays[1]) < 1e-9)
            stage.peakState = 2;
    }
}

void QVLLadderFilterBase::applyMakeup(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept
{
    // Advanced here and not with the other easings, because its block is needed only at this
    // point.
    makeupEasing.process(n);
    if (makeupEasing.isEasing())
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_vMul(makeupEasing.block.data(), buffer.channels[c], n);
        return;
    }
    // Once settled, one factor serves the whole block, and a factor of exactly 1 needs no work.
    if (makeupEasing.output != 1.0)
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_vsMul(buffer.channels[c], makeupEasing.output, buffer.channels[c], n);
}
