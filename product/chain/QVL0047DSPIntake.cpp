/*
 * Carries changed parameter values into the processing stages of the product DSP: percentages
 * become fractions, choices become internal modes and decibel trims become gain factors.
 * updateParameters runs the update steps in turn, and each step tests the changed flags, so a
 * setting that did not move is not sent again. On switches and the mix enter as factors, so a
 * stage that is off receives a zero amount. The drive compensation reads its inputs back from the
 * saturators and the opto, so those have to be updated first. No step clears a flag, because
 * several steps look at the same ones.
 */
#include "product/tables/ChainTables.h"
#include "product/chain/QVL0047DSP.h"
#include "product/chain/QVL0047DriveCompensation.h"
#include "product/chain/QVL0047EasedGain.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "product/tube/TubeMode.h"
#include "vector/QVLMathConstants.h"

#include <array>
#include <cmath>
#include <limits>

namespace P = QVL0047ParameterIndex;
using QVL0047AnalogTape::Tape;

namespace
{

constexpr double kRampTime = 0.25;
using QVLMath::kNepersPerDecibel;
constexpr double kDriveDbPerPercent = 0.24;
constexpr double kCalibrationOffsetDb = 12.0;

/** A choice parameter's index; anything that is not a number gives -1. */
int choiceOf(float v) noexcept
{
    // Casting NaN to int is undefined, so it is caught first; -1 then falls outside the ranges the
    // callers accept. Other values are truncated towards zero.
    return std::isnan(v) ? -1 : static_cast<int>(v);
}

/** The tape mode of a "Tape Mode" choice: the three eight-track machines are listed in the other order. */
int tapeModeFromChoice(int choice) noexcept
{
    // Choice 7 gives mode 9, 8 stays 8 and 9 gives mode 7. A choice outside 1 to 9 gives mode 0,
    // so the result is a valid index for mainsFrequency.
    constexpr std::array<int, 9> modes{1, 2, 3, 4, 5, 6, 9, 8, 7};
    return choice >= 1 && choice <= 9 ? modes[static_cast<size_t>(choice - 1)] : 0;
}

/** The mains frequency for "AC Power Frequency"; "Auto" takes the tape mode's own (tapeMode 0 to 10). */
float mainsFrequency(int choice, int tapeMode) noexcept
{
    if (choice == 2)
        return 50.0f;
    if (choice == 1)
        return 60.0f;
    // The index is not checked here, so tapeMode must already be in range. A mode without a noise
    // model falls back to 60 Hz.
    auto const* model = tapeModeStages()[static_cast<size_t>(tapeMode)].noiseModel;
    return model != nullptr ? static_cast<float>(model->mainsHz) : 60.0f;
}

/** The hiss level in dB for a "Noise" percentage. */
float noiseLevelDb(float percent) noexcept
{
    float const g = percent / 100.0f;
    // The curve below does not reach silence by itself: close to 0 % it still gives about -96 dB.
    // Zero therefore needs its own branch to turn the hiss off.
    if (g == 0.0f)
        return -std::numeric_limits<float>::infinity();
    // At 100 % the base is about 1, which leaves only the final factor of 15.85, or about +24 dB.
    float const base = (g + 0.718922f) * 0.58175993f;
    return QVLMath::kDecibelsPerNeperF * std::log(std::pow(base, 15.8489323f) * 15.8489323f);
}

double decibelsAsGain(double dB) noexcept
{
    return std::exp(dB * kNepersPerDecibel);
}

/** What remains of a smoother's ramp, in milliseconds. */
double remainingMilliseconds(QVLEasingFloat<double> const& easing) noexcept
{
    // A finished or idle ramp counts as 0 ms, which makes retarget move at once. The test also
    // keeps the subtraction below positive.
    if (!easing.ramping || easing.rampPosition >= easing.rampLength)
        return 0.0;
    // With 12000 samples left at 48000 Hz this gives 250 ms.
    return static_cast<double>(easing.rampLength - easing.rampPosition) * 1000.0 / easing.sampleRate;
}

} // namespace

