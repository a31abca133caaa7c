/*
 * Runs a tube stage that adds a curve-shaped component to the programme, with hiss, bias and an
 * optional oversampled path for the curves. process() turns changed parameters into targets,
 * switches the voicing when the mode fader says so, adds hiss, and then runs the stage or passes
 * the signal dry. setTubeMode() installs filters, curves and dynamics and ends in updateAmount(),
 * which sets the gains, the response and the on/off state. Within a block, shapeCurveInputs(),
 * applyCurves() and mixShapedComponent() hand data on through the curve buffers, so their order is
 * fixed.
 */
#include "product/tube/Tube.h"

#include "product/tables/ChainTables.h"
#include "vector/QVLSIMD.h"
#include "product/tube/TubeCurves.h"
#include "product/tube/TubeSignal.h"
#include "product/tube/TubeVoicing.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace QVL0047AnalogTube
{

namespace
{

constexpr double kModeFadeMs = 50.0;
constexpr double kOnOffFadeMs = 250.0;
// The hiss peaks at -59.5 dB at 96 kHz; the generator's centred values span +-2^30.
constexpr double kHissPeak = 0.0010592539329081774;
constexpr double kHissRawScale = 1.0 / 1073741824.0;
// This is +24 dB as a gain, and the rate below crosses it in half a second.
constexpr double kHissLevelRange = 15.848931924611136;
constexpr double kHissLevelPerSecond = 31.697863849222266;
// Response tables hold 8192 points over 0 .. 48 kHz.
constexpr double kResponsePointsPerHz = 0.17066666666666666;
constexpr uint32_t kResponseUsedPoints = 8191;

/** The configuration, once it is known to have a channel: every voicing is designed on channel 0. */
QVLAudioConfigM const& withChannels(QVLAudioConfigM const& config)
{
    if (config.numChannels == 0)
        throw std::out_of_range("vector");
    return config;
}

QVLAudioConfig single(QVLAudioConfigM const& config)
{
    // The smoothers get no registry, so no parent resets them; they change through their targets
    // and jumps alone.
    return QVLAudioConfig{config.blockSize, config.sampleRate, nullptr};
}

/** A stage buffer of c channels, or a view of one half of the side-by-side buffer with oversampling. */
QVLAudioBuffer<double> halfOf(QVLAudioBuffer<double> const& both, uint32_t half, QVLAudioConfigM const& config)
{
    uint32_t const c = config.numChannels;
    if (both.numChannels == 0)
        return QVLAudioBuffer<double>(c, config.blockSize);
    // With two channels, half 0 covers channels 0 and 1 and half 1 covers 2 and 3. Both halves
    // share the storage of the joint buffer, so one conversion handles the inputs of both curves.
    return QVLAudioBuffer<double>(both, QVLRange<uint32_t>{half * c, half * c + c});
}

/** 4096 taps at 44.1 and 48 kHz, doubled per doubling of the rate above 48 kHz. */
uint32_t kernelLengthFor(double sampleRate)
{
    // 88.2 kHz gives 0.88, rounded up to 1, so 8192 taps; 192 kHz gives 2, so 16384. Rates below
    // 48 kHz are held at 0 because the shift count is unsigned.
    double const k = std::ceil(std::max(0.0, std::log2(sampleRate / 48000.0)));
    return 4096u << static_cast<uint32_t>(k);
}

template <uint32_t Capacity>
void design(QVLBiquadM<double>& bank, TubeFilterBank<Capacity> const& filters) noexcept
{
    designEveryChannel(bank, filters.filters.data(), filters.count);
}

void resetChannels(QVLBiquadM<double>& bank) noexcept
{
    for (auto& channel : bank.channels)
        channel->reset();
}

void lookUp(double const* curve, double const* x, double* y, uint32_t n) noexcept
{
    vQVL_currentSIMD->vTabiExtrp(x, kTubeCurveScale, kTubeCurveCentre, curve, kTubeCurveUsedPoints, y, n);
}

void lookUp(float const* curve, float const* x, float* y, uint32_t n) noexcept
{
    vQVL_currentSIMD->vTabiExtrp(x, static_cast<float>(kTubeCurveScale), static_cast<float>(kTubeCurveCentre), curve,
                                 kTubeCurveUsedPoints, y, n);
}

} // namespace

// Only the high-quality form gives the joint curve buffers any channels; the A and B halves stay
// empty until prepareCurveBuffers(). mPreamp shares mThd and mOversampling with this stage, so
// both must be declared before it.
Tube::Tube(QVLAudioConfigM config, uint32_t seed, bool hq, std::shared_ptr<QVLEasingFloat<double>> driveCompensation)
    : mSampleRate(withChannels(config).sampleRate),
      mSeed(seed),
      mModeFader(single(config)),
      mOutputLevel(single(config)),
      mDry(config.numChannels, config.blockSize),
      mCurveIn(hq ? 2 * config.numChannels : 0),
      mCurveInA(0),
      mCurveInB(0),
      mCurveInUp(hq ? 2 * config.numChannels : 0),
      mCurveOut(hq ? 2 * config.numChannels : 0),
      mCurveOutA(0),
      mCurveOutB(0),
      mCurveOutUp(hq ? 2 * config.numChannels : 0),
      mPreEmphasis(config, 4, false),
      mDeEmphasis(config, 3, false),
      mLowCut(config, 2, false),
      mThd(std::make_shared<QVL0056DSP::THD>(config.blockSize, config.numChannels, config.sampleRate)),
      mOversampling(hq ? std::make_shared<Oversampling>(config.blockSize, config.sampleRate, 2 * config.numChannels,
                                                        config.numChannels)
                       : nullptr),
      mDriveCompensation(std::move(driveCompensation)),
      mDynamics(config.blockSize, config.numChannels, config.sampleRate),
      mBias(config.blockSize, config.sampleRate),
      mWetAmount(single(config)),
      mDrive(single(config)),
      mLevelComp(single(config)),
      mOnOff(single(config), 0),
      mHiss(config.blockSize, true),
      mHissBuffer(config.numChannels, config.blockSize),
      mHissLevel(single(config)),
      mHissColour(config, 1, false),
      mPreamp(config, mThd, mOversampling)
{
    // The first block switches to the requested voicing at once.
    mModeFader.pending = true;
    mModeFader.requested = TubeMode::line5751Lo;
    mModeFader.setFadeTime(kModeFadeMs);
    mModeFader.fader.gain.addTransform(5); // square root: the fade is equal power against silence

    prepareCurveBuffers(config);
    // The records need values before setTubeMode() below reads the amount and mix through slot().
    mParams[kAmount].write(1.0f);
    mParams[kNoiseDb].write(0.0f);
    mParams[kMode].write(0.0f);
    mParams[kBias].write(0.0f);
    mParams[kMix].write(1.0f);
    prepareEqualiser(config);
    prepareHiss();
    mDrive.addTransform(0);
    mLevelComp.addTransform(0);

    // Builds the response tables here, where a failure may throw, rather than
    // inside the voicing set-up, which must not.
    tubeResponses();
    // This has to follow the preparations above: it copies curves into the float tables, requests
    // an equaliser response and reads the parameter slots.
    setTubeMode(static_cast<uint32_t>(mModeFader.current));
}

void Tube::prepareCurveBuffers(QVLAudioConfigM const& config)
{
    if (mOversampling)
    {
        mCurveIn.allocate(config.blockSize);
        mCurveOut.allocate(config.blockSize);
        mCurveInUp.allocate(mOversampling->maxHighRateBlock());
        mCurveOutUp.allocate(mOversampling->maxHighRateBlock());
        mCurveAFloat.allocateArray(kTubeCurveUsedPoints);
        mCurveBFloat.allocateArray(kTubeCurveUsedPoints);
    }
    // The halves are taken after the allocation, since they are views of its storage. Without
    // oversampling the joint buffers have no channels, and halfOf() returns independent buffers
    // instead.
    mCurveInA = halfOf(mCurveIn, 0, config);
    mCurveInB = halfOf(mCurveIn, 1, config);
    mCurveOutA = halfOf(mCurveOut, 0, config);
    mCurveOutB = halfOf(mCurveOut, 1, config);
}

Tube::~Tube()
{
    // The source captures this and writes through mResponseDb and mGridHz, so it is dropped before
    // any member is destroyed.
    mResponseEQ.dropResponseSource();
}

void Tube::prepareEqualiser(QVLAudioConfigM const& config)
{
    uint32_t const kernelLength = kernelLengthFor(mSampleRate);
    mResponseEQ.prepare(config, kernelLength, false, 1.0);
    // The arguments are those that updateResponse() packs: the response index, carried as a
    // double, and the scale.
    mResponseEQ.setResponseSource([this](double const* args, uint32_t, double* out) {
        writeResponse(static_cast<uint32_t>(args[0]), args[1], out);
    });
    mResponseDb.allocateArray(kernelLength / 2);
    mResponseDb.clear();
    mGridHz.allocateArray(kernelLength / 2);
    // At 48 kHz with 4096 taps the points lie 11.72 Hz apart and the last, 2047, is at about 23988
    // Hz.
    for (uint32_t k = 0; k < kernelLength / 2; ++k)
        mGridHz[k] = static_cast<double>(k) * mSampleRate / static_cast<double>(kernelLength);
}

void Tube::prepareHiss()
{
    // White noise spreads its power up to half the sample rate, so the root keeps its density per
    // hertz the same: at 48 kHz the scale is 0.707 of that at 96 kHz.
    mHiss.setScale(std::sqrt(mSampleRate / 96000.0) * kHissPeak * kHissRawScale);
    mHissLevel.setRange(kHissLevelRange);
    mHissLevel.setMaxStep(kHissLevelPerSecond / mSampleRate);
    mHissLevel.addCombination(1, mDriveCompensation.get());
    QVLFilterSpec const hissShelf{500.0, 9.0, 0.35, 0.0, QVLFilterTypes::lowShelf, false};
    designEveryChannel(mHissColour, &hissShelf, 1);
}

void Tube::process(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept
{
    if (n == 0)
        return;
    // The seed is the same each time, so the hiss repeats exactly after a pending reset.
    if (mResetPending)
    {
        mHiss.reseed(static_cast<int>(mSeed));
        mResetPending = false;
    }

    // The flags are read here and again further down, and are cleared together at the end of the
    // block; clearing them earlier would lose the hiss and bias updates.
    bool const modeChanged = mParams[kMode].changed;
    bool const amountChanged = mParams[kAmount].changed || mParams[kMix].changed;
    // A voicing change applies the amount at the switch instead.
    if (amountChanged && !modeChanged)
        updateAmount(true, slot(kAmount), slot(kMix));
    if (modeChanged)
        mModeFader.setState(static_cast<TubeMode>(static_cast<uint32_t>(mParams[kMode].value)));

    // The amount and mode targets are set before this call, so both faders advance towards the
    // newest state within the same block.
    runModeSwitch(n);

    if (mParams[kNoiseDb].changed || amountChanged)
    {
        // Amounts above 1 do not raise the hiss: amount 1.5, mix 0.5 and -20 dB give 1 × 0.5 × 0.1
        // = 0.05.
        float const level = std::min(mParams[kAmount].value, 1.0f) * mParams[kMix].value
                            * std::exp(mParams[kNoiseDb].value * QVLMath::kNepersPerDecibelF);
        mHissLevel.setTarget(static_cast<double>(level), 0.25);
    }
    // The hiss joins the programme ahead of the on/off branch, so it goes through the tube when
    // the stage runs and is still heard in the dry signal while its level fades.
    addHiss(x, n);

    if (mParams[kBias].changed)
    {
        // Both stages get the target, whichever is running, so the other has the right bias when
        // the mode switches to it.
        mPreamp.bias.amountGain.amount.setTarget(slot(kBias), 0.25);
        mBias.amountGain.amount.setTarget(slot(kBias), 0.25);
    }

    // The stage keeps running through a fade to off, because the crossfade needs both signals
    // until it ends.
    if (mOnOff.fading || mOnOff.current)
    {
        if (mOversampling && !mOversampling->accepts(n))
        {
            // The converters refuse the block: it leaves dry, as late as every other block,
            // and the curves restart from silence in step with the dry signal.
            mOversampling->passDry(x, n, 0.0f, 0.0f);
            mThd->silence(n);
        }
        else
        {
            processActive(x, gainTrack, n);
        }
    }
    else
    {
        // clearState() also clears mWasActive, so a stage that stays off does this once.
        if (mWasActive)
            clearState();
        // Off, the stage keeps its latency.
        if (mOversampling)
            mOversampling->delayDry(x, n);
    }
    clearParameterFlags(mParams);
}

void Tube::runModeSwitch(uint32_t n) noexcept
{
    mModeFader.advance(n);
    mOnOff.advance(n);
    if (!mModeFader.changedNow)
        return;
    // This function is noexcept, so an exception that left it would terminate the program.
    try
    {
        setTubeMode(static_cast<uint32_t>(mModeFader.current));
    }
    catch (...)
    {
        // Only a stage without channels throws here, and its constructor already refused that.
    }
}

void Tube::addHiss(QVLAudioBuffer<double>& x, uint32_t n) noexcept
{
    // Level and generator advance for the whole block before any channel is touched, so every
    // channel gets the same gain ramp.
    mHissLevel.process(n);
    mHiss.process(mHissBuffer, n, false);
    uint32_t const count = std::min(x.numChannels, mHissBuffer.numChannels);
    mHissColour.process(mHissBuffer.channels.data(), count, n);
    for (uint32_t c = 0; c < count; ++c)
    {
        double* h = mHissBuffer.channels[c];
        applyGain(mHissLevel, h, n);
        vQVL_currentSIMD->vAdd(h, x.channels[c], n);
    }
}

void Tube::processActive(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept
{
    mWasActive = true;
    auto const& fade = mModeFader.fader.gain;
    for (uint32_t c = 0; c < x.numChannels; ++c)
        applyGain(fade, x.channels[c], n);

    if (mModeFader.current == TubeMode::preamp12AX7)
        mPreamp.process(x, mDry, gainTrack, n);
    else
        processVoicing(x, gainTrack, n);

    // Fading the output as well as the input hides the switch of every filter and curve.
    for (uint32_t c = 0; c < x.numChannels; ++c)
        applyGain(fade, x.channels[c], n);
    // The crossfade comes after the output fade and leans on mDry, which the voicing branch fills
    // and the preamp branch receives as an argument.
    crossfadeOnOff(x, n);
}

// The programme is equalised and driven, and stays in x as the direct path. Copies of it feed the
// curves, whose result is added back before the level compensation. Every smoother has to be
// advanced for the block before its gain is applied.
void Tube::processVoicing(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept
{
    mOutputLevel.process(n);
    mWetAmount.process(n);
    mLevelComp.process(n);
    mBias.amountGain.computeBoost(mWetAmount, n);

    mResponseEQ.process(x, n);
    mDrive.process(n);
    for (uint32_t c = 0; c < x.numChannels; ++c)
        applyGain(mDrive, x.channels[c], n);

    mCurveInB.copyFrom(x, n);
    // The compensation depends on the curves and the bias scale, and is brought up to date before
    // the curves run because subtractA() and subtractB() follow on their outputs.
    mBias.updateCompensation({mCurveA, mCurveB, mBiasScale}, mDynamics, n);
    shapeCurveInputs(x, n);
    applyCurves(x, n);
    // applyCurves() may have delayed x to match the converters, so the dry copy is taken after it.
    // An earlier copy would be out of step with the shaped signal in the crossfade.
    mDry.copyFrom(x, n);
    mixShapedComponent(x, gainTrack, n);

    for (uint32_t c = 0; c < x.numChannels; ++c)
        applyGain(mLevelComp, x.channels[c], n);
}

// Curve B gets the biased signal; curve A its pre-emphasised copy scaled by the level-dependent gain.
void Tube::shapeCurveInputs(QVLAudioBuffer<double> const& x, uint32_t n) noexcept
{
    uint32_t const count = std::min(x.numChannels, numChannels());
    for (uint32_t i = 0; i < count; ++i)
    {
        double* b = mCurveInB.channels[i];
        double* a = mCurveInA.channels[i];
        mBias.amountGain.process(b, n);
        if (mBiasScale != 1.0)
            vQVL_currentSIMD->vsMul(b, mBiasScale, b, n);
        // Curve A starts from the signal after bias and scale; the pre-emphasis below then changes
        // its copy alone.
        vQVL_vCopy(b, a, n);
    }
    mPreEmphasis.process(mCurveInA.channels.data(), count, n);
    for (uint32_t i = 0; i < count; ++i)
    {
        double* a = mCurveInA.channels[i];
        // The level is followed after the pre-emphasis, so the gains answer to what curve A really
        // receives. computeGains() needs that level, and its post and even gains are used later in
        // mixShapedComponent().
        mDynamics.follow(a, mDynamics.channelLevel[i], n);
        mDynamics.computeGains(i, n);
        vQVL_currentSIMD->vMul(mDynamics.preGain.channels[i], a, n);
    }
}

// process() passes on blocks the converters refuse; an oversampled conversion fails here only
// on a broken converter invariant, and the curves then run at the base rate.
void Tube::applyCurves(QVLAudioBuffer<double>& x, uint32_t n) noexcept
{
    if (mOversampling && applyCurvesOversampled(n))
    {
        // The direct signal is delayed by the converters' latency, so that it lines up with the
        // shaped component it is summed with.
        mOversampling->delayDry(x, n);
        return;
    }
    for (uint32_t i = 0; i < numChannels(); ++i)
    {
        lookUp(mCurveA, mCurveInA.channels[i], mCurveOutA.channels[i], n);
        if (mCurveB != nullptr)
            lookUp(mCurveB, mCurveInB.channels[i], mCurveOutB.channels[i], n);
    }
}

bool Tube::applyCurvesOversampled(uint32_t n) noexcept
{
    // mCurveIn is the joint buffer behind the A and B inputs, so shapeCurveInputs() has already
    // filled it through its halves.
    Oversampling::toFloat(mCurveIn, mCurveInUp, n);
    uint32_t const m = mOversampling->upsample(mCurveInUp, n);
    if (m == 0)
        return false;
    uint32_t const c = numChannels();
    // Curve A occupies the first c channels and curve B the next c: with two channels, B reads and
    // writes channels 2 and 3.
    for (uint32_t i = 0; i < c; ++i)
    {
        lookUp(mCurveAFloat.data(), mCurveInUp.channels[i], mCurveOutUp.channels[i], m);
        if (mCurveB != nullptr)
            lookUp(mCurveBFloat.data(), mCurveInUp.channels[c + i], mCurveOutUp.channels[c + i], m);
    }
    // Any count other than n would leave samples missing or spare in the block, so the caller then
    // falls back to the base rate.
    if (mOversampling->downsample(mCurveOutUp, m) != n)
        return false;
    Oversampling::toDouble(mCurveOutUp, mCurveOut, n);
    return true;
}

void Tube::mixShapedComponent(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept
{
    double const* boost = mBias.amountGain.boost.data();
    uint32_t const count = std::min(x.numChannels, numChannels());
    for (uint32_t i = 0; i < count; ++i)
    {
        double* xi = x.channels[i];
        double* y = mCurveOutA.channels[i];
        vQVL_currentSIMD->vMul(mDynamics.postGain.channels[i], y, n);
        mBias.subtractA(y, n);
        mDeEmphasis.channels[i]->process(y, n);
        if (mCurveB != nullptr)
        {
            // Curve B's output skips the de-emphasis, just as its input skipped the pre-emphasis.
            double* even = mCurveOutB.channels[i];
            vQVL_currentSIMD->vMul(mDynamics.evenGain.channels[i], even, n);
            mBias.subtractB(even, n);
            vQVL_currentSIMD->vAdd(even, y, n);
        }
        // The output level scales the shaped component alone, so a level of 0 leaves the direct
        // signal.
        applyGain(mOutputLevel, y, n);
        if (gainTrack.enabled)
        {
            // The gain track compares the sum with the direct signal, so the sum is built in a
            // spare buffer and copied over xi once the ratio has been taken.
            double* z = mCurveInA.channels[i]; // free once the curves have run
            vQVL_currentSIMD->vAdd(xi, y, z, n);
            gainTrack.accumulateRatio(z, xi, n, i);
            vQVL_vCopy(z, xi, n);
        }
        else
        {
            vQVL_currentSIMD->vAdd(y, xi, n);
        }
        // The low cut and the boost act on the sum, so they shape the direct signal as well as the
        // added component.
        mLowCut.channels[i]->process(xi, n);
        if (mBias.amountGain.boostIsPerSample)
            vQVL_currentSIMD->vMul(boost, xi, n);
        else if (boost[0] != 1.0)
            vQVL_currentSIMD->vsMul(xi, boost[0], xi, n);
        // The shaped component's own copy serves only the harmonic companion.
        if (mThd->isWanted())
        {
            applyGain(mLevelComp, y, n);
            mThd->process(y, i, n);
        }
    }
}

void Tube::crossfadeOnOff(QVLAudioBuffer<double>& x, uint32_t n) noexcept
{
    // Outside a fade the stage is fully on here, since process() does not come this way when it is
    // off, and x is left as it is.
    if (!mOnOff.fading)
        return;
    uint32_t const count = std::min(x.numChannels, numChannels());
    for (uint32_t c = 0; c < count; ++c)
    {
        if (mOnOff.current)
            blendTowardsDry(mOnOff.position, mDry.channels[c], x.channels[c], n);
        else
            blendWithDry(mOnOff.position, mDry.channels[c], x.channels[c], n);
    }
}

void Tube::updateAmount(bool smooth, double amount, double mix) noexcept
{
    // A mix of 0 counts as no amount at all and switches the stage off. Amount 1.5 gives d = 0.5,
    // e = 1.5, w = 1 and g = 0.707; amount 0.4 gives w = 0.4 and 0 for the other three.
    double const a = mix == 0.0 ? 0.0 : amount;
    double const d = std::max(a, 1.0) - 1.0;
    double const e = 3.0 * d;
    double const w = std::min(a, 1.0);
    double const g = std::sqrt(std::max(a - 1.0, 0.0));
    auto const mode = static_cast<uint32_t>(mModeFader.current);

    if (mModeFader.current == TubeMode::preamp12AX7)
    {
        mPreamp.setTargets(a, mix);
        // The on/off fade lasts at least 250 ms and longer if the drive is still ramping, so it
        // does not finish before the drive does.
        mOnOff.setFadeTime(std::max(kOnOffFadeMs, remainingRampMs(mPreamp.drive)));
        mOnOff.setState(a > 0.0);
        return;
    }

    TubeVoicing const& v = tubeVoicings[mode];
    double const comp = v.k1 * w + v.k2 * d;
    double const h = v.hDb * (v.hGWeight * g + v.hBase);
    // The decibel value h becomes a gain and is divided by the voicing's o: h = 20, o = 2, mix 0.5
    // and w = 1 give 10 / 2 × 0.5 = 2.5.
    double const t = std::pow(10.0, h / 20.0) / v.o * mix * w;
    // Subtracting e takes the drive back out of the level.
    double const c = comp * mix - e;

    if (smooth)
    {
        mDrive.setTarget(e, 0.25);
        // The level compensation ramps for as long as the drive still needs, so the two offset
        // each other on the way and not just at the end.
        double const r = remainingRampMs(mDrive);
        rampOver(mLevelComp, c, r);
        rampOver(mOutputLevel, t, kOnOffFadeMs);
        rampOver(mWetAmount, w, kOnOffFadeMs);
        mOnOff.setFadeTime(std::max(kOnOffFadeMs, remainingRampMs(mDrive)));
    }
    else
    {
        // setTubeMode() asks for jumps, because ramping from the old voicing's values would mix
        // them with the new filters and curves.
        mDrive.jumpTo(e);
        mLevelComp.jumpTo(c);
        mOutputLevel.jumpTo(t);
        mWetAmount.jumpTo(w);
        mOnOff.setFadeTime(kOnOffFadeMs);
    }

    // The response is scaled by mix and amount, and fades towards flat as either goes to 0.
    updateResponse(static_cast<uint32_t>(v.response), mix * w);
    mOnOff.setState(a > 0.0);
}

void Tube::updateResponse(uint32_t responseIndex, double scale) noexcept
{
    double const args[] = {static_cast<double>(responseIndex), scale};
    mResponseEQ.requestResponse(args, 2);
}

void Tube::writeResponse(uint32_t responseIndex, double scale, double* out) noexcept
{
    auto const& response = tubeResponses()[responseIndex];
    uint32_t const points = mResponseDb.size();
    // The grid frequency times the scale is the table position: 1000 Hz reads at 170.67, between
    // points 170 and 171.
    vQVL_currentSIMD->vTabi(mGridHz.data(), kResponsePointsPerHz, 0.0, response.data(), kResponseUsedPoints,
                            mResponseDb.data(), points);
    vQVL_currentSIMD->vsMul(mResponseDb.data(), scale, mResponseDb.data(), points);
    vQVL_vCopy(mResponseDb.data(), out, points);
}

void Tube::setTubeMode(uint32_t mode)
{
    // A mode beyond the table falls back to the last one, which keeps the array access in range.
    mode = std::min(mode, kNumTubeModes - 1);
    TubeVoicing const& v = tubeVoicings[mode];

    // The converters and filters still hold the old voicing's signal, so their histories are
    // cleared before the new coefficients go in.
    if (mOversampling)
        mOversampling->converters.reset(0.0f, 0.0f);
    resetChannels(mPreEmphasis);
    resetChannels(mDeEmphasis);
    resetChannels(mLowCut);
    mBias.sideFilter.reset();
    mBias.sideFilter.clearFilters();

    design(mPreEmphasis, v.preEmphasis);
    design(mDeEmphasis, v.deEmphasis);
    design(mLowCut, v.lowCut);

    mBiasScale = v.biasScale;
    mDynamics.setVoicing(v);
    mBias.amountGain.low = v.biasLow;
    mBias.amountGain.high = v.biasHigh;
    mBias.amountGain.restartFade();
    mBias.dirty = true;

    if (mPreEmphasis.channels.empty())
        throw std::out_of_range("vector");
    // The side filter takes over the pre-emphasis just designed, so this has to stay after
    // design(). One channel is enough because design() gives every channel the same filters.
    mBias.sideFilter.copyFiltersFrom(*mPreEmphasis.channels[0]);

    mCurveA = tubeCurves[static_cast<size_t>(v.curveA)];
    // A negative index means that the voicing has no second curve; the null pointer then makes the
    // curve and mixing loops skip it.
    mCurveB = v.curveB < 0 ? nullptr : tubeCurves[static_cast<size_t>(v.curveB)];
    if (mOversampling)
    {
        // The oversampled path works in single precision and reads these copies, so they must be
        // renewed whenever the curve pointers change.
        vQVL_vCopy(mCurveA, mCurveAFloat.data(), kTubeCurveUsedPoints);
        if (mCurveB != nullptr)
            vQVL_vCopy(mCurveB, mCurveBFloat.data(), kTubeCurveUsedPoints);
    }

    // The new targets depend on the voicing, so they are computed last, and without ramps.
    updateAmount(false, slot(kAmount), slot(kMix));
}

// Clears what the signal has left behind but keeps the voicing, so the stage can start again
// without setTubeMode(). The dry delay is left alone because a switched-off stage goes on sending
// its signal through it.
void Tube::clearState() noexcept
{
    mDynamics.clearState();
    mBias.amountGain.restartFade();
    mBias.sideFilter.reset();
    mBias.sideFilter.dirty = true;
    resetChannels(mPreEmphasis);
    resetChannels(mDeEmphasis);
    resetChannels(mLowCut);
    mThd->reset();
    mPreamp.bias.amountGain.restartFade();
    mModeFader.fader.reset();
    if (mOversampling)
        mOversampling->converters.reset(0.0f, 0.0f);
    mWasActive = false;
}

void Tube::reset() noexcept
{
    clearState();
    mResponseEQ.reset();
    // A full reset also empties the dry delay, so no earlier programme comes out after it.
    if (mOversampling)
        mOversampling->dryDelay.clear();
}

} // namespace QVL0047AnalogTube
