/*
 * Turns each block into a per-sample gain and multiplies the signal by it, instead of passing the
 * signal itself through the curve. process() first takes changed parameters, then advances the
 * four easings, then runs five stages in a fixed order. The stages talk through member buffers:
 * mWet holds the curve input W, mRatio the gain worked out from it, and the caller's buffer stays
 * the signal that the gain multiplies. mWet is reused for the product once W is no longer needed.
 */
#include "product/tape/AnalogTapeII.h"

#include "product/tables/ChainTables.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "dsp/filters/QVLFilterType.h"
#include "vector/QVLSIMD.h"
#include "product/tape/TapeFilterBanks.h"
#include "product/tape/TapeKernelSupport.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace QVL0047AnalogTape
{

namespace
{

using namespace TapeKernel;
using QVLMath::kNepersPerDecibel;

// Table position is 2048 · s + 2048, so s = −1 reads position 0, s = 0 position 2048 and s = +1
// position 4096.
constexpr double kCurveScale = 2048.0; // the curve spans companded inputs −1 … +1
constexpr double kCurveCentre = 2048.0;
constexpr int kCurveMode = 7;
constexpr double kCurveInputGain = 0.251188643150958; // −12 dB into the curve
constexpr double kExponentPerAmount = 1.17;
constexpr double kBiasExponent = 0.8547008547008548; // 1 / 1.17
constexpr double kRatioFloor = 1.0000000000000024e-12;
constexpr float kRatioFloorFloat = 1.0000004e-12f;
constexpr double kDriveRange = 3.9063697561391932;
constexpr double kDriveRate = 26.042465040927954;
constexpr double kShelfHz = 60.0;
constexpr double kShelfQ = 0.5;
constexpr double kEmphasisHz = 320.0;
constexpr double kRampTime = 0.25;

// The bounds check for the mode. Only takeMode() goes through it; takeAmountAndMix() and
// writeMachineResponse() index the stages directly and rely on mMode having passed here.
QVLTapeModeStage const& stageOf(int mode)
{
    return checkedAt(tapeModeStages(), mode);
}

void designShelf(QVLBiquadM<double>& bank, double gainDb) noexcept
{
    QVLFilterSpec const shelf{kShelfHz, gainDb, kShelfQ, 0.0, QVLFilterTypes::lowShelf, false};
    setPassThrough(bank);
    designAllChannels(bank, &shelf, 1);
}

/** Two high shelves: the tape's recording emphasis (sign +1) or its playback de-emphasis (sign −1). */
void designEmphasis(QVLBiquadM<double>& bank, double scale, double sign) noexcept
{
    // The sign flips both gains and leaves corners and Qs alone, so the two banks mirror each
    // other: far above both corners the emphasis adds 12 + 2 = 14 dB and the de-emphasis takes 14
    // dB away.
    std::array<QVLFilterSpec, 2> const shelves{
        QVLFilterSpec{kEmphasisHz * scale, 12.0 * sign, 0.38, 0.0, QVLFilterTypes::highShelf, false},
        QVLFilterSpec{4000.0, 2.0 * sign, 0.5, 0.0, QVLFilterTypes::highShelf, false}};
    setPassThrough(bank);
    designAllChannels(bank, shelves.data(), shelves.size());
}

/**
    r = curve(sign(w)·√|w|) / w, both kept off zero, limited to [floor, 1]; w is overwritten.
    w is raised to the floor before its root is taken, so that every |w| below
    the floor gives what silence gives (1). The root of a w far below the floor
    (rounding noise where the signal is silent) cannot move the table position
    off the curve's centre, where the curve is 0; the floor turns that 0 into
    a positive value whatever w's sign, and a negative w then gave the ratio's
    lower limit instead of 1.
*/
template <typename T>
void gainRatio(T* w, T* r, T const* curve, T floor, uint32_t n) noexcept
{
    vQVL_currentSIMD->vSignedThreshold(w, floor, w, n);
    // The table is read at the signed root of w. For w = −0.25 the root is −0.5 and the position
    // 2048 · (−0.5) + 2048 = 1024; where the curve's value there is negative too, dividing by w
    // gives a positive ratio.
    vQVL_vAbs(w, r, n);
    vQVL_vSqrt(r, r, n);
    vQVL_vCopySign(r, w, r, n);
    vQVL_currentSIMD->vTabi(r, T(kCurveScale), T(kCurveCentre), curve, AnalogTapeBase::kCurvePoints, r, n);
    vQVL_currentSIMD->vSignedThreshold(r, floor, r, n);
    vQVL_vDiv(r, w, r, n);
    vQVL_vClip(r, floor, T(1), r, n);
}

} // namespace

// mCompensation is declared before mOffset, so makeChildren() has run by the time mOffset's
// initialiser reads children. Swapping the two declarations would break that.
AnalogTapeII::Bias::Bias(QVLAudioConfig const& config)
    : QVLAudioBase(config),
      mCompensation(QVLAudioConfig{config.blockSize, config.sampleRate, makeChildren()}),
      mOffset(QVLAudioConfig{config.blockSize, config.sampleRate, children})
{
}

// Of the members that share children, mExponent is declared first, and its initialiser calls
// makeChildren(); the others must stay declared after it. The section counts 1 and 2 of the shelf
// and emphasis banks match the number of specs that designShelf() and designEmphasis() hand them.
AnalogTapeII::AnalogTapeII(QVLAudioConfigM const& config, bool oversample)
    : AnalogTapeBase(config, oversample,
                     // The converters carry the gain ratio, whose resting value is 1.
                     Kind{kCurveMode, 1.0f, &AnalogTapeII::writeMachineResponse}),
      mExponent(QVLAudioConfig{blockSize, sampleRate, makeChildren()}),
      mDriveCompensation(QVLAudioConfig{blockSize, sampleRate, children}),
      mWet(numChannels, blockSize),
      mRatio(numChannels, blockSize),
      mDifference(numChannels, blockSize),
      mTrackCopy(numChannels, blockSize),
      mLowShelfBoost(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, 1, false),
      mLowShelfCut(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, 1, false),
      mPreEmphasis(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, 2, false),
      mDeEmphasis(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, 2, false),
      mInputLowCut(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kMaxLowCutOrder),
      mOutputLowCutA(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kMaxLowCutOrder),
      mOutputLowCutB(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kMaxLowCutOrder),
      mBiasBlock(QVLAudioConfig{blockSize, sampleRate, children})
{
    configure(mDriveCompensation, kDriveRange, kDriveRate);
    // Starts at unity, which is also the target for amounts up to 1.
    mDriveCompensation.jumpTo(1.0);
}

void AnalogTapeII::takeParameters()
{
    bool const modeChanged = record(kModeKey).changed;
    bool const amountOrMixChanged = record(kAmountKey).changed || record(kMixKey).changed;
    bool const biasChanged = record(kBiasKey).changed;
    // The mode goes first, because takeAmountAndMix() reads the stage of mMode and the drive
    // exponent base that takeMode() stores.
    if (modeChanged)
        takeMode();
    if (amountOrMixChanged || modeChanged)
        takeAmountAndMix();
    if (biasChanged || modeChanged)
        takeBias();
}

void AnalogTapeII::takeMode()
{
    int const requested = mode();
    QVLTapeModeStage const& stage = stageOf(requested);
    // Everything that can throw for an unsuitable mode, the checked lookup and the two value()
    // calls, comes before the first member is written. A failing mode therefore leaves mMode, the
    // gains and the filters as they were.
    double const emphasisScale = stage.eightTrackEmphasisScale.value();
    double const shelfDb = stage.eightTrackLowShelfDb.value();
    mMode = requested;

    mOutputGain = std::exp(stage.gainDb * kNepersPerDecibel);
    mDriveExponentBase = stage.driveExponentBase;
    designEmphasis(mPreEmphasis, emphasisScale, 1.0);
    designEmphasis(mDeEmphasis, emphasisScale, -1.0);
    // The boost goes in front of the curve and the cut behind it with the negated gain, so only
    // the gain ratio sees the difference.
    designShelf(mLowShelfBoost, shelfDb);
    designShelf(mLowShelfCut, -shelfDb);
}

void AnalogTapeII::takeAmountAndMix() noexcept
{
    QVLTapeModeStage const& stage = tapeModeStages()[static_cast<size_t>(mMode)];
    double const a = record(kAmountKey).value;
    double const m = record(kMixKey).value;

    // The order is fractional and stops growing at amount 1: amount 0.5 with mix 1 gives half the
    // stage's order, amount 2 with mix 1 the full order. The input cut and both output cuts share
    // it.
    double const order = std::min(a, 1.0) * m * stage.lowCutOrder;
    mInputLowCut.setFrequencyAndOrder(stage.lowCutHz, order);
    mOutputLowCutA.setFrequencyAndOrder(stage.lowCutHz, order);
    mOutputLowCutB.setFrequencyAndOrder(stage.lowCutHz, order);

    // Amount or mix 0 gives exponent 0, which turns a positive ratio into a gain of 1; amount 0.5
    // with mix 1 gives 0.585.
    mExponent.setTarget(a * m * kExponentPerAmount, kRampTime);
    // Drive counts only from amount 1 upwards. The compensation is (1 − base^mix) times the drive
    // in dB, so it is exactly 1 for amounts up to 1, for mix 0 and for a base of 1.
    double const driveDb = std::max(a - 1.0, 0.0) * kFullDriveDb;
    mDriveCompensation.setTarget(std::exp((1.0 - std::pow(mDriveExponentBase, m)) * driveDb * kNepersPerDecibel),
                                 kRampTime);

    double const args[] = {static_cast<double>(mMode), a, m};
    mMachineEq.requestResponse(args, 3);
}

void AnalogTapeII::writeMachineResponse(ResponseMapper& mapper, QVLArray<double>& response, double const* args,
                                        double* out) noexcept
{
    // args[0] is mMode carried as a double by takeAmountAndMix(), so the cast gives back a mode
    // that has already been checked.
    QVLTapeModeStage const& stage = tapeModeStages()[static_cast<size_t>(static_cast<int32_t>(args[0]))];
    mapResponse(mapper, stage.responseDb, args[2] * responseAmount(args[1]), response);
    vQVL_vCopy(response.data(), out, response.size());
}

void AnalogTapeII::takeBias() noexcept
{
    // The input gain is included because the offset is added after mWet has been lowered by it. A
    // bias value of 0.5 gives b = 0.2512, whose root 0.5012 reads the curve near position 3074.
    double const b = record(kBiasKey).value * 2.0 * kCurveInputGain;
    double const companded = std::sqrt(b);
    double h = 0.0;
    vQVL_currentSIMD->vTabi(&companded, kCurveScale, kCurveCentre, mTransferCurve, kCurvePoints, &h, 1);
    // b / h is the inverse of the ratio the curve gives for the bias alone. shapeRatio() later
    // raises it to amount · mix · 1.17, so the exponent 1 / 1.17 here leaves (b / h)^(amount ·
    // mix). Without bias the quotient would be 0 / 0, hence the fallback to 1.
    double const compensation = (b != 0.0 && h != 0.0) ? std::pow(b / h, kBiasExponent) : 1.0;
    mBiasBlock.mCompensation.setTarget(compensation, kRampTime);
    mBiasBlock.mOffset.setTarget(b, kRampTime);
}

void AnalogTapeII::process(QVLAudioBuffer<double>& buffer, uint32_t n, SharedProcessData& shared)
{
    takeParameters();
    if (passRefusedBlock(buffer, n, *shared.thd))
    {
        clearParameterFlags(parameters);
        return;
    }
    // The easings advance once per block, before the stages that read their block values or
    // settled output.
    mExponent.process(n);
    mDriveCompensation.process(n);
    mBiasBlock.mCompensation.process(n);
    mBiasBlock.mOffset.process(n);

    uint32_t const channels = std::min(buffer.numChannels, numChannels);
    prepareCurveInput(buffer, channels, n);
    computeRatio(buffer, channels, n);
    shapeRatio(channels, n, shared);
    applyRatio(buffer, channels, n, shared);
    finish(buffer, channels, n, shared);
    clearParameterFlags(parameters);
}

void AnalogTapeII::prepareCurveInput(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < channels; ++c)
        mInputLowCut.processChannel(x.channels[c], c, n);
    processAllChannels(mLowShelfBoost, x, n);

    // The copy is taken after the low cut and shelf boost, so x keeps both, while the emphasis,
    // input gain and bias that follow touch only the curve input.
    mWet.copyFrom(x, n);
    processAllChannels(mPreEmphasis, mWet, n);
    QVLEasingFloat<double> const& offset = mBiasBlock.mOffset;
    for (uint32_t c = 0; c < mWet.numChannels; ++c)
    {
        double* w = mWet.channels[c];
        vQVL_currentSIMD->vsMul(w, kCurveInputGain, w, n);
        // A moving offset is added per sample from its block; a settled one as a single value, or
        // not at all when it is 0.
        if (offset.isEasing())
            vQVL_currentSIMD->vAdd(offset.block.data(), w, n);
        else if (offset.output != 0.0)
            vQVL_currentSIMD->vsAdd(w, offset.output, w, n);
    }
}