int QVL0047DSP::tapeModeOfState() const noexcept
{
    return tapeModeFromChoice(choiceOf(value(P::tapeMode)));
}

void QVL0047DSP::updateParameters()
{
    // Must run before updateDriveCompensation, as must updateOpto: that step reads the amounts and
    // modes held by the tube, the tape and the opto, and would otherwise work from the previous
    // settings.
    updateSaturators();
    updateChainOrder();
    updateOpto();
    updateGains();
    updateDriveCompensation();
    updateNoise();
    updateFilterAndEmphasis();
    if (changed(P::vuMeterMode))
        mVuGainTrack.enabled = value(P::vuMeterMode) == 1.0f;
}

void QVL0047DSP::updateSaturators()
{
    auto const mixValue = static_cast<float>(mix());
    // The switch is a factor of the amount, so either one changing means a new product: 150 %
    // gives 1.5 when on and 0 when off.
    if (changed(P::tubeAmount) || changed(P::tubeOn))
        mTube.setAmount(value(P::tubeOn) * value(P::tubeAmount) * 0.01f);
    if (changed(P::masterMix))
        mTube.setMix(mixValue);
    if (changed(P::tubeBias))
        mTube.setBias(value(P::tubeBias) * 0.01f);
    if (changed(P::tubeMode))
        mTube.setMode(QVL0047AnalogTube::tubeModeFromChoice(choiceOf(value(P::tubeMode))));

    if (changed(P::tapeAmount) || changed(P::tapeOn))
        mTape.setParameter(Tape::amountKey, value(P::tapeOn) * value(P::tapeAmount) * 0.01f);
    if (changed(P::masterMix))
        mTape.setParameter(Tape::mixKey, mixValue);
    if (changed(P::tapeBias))
        mTape.setParameter(Tape::biasKey, value(P::tapeBias) * 0.01f);
    // With the automatic mains choice the frequency depends on the tape mode, so a change of
    // either parameter sends both values.
    if (changed(P::tapeMode) || changed(P::acPowerFrequency))
    {
        int const mode = tapeModeOfState();
        mTape.setParameter(Tape::modeKey, static_cast<float>(mode));
        mTape.setParameter(Tape::mainsKey, mainsFrequency(choiceOf(value(P::acPowerFrequency)), mode));
    }
}

void QVL0047DSP::updateChainOrder()
{
    if (!changed(P::tubeTapeOrder) && !changed(P::optoPosition) && !changed(P::filterPosition))
        return;
    int const comp = choiceOf(value(P::optoPosition));
    int const filter = choiceOf(value(P::filterPosition));
    // The three settings go to the fader as one state, so a change of one rebuilds the whole
    // order. Values outside the known choices, including the -1 for NaN, fall back to the pre
    // positions.
    ChainOrder const order{value(P::tubeTapeOrder) != 0.0f ? TubeTapeOrder::tapeThenTube : TubeTapeOrder::tubeThenTape,
                           comp >= 1 && comp <= 3 ? static_cast<CompPosition>(comp) : CompPosition::pre,
                           filter == 2   ? FilterPosition::post
                           : filter == 1 ? FilterPosition::btw
                                         : FilterPosition::pre};
    mChainFader.setState(order);
}

void QVL0047DSP::updateOpto()
{
    if (changed(P::optoAmount) || changed(P::optoOn))
        mOpto.setAmount(static_cast<double>(value(P::optoOn) * value(P::optoAmount)) * 0.01);
    // At position 3 the opto runs fully wet whatever the master mix is, so a change of position
    // has to refresh the mix too.
    if (changed(P::masterMix) || changed(P::optoPosition))
        mOpto.setMix(choiceOf(value(P::optoPosition)) == 3 ? 1.0 : mix());
    if (changed(P::optoMode))
        mOpto.setMode(static_cast<double>(value(P::optoMode)));
}

