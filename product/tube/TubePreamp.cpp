/*
 * Mixes a biased, table-shaped copy of the signal into the signal itself, one block at a time. The
 * smoothed drive, mix and level advance first and the bias is brought up to date. Then the
 * doubled, driven input is split into two halves that pass through the same curve, are summed,
 * freed of the bias's DC and added to what the drive leaves of x. The halves live in work and
 * residual, which with oversampling are windows onto the one buffer curveIn. input2 and driven
 * keep earlier stages of the block for the metering at the end.
 */
#include "product/tube/TubePreamp.h"

#include "vector/QVLSIMD.h"
#include "product/tables/TubeCurveData.h"
#include "product/tube/TubePreampShape.h"
#include "product/tube/TubeSignal.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace QVL0047AnalogTube
{

namespace
{

constexpr uint32_t kCurveLength = static_cast<uint32_t>(std::tuple_size_v<decltype(preampCurve)>);
// Drive and mix move at most a full range in 150 ms.
constexpr double kRampPerSecond = 6.666666666666667;

// Without oversampling curveIn has no channels and each half gets storage of its own. With it,
// half picks a run of channels: for stereo, half 0 is channels 0 and 1 and half 1 is channels 2
// and 3, so one resampling call covers both.
QVLAudioBuffer<double> channelsOrView(QVLAudioBuffer<double> const& curveIn, uint32_t half, QVLAudioConfigM const& config)
{
    uint32_t const c = config.numChannels;
    if (curveIn.numChannels == 0)
        return QVLAudioBuffer<double>(c, config.blockSize);
    return QVLAudioBuffer<double>(curveIn, QVLRange<uint32_t>{half * c, half * c + c});
}

} // namespace

Preamp::Preamp(QVLAudioConfigM const& config, std::shared_ptr<QVL0056DSP::THD> sharedThd,
               std::shared_ptr<Oversampling> sharedOversampling)
    : drive(singleChannel(config)),
      mix(singleChannel(config)),
      level(singleChannel(config)),
      curveIn(sharedOversampling ? 2 * config.numChannels : 0),
      work(0),
      residual(0),
      input2(config.numChannels, config.blockSize),
      driven(config.numChannels, config.blockSize),
      preEmphasis(config, 2, false),
      dcBlock(config, 1, false),
      curveInUp(sharedOversampling ? 2 * config.numChannels : 0),
      oneMinusDrive(config.blockSize, true),
      thd(std::move(sharedThd)),
      oversampling(std::move(sharedOversampling)),
      bias(config.blockSize, config.sampleRate)
{
    if (oversampling)
    {
        curveIn.allocate(config.blockSize);
        curveInUp.allocate(oversampling->maxHighRateBlock());
        curveFloat.allocateArray(kCurveLength);
        vQVL_vCopy(preampCurve.data(), curveFloat.data(), kCurveLength);
    }
    // Must follow the allocation above, because with oversampling both refer to curveIn's
    // channels.
    work = channelsOrView(curveIn, 0, config);
    residual = channelsOrView(curveIn, 1, config);

    for (auto* easing : {&drive, &mix})
    {
        easing->setRange(1.0);
        // At 48 kHz the step is about 0.000139 per sample, so a move from 0 to 1 takes 7200
        // samples.
        easing->setMaxStep(kRampPerSecond / config.sampleRate);
    }
    designEveryChannel(preEmphasis, kPreampShelves.data(), kPreampShelves.size());
    QVLFilterSpec const dc{10.0, 0.0, 0.0, 2.0, QVLFilterTypes::hpLinkwitzRiley, false};
    designEveryChannel(dcBlock, &dc, 1);
}

// The branches meet at a = 1, since 0.8113 is -1.8165 dB as a factor. Below 1 the loss in dB is
// proportional to a, starting from unity at 0; above it, a = 2 gives -4.535 dB, about 0.593.
double Preamp::levelFor(double a) noexcept
{
    if (a <= 1.0)
        return std::pow(0.8112862481693178, a);
    return std::exp(((a - 1.0) * -2.7183691263198853 - 1.81651771068573) * QVLMath::kNepersPerDecibel);
}

void Preamp::setTargets(double a, double mixAmount) noexcept
{
    // The drive is the square of half the amount: 1 gives 0.25 and 2 gives the full 1.
    drive.setTarget((0.5 * a) * (0.5 * a), 0.25);
    mix.setTarget(mixAmount, 0.25);
    level.setTarget(levelFor(a), 0.25);
}

void Preamp::process(QVLAudioBuffer<double>& x, QVLAudioBuffer<double>& dry, QVL0047GainTrack& gainTrack,
                     uint32_t n) noexcept
{
    drive.process(n);
    mix.process(n);
    level.process(n);
    // Has to come before updateCompensation, which tests boostIsPerSample and runs amountGain
    // itself.
    double const* boost = bias.amountGain.computeBoost(drive, n);
    bias.updateCompensation(preampCurve.data(), kCurveLength, n);

    prepareCurveInputs(x, n);
    applyCurve(x, n);
    // Copied only after the curve, because applyCurve may have delayed x; an earlier copy would be
    // out of step in the final blend.
    dry.copyFrom(x, n);
    combine(x, dry, gainTrack, boost, n);
}

// work = 2 x drive + bias, pre-emphasised; residual = what the pre-emphasis took away, at -18 dB.
void Preamp::prepareCurveInputs(QVLAudioBuffer<double> const& x, uint32_t n) noexcept
{
    work.copyFrom(x, n);
    for (uint32_t i = 0; i < work.numChannels; ++i)
    {
        double* w = work.channels[i];
        vQVL_currentSIMD->vsMul(w, 2.0, w, n);
        vQVL_vCopy(w, input2.channels[i], n);
        applyGain(drive, w, n);
        // Taken before the bias goes in, so that combine can measure the curve's effect against
        // the unbiased signal.
        vQVL_vCopy(w, driven.channels[i], n);
        bias.amountGain.process(w, n);
        vQVL_vCopy(w, residual.channels[i], n);
        preEmphasis.channels[i]->process(w, n);
        // With a linear curve the two halves would add up to the unfiltered signal again, which is
        // why no de-emphasis filter follows.
        vQVL_currentSIMD->vSubsMul(residual.channels[i], w, kPreampSplit, residual.channels[i], n);
    }
}

void Preamp::applyCurve(QVLAudioBuffer<double>& x, uint32_t n) noexcept
{
    // A failed oversampled pass falls through to the loop at the end, which shapes both halves at
    // the base rate.
    if (oversampling && applyCurveOversampled(n))
    {
        // The curve outputs come back late by the wrapper's latency: so do x and its copies.
        oversampling->delayDry(x, n);
        uint32_t const count = std::min(x.numChannels, input2.numChannels);
        for (uint32_t i = 0; i < count; ++i)
        {
            // prepareCurveInputs made both copies from the undelayed x, so they are rebuilt from
            // the delayed one.
            vQVL_currentSIMD->vsMul(x.channels[i], 2.0, input2.channels[i], n);
            vQVL_vCopy(input2.channels[i], driven.channels[i], n);
            applyGain(drive, driven.channels[i], n);
        }
        return;
    }
    for (uint32_t i = 0; i < work.numChannels; ++i)
    {
        lookUpPreampCurve(preampCurve.data(), kCurveLength, work.channels[i], n);
        lookUpPreampCurve(preampCurve.data(), kCurveLength, residual.channels[i], n);
    }
}

bool Preamp::applyCurveOversampled(uint32_t n) noexcept
{
    // curveIn is written only in the last step, so a false return leaves the unshaped inputs ready
    // for the base-rate loop.
    Oversampling::toFloat(curveIn, curveInUp, n);
    uint32_t const m = oversampling->upsample(curveInUp, n);
    if (m == 0)
        return false;
    for (uint32_t c = 0; c < curveInUp.numChannels; ++c)
        lookUpPreampCurve(curveFloat.data(), kCurveLength, curveInUp.channels[c], m);
    if (oversampling->downsample(curveInUp, m) != n)
        return false;
    Oversampling::toDouble(curveInUp, curveIn, n);
    return true;
}

void Preamp::combine(QVLAudioBuffer<double>& x, QVLAudioBuffer<double>& dry, QVL0047GainTrack& gainTrack,
                     double const* boost, uint32_t n) noexcept
{
    double* keep = oneMinusDrive.data();
    bool const driveMoves = drive.isEasing();
    // Filled only while the drive moves. A settled drive uses one scalar instead: 0.25 keeps 0.75
    // of x, and 0 leaves x as it is.
    if (driveMoves)
        vQVL_currentSIMD->vsMulsAdd(drive.block.data(), -1.0, 1.0, keep, n);

    uint32_t const count = std::min(x.numChannels, work.numChannels);
    for (uint32_t i = 0; i < count; ++i)
    {
        double* xi = x.channels[i];
        double* w = work.channels[i];
        double* d = driven.channels[i];
        if (driveMoves)
            vQVL_currentSIMD->vMul(keep, xi, n);
        else if (drive.output != 0.0)
            vQVL_currentSIMD->vsMul(xi, 1.0 - drive.output, xi, n);

        vQVL_currentSIMD->vsDiv(residual.channels[i], kPreampSplit, residual.channels[i], n);
        vQVL_currentSIMD->vAdd(residual.channels[i], w, n);
        // The DC must be gone before driven is subtracted, or the bias would count as distortion.
        bias.subtract(w, n);
        vQVL_currentSIMD->vSub(w, d, d, n); // the distortion the curve added
        if (bias.amountGain.boostIsPerSample)
        {
            vQVL_currentSIMD->vMul(boost, w, n);
            vQVL_currentSIMD->vMul(boost, d, n);
        }
        else if (boost[0] != 1.0)
        {
            vQVL_currentSIMD->vsMul(w, boost[0], w, n);
            vQVL_currentSIMD->vsMul(d, boost[0], d, n);
        }
        // The metered distortion is scaled by the mix here, while the wet signal in w gets its
        // share from the blend at the end.
        applyGain(mix, d, n);
        thd->process(d, i, n);
        dcBlock.channels[i]->process(w, n);
        vQVL_currentSIMD->vAdd(w, xi, n);
        if (gainTrack.enabled)
        {
            // d serves as scratch from here on: the ratio compares 2 x plus the mixed distortion
            // with 2 x alone.
            vQVL_currentSIMD->vAdd(input2.channels[i], d, n);
            gainTrack.accumulateRatio(d, input2.channels[i], n, i);
        }
        // Scales the wet side only; at mix 0 the blend gives back dry without this level.
        applyGain(level, xi, n);
        blendWithDry(mix, dry.channels[i], xi, n);
    }
}

} // namespace QVL0047AnalogTube
