/*
 * Runs one block through the engine in single or double precision and feeds the meters around it.
 * Both entry points take in parameter changes, copy the input to the output unless they are the
 * same buffer, and go on from the output. The float path runs the chain on doubles in mWork; the
 * double path runs it on the output itself and converts to float only for the meters. Input meters
 * are posted before the chain and output meters after it, while the drive meter is posted from
 * within processChain.
 */
#include "product/chain/QVL0047DSP.h"
#include "engine/handover/MeterIds.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace P = QVL0047ParameterIndex;

namespace
{

// "VU Meter Mode".
constexpr float kVuDrive = 0.0f;
constexpr float kVuGainReduction = 1.0f;
constexpr float kVuOutput = 2.0f;

/** -30 dB and +6 dB: the range the calibration reading covers. */
constexpr float kQuietestPeak = 0.03162278f;
constexpr float kLoudestPeak = 1.9952621f;

/** -20 log10 of the block's peak (clamped to -30..+6 dB) minus 12: how far the input sits from the calibration level. */
float calibrationLevel(QVLAudioBuffer<float> const& input, uint32_t n) noexcept
{
    float peak = input.numChannels == 0 ? kQuietestPeak : 0.0f;
    for (uint32_t c = 0; c < input.numChannels; ++c)
    {
        float channelPeak = 0.0f;
        vQVL_maxMag(input.channels[c], &channelPeak, n);
        peak = std::max(peak, channelPeak);
    }
    // Silence and a buffer without channels both end at the lower limit, which keeps the logarithm
    // finite.
    peak = std::clamp(peak, kQuietestPeak, kLoudestPeak);
    // A peak of 0.2512 (-12 dB) reads about 0 and full scale reads -12; the clamp keeps the result
    // within about +18 to -18.
    return -QVLMath::kDecibelsPerNeperF * std::log(peak) - 12.0f;
}

} // namespace

void QVL0047DSP::process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output, QVLAudioBuffer<float> const*,
                         uint32_t n, bool) noexcept
{
    try
    {
        updateParameters();
        if (output != input)
            output->copyFrom(*input, n);
        // An empty block still has its parameter changes taken in above.
        if (n == 0)
            return;
        postInputMeters(*output, n);
        convertChannels(*output, mWork, n);
        // The chain touches only mWork, so if it throws during in-place processing, the output
        // still holds the input.
        processChain(mWork, n);
        convertChannels(mWork, *output, n);
        postOutputMeters(*output, n);
    }
    catch (...)
    {
        // A stage that fails passes the input through rather than reaching the host.
        if (output != input)
            output->copyFrom(*input, n);
    }
}

void QVL0047DSP::process64(QVLAudioBuffer<double> const* input, QVLAudioBuffer<double>* output,
                           QVLAudioBuffer<double> const*, uint32_t n, bool)
{
    try
    {
        updateParameters();
        if (output != input)
            output->copyFrom(*input, n);
        if (n == 0)
            return;
        convertChannels(*output, mInputFloat, n);
        postInputMeters(mInputFloat, n);
        processChain(*output, n);
        // mInputFloat serves both sets of meters, so the input meters must be posted before this
        // overwrites it.
        convertChannels(*output, mInputFloat, n);
        postOutputMeters(mInputFloat, n);
    }
    catch (...)
    {
        if (output != input)
            output->copyFrom(*input, n);
    }
}

bool QVL0047DSP::metersActive() const noexcept
{
    return meterMessaging && meterMessaging->isAttached();
}

void QVL0047DSP::postInputMeters(QVLAudioBuffer<float> const& input, uint32_t n) noexcept
{
    if (!metersActive())
        return;
    meterMessaging->postAudioBuffer(MeterIds::inputLevel, &input, n);
    float const reading[2] = {calibrationLevel(input, n), static_cast<float>(n)};
    meterMessaging->postDataArray(reading, 2);
}

bool QVL0047DSP::driveMeterShown() const noexcept
{
    // The exact comparison needs the mode to be stored as a whole number.
    return metersActive() && value(P::vuMeterMode) == kVuDrive;
}

/** The saturators' harmonic content, what "Drive Meter" shows. */
void QVL0047DSP::postDriveMeter(uint32_t n) noexcept
{
    // There is no check for an attached transport here; processChain calls this only when
    // driveMeterShown was true, and it asked both saturators for harmonics on the same condition.
    auto const& tape = mTape.harmonics();
    auto const& tube = mTube.harmonics();
    for (uint32_t c = 0; c < mDriveMeter.numChannels; ++c)
        vQVL_currentSIMD->vAdd(tape.channels[c], tube.channels[c], mDriveMeter.channels[c], n);
    meterMessaging->postAudioBuffer(MeterIds::vuSource, &mDriveMeter, n);
}

void QVL0047DSP::postOutputMeters(QVLAudioBuffer<float> const& output, uint32_t n) noexcept
{
    if (!metersActive())
        return;
    meterMessaging->postAudioBuffer(MeterIds::outputLevel, &output, n);
    float const vuMode = value(P::vuMeterMode);
    // vuSource gets at most one buffer from here; in drive mode it gets none, because
    // postDriveMeter has already filled it.
    if (vuMode == kVuGainReduction)
        meterMessaging->postAudioBuffer(MeterIds::vuSource, &mVuGainTrack.gains, n);
    else if (vuMode == kVuOutput)
        meterMessaging->postAudioBuffer(MeterIds::vuSource, &output, n);
    meterMessaging->postAudioBuffer(MeterIds::filterSpectrum, &output, n);
    meterMessaging->postAudioBuffer(MeterIds::emphasisSpectrum, &output, n);
    // processChain refills this track with ones before the compressor runs, so the block's
    // reduction can be read only after the chain.
    meterMessaging->postAudioBuffer(MeterIds::optoGainReduction, &mOptoGainTrack.gains, n);
}