void QVL0047DSP::updateGains()
{
    // The offset is added in decibels: a trim of -12 gives a target of 0.
    if (changed(P::calibrationTrim))
        mCalibrationGain.setTarget(static_cast<double>(value(P::calibrationTrim)) + kCalibrationOffsetDb, kRampTime);
    if (changed(P::outputGain) || changed(P::masterMix) || changed(P::outputGainPosition))
    {
        // At position 1 the gain shrinks with the mix, so 6 dB at a mix of 0.5 becomes 3 dB;
        // otherwise it applies in full.
        double const scale = value(P::outputGainPosition) == 1.0f ? mix() : 1.0;
        mOutputGain.setTarget(static_cast<double>(value(P::outputGain)) * scale, kRampTime);
    }
}

/**
    The compensation glides with the drive when the drive moved, so that the
    two meet at the same time and the level does not bump; other changes
    glide on their own slopes, faster downwards than upwards.
*/
void QVL0047DSP::updateDriveCompensation()
{
    // These are the parameters behind the fields of Inputs. A new input needs its parameter listed
    // here, or the compensation keeps a stale target when it moves.
    constexpr uint32_t watched[] = {P::masterMix, P::drive,  P::tapeAmount, P::tapeOn,   P::tapeMode,
                                    P::tubeAmount, P::tubeOn, P::tubeMode,  P::tubeTapeOrder, P::optoAmount,
                                    P::optoOn,     P::optoMode, P::optoPosition};
    bool any = false;
    for (uint32_t index : watched)
        any = any || changed(index);
    if (!any)
        return;

    QVL0047DriveCompensation::Inputs in;
    in.driveDb = static_cast<double>(value(P::drive)) * kDriveDbPerPercent;
    in.mix = mix();
    // Read back from the stage, so the on switch and the mode mapping are already applied.
    in.tubeAmount = static_cast<double>(mTube.parameter(QVL0047AnalogTube::Tube::kAmount));
    in.tubeMode = static_cast<int32_t>(mTube.parameter(QVL0047AnalogTube::Tube::kMode));
    in.tapeAmount = static_cast<double>(mTape.parameter(Tape::amountKey));
    in.tapeMode = static_cast<int32_t>(mTape.parameter(Tape::modeKey));
    auto const opto = mOpto.settings();
    in.optoRawAmount = opto.rawAmount;
    in.optoAmountTarget = opto.amountTarget;
    in.optoMixTarget = opto.mixTarget;
    in.optoModeFlag = opto.modeFlag;
    in.tapeBeforeTube = value(P::tubeTapeOrder) != 0.0f;
    in.optoPosition = choiceOf(value(P::optoPosition));
    auto const result = QVL0047DriveCompensation::compute(in);
    double const c = result.compensationDb;
    auto& compensation = *mDriveCompensation;

    if (changed(P::drive))
    {
        mDriveGain.setTarget(in.driveDb, kRampTime);
        // Taken after the new drive target is set, so it measures the ramp that the compensation
        // and the opto have to match.
        double const t = remainingMilliseconds(mDriveGain);
        retarget(compensation, c, t, kRampTime);
        mOpto.setDriveCompensation(result.optoDriveDb, t);
        // Leaving here keeps the range and step chosen by retarget; the fixed slopes below would
        // break the shared arrival time. Other parameters that changed along with the drive are
        // already included in the result.
        return;
    }
    // Set again each time, because retarget leaves a range that fits only its own last move.
    compensation.setRange(24.0);
    // The slope is 96 dB per second upwards and 480 downwards; at 48000 Hz that is 0.002 and 0.01
    // dB per sample. The direction is judged from the current value, not from the old target.
    compensation.setMaxStep((c > compensation.current ? 96.0 : 480.0) / compensation.sampleRate);
    compensation.setTarget(c, kRampTime);
    mOpto.glideDriveCompensation(result.optoDriveDb);
}

void QVL0047DSP::updateNoise()
{
    if (changed(P::tubeNoise))
        mTube.setNoiseDb(noiseLevelDb(value(P::tubeNoise)));
    if (changed(P::tapeNoise))
        mTape.setParameter(Tape::noiseLevelKey, noiseLevelDb(value(P::tapeNoise)));
}

