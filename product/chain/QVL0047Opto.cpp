#include "product/chain/QVL0047Opto.h"

#include "product/chain/QVL0047EasedGain.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double kRampTime = 0.25;
using QVLMath::kNepersPerDecibel;
/** Make-up per unit of amount above 1. */
constexpr double kMakeupDbPerAmount = 18.0;
/** The make-up easing covers its full range, 9 dB as a gain minus one, in 0.15 s. */
constexpr double kMakeupRange = 6.943282347242813;
constexpr double kMakeupPerSecond = 46.28854898161875;
/** Drive-compensation moves that are not tied to a drive ramp take 0.15 s. */
constexpr double kDriveGlideMilliseconds = 150.0;

// −0.1 dB and +11.9 dB.
constexpr double kThreshold = 0.9885530946569389;
constexpr double kSoftClipScale = 3.9355007545577756;

/** Per-mode detector settings and make-up exponent. */
struct ModeSettings
{
    double flag;
    double softClipBlend;
    double attackTime, attackOffset;
    double releaseTime, releaseOffset;
    double exponent;
};

constexpr ModeSettings kCompressor{1.0, 1.0, 0.065, 0.005, 0.59, 0.005, 0.4729189342922634};
constexpr ModeSettings kLimiter{0.0, 0.0, 0.013, 0.00025, 0.295, 0.0025, 0.3374625311957465};

/** Linked channels, the threshold and the soft-clip knee, the same for either detector. */
template <typename Real>
void setUpFollower(QVL0047BasicGainComputer<Real>& follower)
{
    follower.link = true;
    follower.threshold = static_cast<Real>(kThreshold);
    follower.softClipScale = static_cast<Real>(kSoftClipScale);
}

template <typename Real>
void applyMode(QVL0047BasicGainComputer<Real>& follower, ModeSettings const& s)
{
    follower.softClipBlend = static_cast<Real>(s.softClipBlend);
    follower.attackTime = static_cast<Real>(s.attackTime);
    follower.attackOffset = static_cast<Real>(s.attackOffset);
    follower.releaseTime = static_cast<Real>(s.releaseTime);
    follower.releaseOffset = static_cast<Real>(s.releaseOffset);
}

/** x = 1 + (x − 1) · s, with s per sample or one value. */
void scaleReduction(double* x, double const* s, uint32_t n, QVLArray<double>& work) noexcept
{
    vQVL_currentSIMD->vsAdd(x, -1.0, work.data(), n);
    vQVL_currentSIMD->vMul(s, work.data(), n);
    vQVL_currentSIMD->vsAdd(work.data(), 1.0, x, n);
}

} // namespace

QVL0047Opto::QVL0047Opto(QVLAudioConfigM const& config, bool hq, uint32_t saturatorLatency)
    : numChannels(config.numChannels),
      gain(config.numChannels, config.blockSize),
      mixedGain(config.numChannels, config.blockSize),
      upsampled(0u),
      makeup(singleChannel(config)),
      modeExponent(singleChannel(config)),
      drive(singleChannel(config)),
      driveExponent(singleChannel(config)),
      correction(config.blockSize, true),
      amount(singleChannel(config)),
      mix(singleChannel(config)),
      meterScratch(config.blockSize, true),
      work(config.blockSize, true)
{
    if (hq)
    {
        saturatorDelay = std::make_unique<QVLDelay<double>>();
        saturatorDelay->prepare(config.numChannels, config.blockSize, saturatorLatency);
        saturatorDelay->baseDelay = saturatorLatency;
        oversampling = std::make_unique<QVL0056DSP::SatOversampling<float>>(config.blockSize, config.sampleRate,
                                                                            config.numChannels, config.numChannels);
        uint32_t const highRateBlock = oversampling->maxHighRateBlock();
        upsampled = QVLAudioBuffer<float>(config.numChannels, highRateBlock);
        oversampledFollower = std::make_unique<QVL0047BasicGainComputer<float>>(
            highRateBlock, config.numChannels, static_cast<float>(config.sampleRate * oversampling->factor));
        setUpFollower(*oversampledFollower);
    }
    else
    {
        follower = std::make_unique<QVL0047GainComputer>(config.blockSize, config.numChannels, config.sampleRate);
        setUpFollower(*follower);
    }
    restartDetector();

    amount.setClamps(0.0, 1.0);
    makeup.setRange(kMakeupRange);
    makeup.setMaxStep(kMakeupPerSecond / config.sampleRate);
    makeup.setClamps(0.0, std::nullopt);
    makeup.addCombination(2, &amount); // make-up ^ amount
    modeExponent.setClamps(0.0, 1.0);
    modeExponent.addCombination(3, &makeup); // (make-up ^ amount) ^ exponent
    mix.setClamps(0.0, 1.0);
    drive.addCombination(0, &driveExponent); // g · (b^P − 1) dB
    drive.addTransform(0);

    // Operands before the easings that combine with them.
    amount.jumpTo(1.0);
    makeup.jumpTo(1.0);
    mix.jumpTo(1.0);
    driveExponent.jumpTo(0.0);
    drive.jumpTo(0.0);
    setMode(static_cast<double>(limiter));
    modeExponent.jumpTo(kLimiter.exponent);
}

