/*
 * Runs a tape kernel block by block: changed parameters become smoother targets, then the signal
 * passes dynamics, equaliser and drive and splits in two. The buffer stays the dry part, while
 * mWet goes through filters, bias and transfer curve and from then on holds only the deviation to
 * be added to it. That deviation is limited, scaled and mixed back, and the sum is divided by the
 * drive compensation. Blocks with nothing to saturate take a short path, and noise and width
 * follow either way. The smoothers must advance before anything reads their block or output, and
 * the parameter flags are cleared last.
 */
#include "product/tape/AnalogTapeI.h"

#include "product/tables/ChainTables.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "vector/QVLSIMD.h"
#include "product/tape/TapeFilterBanks.h"
#include "product/tape/TapeKernelSupport.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace QVL0047AnalogTape
{

namespace
{

using namespace TapeKernel;
using QVLMath::kNepersPerDecibel;

constexpr double kCurveScale = 1024.0; // the curve spans inputs −2 … +2
constexpr double kCurveCentre = 2048.0;
constexpr unsigned int kMachineSections = 4;
constexpr double kDriveRange = 3.9063697561391932; // +11.8 dB at 200 %
constexpr double kDriveRate = 26.042465040927954;
constexpr double kGainRate = 6.666666666666667;
constexpr double kCurveGainDb = 1.6645330220413117;
constexpr double kLimiterThreshold = 1.659586907437561; // +4.4 dB
constexpr double kLimiterSoftClip = 6.606934480075964;  // +16.4 dB
constexpr double kResponseSmoothing = 0.09999999999999998;
constexpr double kDcSettled = 1e-6;
constexpr double kRampTime = 0.25;

QVLTapeModeStage const& stageOf(int mode)
{
    return checkedAt(tapeModeStages(), mode);
}

/** A one-pole smoothing along frequency that softens the response's fine detail. */
void smoothAlongFrequency(QVLArray<double>& response) noexcept
{
    // The loop works upwards in place, so response[k - 1] is already smoothed and the filter is
    // recursive; point 0 keeps its value. Levels of 0, 10, 10 dB become 0, 9, 9.9 dB.
    for (uint32_t k = 1; k < response.size(); ++k)
        response[k] = response[k] + kResponseSmoothing * (response[k - 1] - response[k]);
}

/** x ÷ compensation: per sample, or by its first value where it is one number (1 changes nothing). */
void divideBy(QVLArray<double> const& compensation, bool scalar, double* x, uint32_t n) noexcept
{
    if (!scalar)
        vQVL_vDiv(x, compensation.data(), x, n);
    else if (compensation[0] != 1.0)
        vQVL_vsDiv(x, compensation[0], x, n);
}

} // namespace

// mDrive receives makeChildren() and the smoothers and filters after it receive children, so
// mDrive has to be declared ahead of them: members are initialised in declaration order, whatever
// the order of this list.
AnalogTapeI::AnalogTapeI(QVLAudioConfigM const& config, bool oversample)
    : AnalogTapeBase(config, oversample,
                     // Mode 0's curve; the converters carry the tape signal itself, which rests at 0.
                     Kind{0, 0.0f, &AnalogTapeI::writeMachineResponse}),
      mDrive(QVLAudioConfig{blockSize, sampleRate, makeChildren()}),
      mPostGain(QVLAudioConfig{blockSize, sampleRate, children}),
      mWetAmount(QVLAudioConfig{blockSize, sampleRate, children}),
      mMix(QVLAudioConfig{blockSize, sampleRate, children}),
      mPreGain(QVLAudioConfig{blockSize, sampleRate, children}),
      mWet(numChannels, blockSize),
      mCurveInput(numChannels, blockSize),
      mCurveOutput(numChannels, blockSize),
      mTrackCopy(numChannels, blockSize),
      mCompensation(blockSize, true),
      mCompensationExponent(blockSize, true),
      mMachineFilters(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kMachineSections, false),
      mWetLowCut(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kMaxLowCutOrder),
      mDryLowCut(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kMaxLowCutOrder),
      mGainComputer(blockSize, numChannels, sampleRate),
      mBias(blockSize, sampleRate),
      mBiasOffset(blockSize, true),
      mBiasCurve(blockSize, true)
{
    configure(mDrive, kDriveRange, kDriveRate);
    configure(mPostGain, 1.0, kGainRate);
    configure(mWetAmount, 1.0, kGainRate);
    configure(mPreGain, 1.0, kGainRate);
    mGainComputer.threshold = kLimiterThreshold;
    mGainComputer.softClipScale = kLimiterSoftClip;
}

void AnalogTapeI::reset() noexcept
{
    restartPath();
    AnalogTapeBase::reset();
}

// Unlike reset(), this keeps the dry delay and the registered children as they are, because
// runIdle calls it in the middle of playback and goes on delaying the dry signal in the same
// block.
void AnalogTapeI::clearState() noexcept
{
    restartPath();
    restartMachine();
}

// A gain state of 1.0 means no reduction. Clearing mWasActive makes the restart in runIdle happen
// once per change from active to idle, not in every idle block.
void AnalogTapeI::restartPath() noexcept
{
    mBias.restartFade();
    std::fill(mGainComputer.gainState.begin(), mGainComputer.gainState.end(), 1.0);
    mWasActive = false;
}

// The mode goes first, because the response and low cut are taken from the stage that mMode
// selects. A mode change alone leaves the gain targets as they are, since takeGains reads only
// amount and mix.
void AnalogTapeI::takeParameters()
{
    bool const modeChanged = record(kModeKey).changed;
    bool const amountChanged = record(kAmountKey).changed;
    bool const mixChanged = record(kMixKey).changed;
    if (modeChanged)
        takeMode();
    if (amountChanged || modeChanged || mixChanged)
        takeResponseAndLowCut();
    if (amountChanged || mixChanged)
        takeGains();
    if (record(kBiasKey).changed)
        mBias.amount.setTarget(record(kBiasKey).value, kRampTime);
}

void AnalogTapeI::takeMode()
{
    int const requested = mode();
    // All sections go to pass-through before the new design, since a mode may bring fewer filters
    // than the last one. After a change from four filters to two, the last two sections would
    // otherwise keep the old mode's filters.
    setPassThrough(mMachineFilters);
    mMachineFilters.reset();
    mWetLowCut.reset();
    QVLTapeModeStage const& stage = stageOf(requested);
    // Stored only after the stage lookup has returned; takeResponseAndLowCut and the response
    // writer index the stage table with this value directly.
    mMode = requested;

    designAllChannels(mMachineFilters, stage.machineFilters.data(), stage.machineFilters.size());
    mOutputGain = std::exp(stage.gainDb * kNepersPerDecibel);
    mDriveExponentBase = stage.driveExponentBase;
    // A stage without a curve, such as the wow-only mode, keeps the previous one, so the lookups
    // still have a table to read.
    if (stage.transferCurve)
        mTransferCurve = stage.transferCurve->data();
    if (oversampler)
        vQVL_vCopy(mTransferCurve, mCurveFloat.data(), kCurvePoints);
    // The offset in mLastDc was read from the old curve; setting the flag makes updateBiasCurve
    // measure it again on the new one.
    mDcMoving = true;
}

// The array's order, mode, amount, mix, is the one writeMachineResponse reads back. The low cut's
// order grows with amount x mix up to the stage's full order: amount 1.5 and mix 0.5 give 0.75 of
// it, amount 2 and mix 1 the whole. A product of 0 sets both corner and order to 0.
void AnalogTapeI::takeResponseAndLowCut() noexcept
{
    QVLTapeModeStage const& stage = tapeModeStages()[static_cast<size_t>(mMode)];
    float const a = record(kAmountKey).value;
    float const m = record(kMixKey).value;
    float const p = a * m;
    double const args[] = {static_cast<double>(mMode), a, m};
    mMachineEq.requestResponse(args, 3);

    double const frequency = p > 0.0f ? stage.lowCutHz : 0.0;
    double const order = p > 0.0f ? std::min(static_cast<double>(p), 1.0) * stage.lowCutOrder : 0.0;
    mDryLowCut.setFrequencyAndOrder(frequency, order);
    mWetLowCut.setFrequencyAndOrder(frequency, order);
}

// Works only on its arguments and the constant stage table, because it may run on the design
// thread. When amount x mix is 0 the response is cleared, which is 0 dB at every point, so the
// equaliser is asked for a flat response.
void AnalogTapeI::writeMachineResponse(ResponseMapper& mapper, QVLArray<double>& response, double const* args,
                                       double* out) noexcept
{
    // Amount and mix come from the float parameter records: a·m is tested in float.
    auto const mode = static_cast<size_t>(static_cast<int32_t>(args[0]));
    auto const a = static_cast<float>(args[1]);
    auto const m = static_cast<float>(args[2]);
    QVLTapeModeStage const& stage = tapeModeStages()[mode];
    if (a * m > 0.0f)
    {
        mapResponse(mapper, stage.responseDb, m * responseAmount(a), response);
        smoothAlongFrequency(response);
    }
    else
        vQVL_vClr(response.data(), response.size());
    vQVL_vCopy(response.data(), out, response.size());
}

// From amount 1 upwards the drive rises in dB with (amount - 1), so 1.5 gives half of
// kFullDriveDb. Pre-gain and post-gain are reciprocal: if responseAmount returns 2, d is about
// 1.66 dB, the curve is read at 0.826 times the level and its deviation scaled by 1.211. Below 1
// the drive stays at 1 and the amount fades the deviation instead: amount 0.5 and mix 0.8 give a
// post-gain of 0.5 and a wet amount of 0.4.
void AnalogTapeI::takeGains() noexcept
{
    double const a = record(kAmountKey).value;
    double const m = record(kMixKey).value;
    if (a >= 1.0)
    {
        double const d = responseAmount(a) * kCurveGainDb - kCurveGainDb;
        mDrive.setTarget(std::exp((a - 1.0) * kFullDriveDb * kNepersPerDecibel), kRampTime);
        mPreGain.setTarget(std::exp(-d * kNepersPerDecibel), kRampTime);
        mPostGain.setTarget(std::exp(d * kNepersPerDecibel), kRampTime);
        mWetAmount.setTarget(m, kRampTime);
    }
    else
    {
        mDrive.setTarget(1.0, kRampTime);
        mPostGain.setTarget(a, kRampTime);
        mWetAmount.setTarget(a * m, kRampTime);
        mPreGain.setTarget(1.0, kRampTime);
    }
    mMix.setTarget(m, kRampTime);
}

void AnalogTapeI::process(QVLAudioBuffer<double>& buffer, uint32_t n, SharedProcessData& shared)
{
    takeParameters();
    if (passRefusedBlock(buffer, n, *shared.thd))
    {
        // The flags are cleared on this path too, since the parameters have already been taken;
        // left set, they would make the next block reset and redesign the filters again.
        clearParameterFlags(parameters);
        return;
    }
    driveAndEqualise(buffer, n, shared);

    bool const scalarCompensation = computeCompensation(n);
    double const* boost = mBias.computeBoost(mWetAmount, n);
    // Both smoothers must have arrived, or a fade would be cut short. Mix 0 alone is not enough:
    // at amount 1.5 the wet amount is 0 but the drive is above 1, and the active path is needed to
    // divide it out again.
    bool const idle = !mWetAmount.isEasing() && mWetAmount.output == 0.0 && !mDrive.isEasing() && mDrive.output == 1.0;
    if (idle)
        runIdle(buffer, n, shared);
    else
        runActive(buffer, n, shared, boost, scalarCompensation);

    // Noise is added on idle blocks as well, and ahead of the width stage so that the width filter
    // also acts on it.
    addModulationNoise(*shared.noise, buffer, n);
    shared.noise->process(buffer, n);
    shared.width->process(buffer, n);
    clearParameterFlags(parameters);
}

// The five smoothers advance here once per block, whether it turns out idle or active, so their
// ramps keep time on both paths.
void AnalogTapeI::driveAndEqualise(QVLAudioBuffer<double>& x, uint32_t n, SharedProcessData& shared) noexcept
{
    shared.dynamics->process(x, n);
    mMachineEq.process(x, n);
    mDrive.process(n);
    uint32_t const channels = std::min(x.numChannels, numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        multiplyBy(mDrive, x.channels[c], n);
    mPostGain.process(n);
    mWetAmount.process(n);
    mMix.process(n);
    mPreGain.process(n);

    // Copied after the drive, so dry and wet carry the same driven signal; the machine filters
    // then shape only what reaches the curve.
    mWet.copyFrom(x, n);
    processAllChannels(mMachineFilters, mWet, n);
}

// The compensation is drive^(base^mix). With drive 2 and base 0.5, mix 0 gives 2 and mix 1 gives
// about 1.41. The base must be positive for its logarithm. A return of true means that only
// mCompensation[0] was written, so the result has to travel with the array to divideBy.
bool AnalogTapeI::computeCompensation(uint32_t n) noexcept
{
    double const lnBase = std::log(mDriveExponentBase);
    if (mMix.isEasing() || mDrive.isEasing())
    {
        vQVL_currentSIMD->vsMul(mMix.block.data(), lnBase, mCompensationExponent.data(), n);
        vQVL_vExp(mCompensationExponent.data(), mCompensationExponent.data(), n);
        vQVL_vPow(mDrive.block.data(), mCompensationExponent.data(), mCompensation.data(), n);
        return false;
    }
    mCompensation[0] = std::pow(mDrive.output, std::exp(lnBase * mMix.output));
    return true;
}

void AnalogTapeI::runIdle(QVLAudioBuffer<double>& x, uint32_t n, SharedProcessData& shared) noexcept
{
    if (mWasActive)
        clearState();
    uint32_t const channels = std::min(x.numChannels, numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        mDryLowCut.processChannel(x.channels[c], c, n);
    // The active path delays the dry signal by the wrapper's latency, so the idle path must do the
    // same or the output would jump in time when the two alternate.
    if (oversampler)
        oversampler->delayDry(x, n);
    // Nothing saturates: the harmonic companion is silent rather than repeating its last block.
    shared.thd->silence(n);
}

void AnalogTapeI::runActive(QVLAudioBuffer<double>& x, uint32_t n, SharedProcessData& shared, double const* boost,
                            bool scalarCompensation) noexcept
{
    mWasActive = true;
    updateBiasCurve(n, mBias.boostIsPerSample);
    uint32_t const channels = std::min(x.numChannels, numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        multiplyBy(mPreGain, mWet.channels[c], n);
        mBias.process(mWet.channels[c], n);
    }
    // mWet is overwritten with the curve's deviation further down, so the gain track needs this
    // copy of what went into the curve.
    mCurveInput.copyFrom(mWet, n);
    lookUpCurve(x, channels, n);
    trackGain(channels, n, shared);

    // The curve's deviation, less its value at the bias offset.
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* w = mWet.channels[c];
        // updateBiasCurve stops filling mBiasCurve once the offset has settled, so the per-sample
        // values may be used only while mDcMoving is set; after that the single value in mLastDc
        // stands in.
        if (mDcMoving)
            vQVL_currentSIMD->vSub(mCurveOutput.channels[c], mBiasCurve.data(), w, n);
        else
            vQVL_currentSIMD->vsAdd(mCurveOutput.channels[c], -mLastDc, w, n);
        multiplyBy(mPostGain, w, n);
    }
    limit(x, channels, n);
    mixDown(x, channels, n, shared, boost, scalarCompensation);
}

// Sends silence through the bias and the curve to learn what the curve gives for the bias offset
// alone, which runActive subtracts as DC. An offset of 0.5 reads point 0.5 x 1024 + 2048 = 2560.
// Needs n of at least 1, as it reads the last sample and divides by n.
void AnalogTapeI::updateBiasCurve(uint32_t n, bool boostMoves) noexcept
{
    if (boostMoves)
        mDcMoving = true;
    if (!mDcMoving)
        return;
    vQVL_vClr(mBiasOffset.data(), n);
    mBias.process(mBiasOffset.data(), n);
    vQVL_currentSIMD->vTabiExtrp(mBiasOffset.data(), kCurveScale, kCurveCentre, mTransferCurve, kCurvePoints,
                                 mBiasCurve.data(), n);
    double const last = mBiasCurve[n - 1];
    // The change since the last measurement is spread over the block: with 512 samples, anything
    // below 0.000512 counts as settled. A moving boost keeps the measurement running whatever the
    // difference.
    if (!boostMoves && std::fabs(mLastDc - last) / n < kDcSettled)
        mDcMoving = false;
    mLastDc = last;
}

void AnalogTapeI::lookUpCurve(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept
{
    if (!oversampler)
    {
        for (uint32_t c = 0; c < channels; ++c)
            vQVL_currentSIMD->vTabiExtrp(mWet.channels[c], kCurveScale, kCurveCentre, mTransferCurve, kCurvePoints,
                                         mCurveOutput.channels[c], n);
        return;
    }

    using Wrapper = QVL0056DSP::SatOversampling<float>;
    Wrapper::toFloat(mWet, mUpIn, n);
    uint32_t const up = oversampler->upsample(mUpIn, n);
    // process() has passed on blocks the converters refuse; a conversion fails here only on a
    // broken converter invariant, and the curve then runs over the base-rate samples.
    uint32_t const m = up != 0 ? up : n;
    for (uint32_t c = 0; c < mUpIn.numChannels; ++c)
        vQVL_currentSIMD->vTabiExtrp(mUpIn.channels[c], static_cast<float>(kCurveScale),
                                     static_cast<float>(kCurveCentre), mCurveFloat.data(), kCurvePoints,
                                     mUpOut.channels[c], m);
    // Without upsampling, mUpOut already holds base-rate samples and must not be decimated.
    if (up != 0)
        oversampler->downsample(mUpOut, m);
    Wrapper::toDouble(mUpOut, mCurveOutput, n);
    // The dry signal is delayed to line up with the deviation that comes back from the converters,
    // since limit and mixDown add the two sample by sample.
    oversampler->delayDry(x, n);
}

// Rebuilds the curve's input plus its scaled deviation in mTrackCopy and hands it over with the
// input for the gain ratio. The copy is needed because runActive still reads mCurveOutput
// afterwards.
void AnalogTapeI::trackGain(uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept
{
    QVL0047GainTrack* track = shared.gainTrack;
    if (track == nullptr || !track->enabled)
        return;
    uint32_t const tracked = std::min(channels, track->gains.numChannels);
    for (uint32_t c = 0; c < tracked; ++c)
    {
        double* z = mTrackCopy.channels[c];
        vQVL_vCopy(mCurveOutput.channels[c], z, n);
        multiplyBy(mPostGain, z, n);
        multiplyBy(mWetAmount, z, n);
        vQVL_currentSIMD->vAdd(mCurveInput.channels[c], z, n);
        track->accumulateRatio(z, mCurveInput.channels[c], n, c);
    }
}

// Limits the sum of dry and deviation but charges the whole reduction to the deviation, leaving x
// as it is. The levels buffer holds magnitudes before the gain computer runs and gains after it.
// With x = 1.0, a deviation of 0.5 and a gain of 0.8, the sum 1.5 becomes 1.2 and mWet is left
// with 0.2.
void AnalogTapeI::limit(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < channels; ++c)
    {
        vQVL_currentSIMD->vAdd(x.channels[c], mWet.channels[c], n);
        vQVL_vAbs(mWet.channels[c], mGainComputer.levels.channels[c], n);
    }
    mGainComputer.process(n);
    for (uint32_t c = 0; c < channels; ++c)
        vQVL_currentSIMD->vMulSub(mWet.channels[c], mGainComputer.levels.channels[c], x.channels[c],
                                  mWet.channels[c], n);
}

void AnalogTapeI::mixDown(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n, SharedProcessData& shared,
                          double const* boost, bool scalarCompensation) noexcept
{
    // mOutputGain^wetAmount, per sample while the wet amount moves.
    bool const wetMoves = mWetAmount.isEasing();
    // Borrows the exponent buffer as scratch space: computeCompensation has finished with it by
    // now, and its result lives in mCompensation.
    double* outputGain = mCompensationExponent.data();
    if (wetMoves)
    {
        vQVL_currentSIMD->vsMul(mWetAmount.block.data(), std::log(mOutputGain), outputGain, n);
        vQVL_vExp(outputGain, outputGain, n);
    }
    double const settledGain = mWetAmount.output > 0.0 ? std::pow(mOutputGain, mWetAmount.output) : 1.0;

    for (uint32_t c = 0; c < channels; ++c)
    {
        double* xc = x.channels[c];
        double* w = mWet.channels[c];
        multiplyBy(mWetAmount, w, n);
        // Dry and wet have equal low cut settings but separate filter states, so their sum is cut
        // as a whole while w remains available on its own for the companion.
        mDryLowCut.processChannel(xc, c, n);
        mWetLowCut.processChannel(w, c, n);
        vQVL_currentSIMD->vAdd(w, xc, n);

        // When the boost is not per sample, only its first element is read.
        if (mBias.boostIsPerSample)
            vQVL_currentSIMD->vMul(boost, xc, n);
        else if (boost[0] != 1.0)
            vQVL_currentSIMD->vsMul(xc, boost[0], xc, n);

        if (wetMoves)
            vQVL_currentSIMD->vMul(outputGain, xc, n);
        else if (settledGain != 1.0)
            vQVL_currentSIMD->vsMul(xc, settledGain, xc, n);

        divideBy(mCompensation, scalarCompensation, xc, n);
        // From here on the wet part serves only the harmonic companion.
        if (shared.thd->isWanted())
        {
            divideBy(mCompensation, scalarCompensation, w, n);
            shared.thd->process(w, c, n);
        }
    }
}

} // namespace QVL0047AnalogTape