/** The filter's amounts scale with "Master Mix"; the emphasis is simply off at a mix of 0. */
void QVL0047DSP::updateFilterAndEmphasis()
{
    using E = QVL0047Emphasis;
    double const m = mix();
    // For a mix between 0 and 1 this is 0 only at exactly 0 and 1 otherwise, so a mix of 0.3
    // leaves the emphasis at full strength.
    double const on = std::ceil(m);
    auto p = [this](uint32_t index) { return static_cast<double>(value(index)); };
    double const filter = p(P::filterOn);
    double const emphasis = p(P::emphasisOn);
    bool const mixChanged = changed(P::masterMix);
    // The mix and the switch are factors in the scaled filter values, so a change of either must
    // resend them all. The cut frequencies are not scaled and follow only their own parameters.
    bool const filterChanged = mixChanged || changed(P::filterOn);
    bool const emphasisChanged = mixChanged || changed(P::emphasisOn);

    if (filterChanged || changed(P::filterTilt))
        mFilterStage.setTilt(filter * p(P::filterTilt) * m);
    if (emphasisChanged || changed(P::emphasisTilt))
        mEmphasis.setParameter(E::tilt, emphasis * p(P::emphasisTilt) * on);
    if (changed(P::filterFreqHigh))
        mFilterStage.setHighCutFrequency(p(P::filterFreqHigh));
    if (changed(P::emphasisFreqHigh))
        mEmphasis.setParameter(E::highFrequency, p(P::emphasisFreqHigh));
    if (filterChanged || changed(P::filterResonanceHigh))
        mFilterStage.setHighCutResonance(p(P::filterResonanceHigh) * m * filter);
    if (emphasisChanged || changed(P::emphasisResonanceHigh))
        mEmphasis.setParameter(E::highGain, p(P::emphasisResonanceHigh) * on * emphasis);
    // Percent becomes a fraction, scaled by the mix: a slope of 50 at a mix of 0.5 gives 0.25.
    if (filterChanged || changed(P::filterSlopeHigh))
        mFilterStage.setHighCutSlope(filter * m * p(P::filterSlopeHigh) * 0.01);
    if (emphasisChanged || changed(P::emphasisSlopeHigh))
        mEmphasis.setParameter(E::highWeight, emphasis * on * p(P::emphasisSlopeHigh) * 0.01);
    if (changed(P::filterFreqLow))
        mFilterStage.setLowCutFrequency(p(P::filterFreqLow));
    if (changed(P::emphasisFreqLow))
        mEmphasis.setParameter(E::lowFrequency, p(P::emphasisFreqLow));
    if (filterChanged || changed(P::filterResonanceLow))
        mFilterStage.setLowCutResonance(p(P::filterResonanceLow) * m * filter);
    if (emphasisChanged || changed(P::emphasisResonanceLow))
        mEmphasis.setParameter(E::lowGain, p(P::emphasisResonanceLow) * on * emphasis);
    if (filterChanged || changed(P::filterSlopeLow))
        mFilterStage.setLowCutSlope(filter * m * p(P::filterSlopeLow) * 0.01);
    if (emphasisChanged || changed(P::emphasisSlopeLow))
        mEmphasis.setParameter(E::lowWeight, emphasis * on * p(P::emphasisSlopeLow) * 0.01);
    // Scaling happens in decibels before the conversion, so a mix of 0 or a filter that is off
    // gives a gain of exactly 1, not 0, which would mute the signal.
    if (filterChanged || changed(P::filterTrim))
        mFilterStage.setTrim(decibelsAsGain(m * p(P::filterTrim) * filter));
    // When the emphasis is off the trim heads for 1, and once settled there both the multiply and
    // the later divide are skipped.
    if (emphasisChanged || changed(P::emphasisTrim))
        mEmphasis.setTrim(decibelsAsGain(on * p(P::emphasisTrim) * emphasis));
}