void QVL0047Opto::setAmount(double a) noexcept
{
    rawAmount = a;
    if (a > 1.0)
    {
        amount.setTarget(1.0, kRampTime);
        makeup.setTarget(std::exp((a - 1.0) * kMakeupDbPerAmount * kNepersPerDecibel), kRampTime);
    }
    else
    {
        amount.setTarget(a, kRampTime);
        makeup.setTarget(1.0, kRampTime);
    }
}

void QVL0047Opto::setMix(double m) noexcept
{
    mix.setTarget(m, kRampTime);
}

void QVL0047Opto::setMode(double choice) noexcept
{
    ModeSettings const& s = choice == static_cast<double>(compressor) ? kCompressor : kLimiter;
    modeFlag = s.flag;
    if (follower)
        applyMode(*follower, s);
    if (oversampledFollower)
        applyMode(*oversampledFollower, s);
    modeExponent.setTarget(s.exponent, kRampTime);
}

void QVL0047Opto::setDriveCompensation(double g, double milliseconds) noexcept
{
    retarget(drive, g, milliseconds, kRampTime);
    retarget(driveExponent, driveExponentTarget(g), milliseconds, kRampTime);
}

void QVL0047Opto::glideDriveCompensation(double g) noexcept
{
    double const exponent = driveExponentTarget(g);
    if (g != drive.current)
        retarget(drive, g, kDriveGlideMilliseconds, kRampTime);
    if (exponent != driveExponent.current)
        retarget(driveExponent, exponent, kDriveGlideMilliseconds, kRampTime);
}

/**
    b^P − 1 for the opto drive g: how far the drive's level moves the detector,
    by mode and by make-up amount. P = max(raw amount, 1); with g > 0 the base
    b runs linearly from its value at amount 100 % to its value at 200 % by
    the amount above 100 %, without drive b = 1 − (amount above 100 %) / 4.
*/
double QVL0047Opto::driveExponentTarget(double g) const noexcept
{
    double const amountAbove100 = std::max(rawAmount - 1.0, 0.0);
    double const power = std::max(rawAmount, 1.0);
    double const baseAt200 = modeFlag * 0.6514621824026108 + 0.213961735367775;
    double const baseAt100 = modeFlag * 0.22122696042060846 + 0.2613073289394379;
    double const b = g > 0.0 ? amountAbove100 * (baseAt200 - baseAt100) + baseAt100 : 1.0 - 0.25 * amountAbove100;
    return std::pow(b, power) - 1.0;
}

uint32_t QVL0047Opto::latency() const noexcept
{
    return oversampling ? oversampling->latency() : 0;
}

bool QVL0047Opto::shouldBeActive() const noexcept
{
    return amount.isEasing() || makeup.isEasing() || modeExponent.isEasing() || mix.isEasing()
           || (amount.target != 0.0 && mix.target != 0.0);
}

void QVL0047Opto::process(QVLAudioBuffer<double>& signal, QVL0047GainTrack* vuTrack, QVL0047GainTrack* optoTrack,
                          uint32_t n, bool gainOnly) noexcept
{
    if (n == 0)
        return;
    if (!shouldBeActive())
    {
        settle();
        if (oversampling)
            oversampling->delayDry(signal, n); // the latency stays the same either way
        return;
    }

    active = true;
    amount.process(n);
    mix.process(n);
    bool const mixPath = mix.output != 1.0 || mix.isEasing();

    makeup.process(n);
    multiplyByEasedGain(makeup, signal, n);
    if (oversampling)
        detectOversampled(signal, n);
    else
        detect(signal, n);
    scaleByAmount(mixPath, n);

    QVLAudioBuffer<double> const& meterGain = mixPath ? mixedGain : gain;
    if (vuTrack != nullptr && vuTrack->enabled && !gainOnly)
        meter(vuTrack, meterGain, n);
    if (optoTrack != nullptr && optoTrack->enabled)
        meter(optoTrack, meterGain, n);

    modeExponent.process(n);
    divideByEasedGain(modeExponent, gain, n);
    driveExponent.process(n);
    drive.process(n);
    computeCorrection(n);
    applyCorrectionAndMix(mixPath, n);

    for (uint32_t c = 0; c < std::min(signal.numChannels, numChannels); ++c)
        vQVL_currentSIMD->vMul(gain.channels[c], signal.channels[c], n);

    if (gainOnly)
        holdGainForSaturators(n);
}

/** Nothing to do: the easings stop where they were heading, and a stage that just stopped forgets its detector. */
void QVL0047Opto::settle() noexcept
{
    for (auto* easing : {&amount, &makeup, &modeExponent, &mix, &driveExponent, &drive})
        easing->jumpTo(easing->target);
    if (active)
    {
        restartDetector();
        active = false;
    }
}