void AnalogTapeII::computeRatio(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept
{
    if (!oversampler)
    {
        for (uint32_t c = 0; c < channels; ++c)
            gainRatio(mWet.channels[c], mRatio.channels[c], mTransferCurve, kRatioFloor, n);
        return;
    }

    // The ratio, not the signal, is worked out at the high rate and brought down.
    using Wrapper = QVL0056DSP::SatOversampling<float>;
    Wrapper::toFloat(mWet, mUpIn, n);
    uint32_t const up = oversampler->upsample(mUpIn, n);
    // process() has passed on blocks the converters refuse; a conversion fails here only on a
    // broken converter invariant, and the ratio then comes from the base-rate samples.
    uint32_t const m = up != 0 ? up : n;
    for (uint32_t c = 0; c < mUpIn.numChannels; ++c)
        gainRatio(mUpIn.channels[c], mUpOut.channels[c], mCurveFloat.data(), kRatioFloorFloat, m);
    if (up != 0)
        oversampler->downsample(mUpOut, m);
    Wrapper::toDouble(mUpOut, mRatio, n);
    // x does not pass through the converters, so it goes through the oversampler's own delay
    // before applyRatio() multiplies it with the ratio sample by sample.
    oversampler->delayDry(x, n);
}

void AnalogTapeII::shapeRatio(uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept
{
    processAllChannels(mDeEmphasis, mRatio, n);

    QVL0047GainTrack* track = shared.gainTrack;
    if (track != nullptr && track->enabled)
    {
        uint32_t const tracked = std::min(channels, track->gains.numChannels);
        for (uint32_t c = 0; c < tracked; ++c)
        {
            // The track gets the ratio with the exponent alone, before bias compensation, output
            // gain and drive compensation enter it. It is multiplied onto the gains already there,
            // so earlier contributions stay in.
            double* copy = mTrackCopy.channels[c];
            vQVL_vCopy(mRatio.channels[c], copy, n);
            mExponent.applyAsExponent(copy, n);
            float* gains = track->gains.channels[c];
            for (uint32_t i = 0; i < n; ++i)
                gains[i] *= static_cast<float>(copy[i]);
        }
    }

    for (uint32_t c = 0; c < channels; ++c)
    {
        double* r = mRatio.channels[c];
        // Factors in front of the exponent are raised with the ratio, those behind it are not.
        // With exponent 0.585 a stage gain of 2 dB contributes 1.17 dB, whereas the drive
        // compensation counts in full.
        multiplyBy(mBiasBlock.mCompensation, r, n);
        if (mOutputGain != 1.0)
            vQVL_currentSIMD->vsMul(r, mOutputGain, r, n);
        mExponent.applyAsExponent(r, n);
        multiplyBy(mDriveCompensation, r, n);
    }
}

void AnalogTapeII::applyRatio(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n,
                              SharedProcessData& shared) noexcept
{
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* xc = x.channels[c];
        double* w = mWet.channels[c];
        vQVL_currentSIMD->vMul(xc, mRatio.channels[c], w, n);
        if (shared.thd->isWanted())
        {
            // The difference must be taken before the product is copied over xc, which still holds
            // the signal without the gain.
            vQVL_currentSIMD->vSub(w, xc, mDifference.channels[c], n);
            shared.thd->process(mDifference.channels[c], c, n);
        }
        vQVL_vCopy(w, xc, n);
    }
}

void AnalogTapeII::finish(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept
{
    processAllChannels(mLowShelfCut, x, n);
    addModulationNoise(*shared.noise, x, n);
    mMachineEq.process(x, n);
    for (uint32_t c = 0; c < channels; ++c)
    {
        // Two cuts of equal frequency and order in series double the slope in dB. The noise and
        // width stages come after them, so what those add is not filtered here.
        mOutputLowCutA.processChannel(x.channels[c], c, n);
        mOutputLowCutB.processChannel(x.channels[c], c, n);
    }
    shared.noise->process(x, n);
    shared.width->process(x, n);
}

} // namespace QVL0047AnalogTape