void QVL0047Opto::detect(QVLAudioBuffer<double>& signal, uint32_t n) noexcept
{
    auto& levels = follower->levels;
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        if (c < signal.numChannels)
            vQVL_vAbs(signal.channels[c], levels.channels[c], n);
        else
            vQVL_vClr(levels.channels[c], n);
    }
    follower->process(n);
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vCopy(levels.channels[c], gain.channels[c], n);
}

/**
    The level is followed at the high rate, where the peaks between the base
    rate's samples are visible; the gains come back down through the
    converters and the signal waits in the dry delay to meet them.
*/
void QVL0047Opto::detectOversampled(QVLAudioBuffer<double>& signal, uint32_t n) noexcept
{
    using Wrapper = QVL0056DSP::SatOversampling<float>;
    auto& levels = oversampledFollower->levels;
    Wrapper::toFloat(signal, upsampled, n);
    uint32_t const m = oversampling->upsample(upsampled, n);
    oversampling->delayDry(signal, n);
    if (m == 0)
    {
        for (uint32_t c = 0; c < numChannels; ++c)
            vQVL_currentSIMD->vFill(gain.channels[c], 1.0, n);
        return;
    }
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vAbs(upsampled.channels[c], levels.channels[c], m);
    oversampledFollower->process(m);
    oversampling->downsample(levels, m);
    Wrapper::toDouble(levels, gain, n);
}

void QVL0047Opto::scaleByAmount(bool mixPath, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        if (amount.isEasing() || amount.output != 1.0)
            scaleReduction(gain.channels[c], amount.block.data(), n, work);
        if (mixPath)
        {
            vQVL_vCopy(gain.channels[c], mixedGain.channels[c], n);
            scaleReduction(mixedGain.channels[c], mix.block.data(), n, work);
        }
    }
}

void QVL0047Opto::meter(QVL0047GainTrack* track, QVLAudioBuffer<double> const& meterGain, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < std::min(track->gains.numChannels, numChannels); ++c)
    {
        vQVL_vCopy(meterGain.channels[c], meterScratch.data(), n);
        vQVL_currentSIMD->vMul(meterScratch.data(), track->gains.channels[c], n);
    }
}

/**
    R = sqrt(1 / ((D − 1) · amount · mix + 1)), D = 10^(g · (b^P − 1) / 20)
    the opto drive g moved by the drive exponent, as a gain.
*/
void QVL0047Opto::computeCorrection(uint32_t n) noexcept
{
    if (drive.isEasing() || amount.isEasing() || mix.isEasing())
    {
        double* r = correction.data();
        vQVL_currentSIMD->vsAdd(drive.block.data(), -1.0, r, n);
        vQVL_currentSIMD->vMul(amount.block.data(), r, n);
        vQVL_currentSIMD->vMul(mix.block.data(), r, n);
        vQVL_currentSIMD->vsAdd(r, 1.0, r, n);
        vQVL_currentSIMD->svDiv(1.0, r, r, n);
        vQVL_vSqrt(r, r, n);
        return;
    }
    double const r = std::sqrt(1.0 / ((drive.output - 1.0) * amount.output * mix.output + 1.0));
    vQVL_currentSIMD->vFill(correction.data(), r, n);
}

/** gain · R, then with a mix below 1: (gain · make-up · mix − mix + 1) / make-up, so the make-up applied earlier yields a dry/wet blend. */
void QVL0047Opto::applyCorrectionAndMix(bool mixPath, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        double* a = gain.channels[c];
        vQVL_currentSIMD->vMul(correction.data(), a, n);
        if (!mixPath)
            continue;
        vQVL_currentSIMD->vMul(makeup.block.data(), a, n);
        vQVL_currentSIMD->vMul(mix.block.data(), a, n);
        vQVL_currentSIMD->vSub(a, mix.block.data(), a, n);
        vQVL_currentSIMD->vsAdd(a, 1.0, a, n);
        vQVL_currentSIMD->vDiv(a, makeup.block.data(), a, n);
    }
}

/** SAT: the gain to divide out after the saturators, held back by their latency so that it meets the same samples. */
void QVL0047Opto::holdGainForSaturators(uint32_t n) noexcept
{
    multiplyByEasedGain(makeup, gain, n);
    if (saturatorDelay)
    {
        saturatorDelay->write(gain, n);
        saturatorDelay->read(0, gain, n);
    }
}

void QVL0047Opto::reset() noexcept
{
    restartDetector();
    active = false;
    if (oversampling)
        oversampling->dryDelay.clear();
}

/**
    The detector starts again from unity gain. The gain held for the
    saturators is primed with 1 rather than silence: the chain divides by it,
    and a held 0 would turn whatever the saturators put out in those samples
    (their hiss, at least) into infinities.
*/
void QVL0047Opto::restartDetector() noexcept
{
    if (saturatorDelay)
        saturatorDelay->prime(1.0);
    if (oversampling)
        oversampling->converters.reset(0.0f, 0.0f);
    if (follower)
        std::fill(follower->gainState.begin(), follower->gainState.end(), 1.0);
    if (oversampledFollower)
        std::fill(oversampledFollower->gainState.begin(), oversampledFollower->gainState.end(), 1.0);
}
