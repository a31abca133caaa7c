#include "product/chain/QVL0047DSP.h"
#include "product/chain/QVL0047EasedGain.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "vector/vQVL.h"

#include <algorithm>

namespace P = QVL0047ParameterIndex;

namespace
{

/** The tape runs 4.5 dB lower than the tube would, and its output is raised by as much. */
constexpr double kTapeStagingDown = 0.5956621435290104;
constexpr double kTapeStagingUp = 1.6788040181225605;

void scale(QVLAudioBuffer<double>& buffer, double gain, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        vQVL_currentSIMD->vsMul(buffer.channels[c], gain, buffer.channels[c], n);
}

void fillWithOne(QVL0047GainTrack& track, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < track.gains.numChannels; ++c)
        vQVL_currentSIMD->vFill(track.gains.channels[c], 1.0f, n);
}

} // namespace

void QVL0047DSP::processChain(QVLAudioBuffer<double>& buffer, uint32_t n)
{
    if (n == 0)
        return;
    mCalibrationGain.process(n);
    mDriveCompensation->process(n);
    runChainFader(n);
    auto const [order, comp, filter] = mChainFader.current;
    bool const tapeFirst = order == TubeTapeOrder::tapeThenTube;
    auto const& fade = mChainFader.fader.gain;

    // The saturators' harmonics feed only the drive meter.
    bool const driveMeter = driveMeterShown();
    mTape.wantHarmonics(driveMeter);
    mTube.wantHarmonics(driveMeter);

    multiplyByEasedGain(fade, buffer, n);
    if (filter == FilterPosition::pre)
        mFilterStage.process(buffer, n);
    mEmphasis.processPre(buffer, n);
    mEmphasis.applyTrim(buffer, n);
    mDriveGain.process(n);
    multiplyByEasedGain(mDriveGain, buffer, n);

    if (mVuGainTrack.enabled)
        fillWithOne(mVuGainTrack, n);
    if (mOptoGainTrack.enabled)
        fillWithOne(mOptoGainTrack, n);
    if (comp == CompPosition::pre || comp == CompPosition::sat)
        runOpto(buffer, n, comp == CompPosition::sat);

    runSaturator(tapeFirst, buffer, n);
    if (filter == FilterPosition::btw)
        mFilterStage.process(buffer, n);
    if (comp == CompPosition::btw)
        runOpto(buffer, n, false);
    runSaturator(!tapeFirst, buffer, n);
    if (driveMeter)
        postDriveMeter(n);

    if (filter == FilterPosition::post)
        mFilterStage.process(buffer, n);
    mEmphasis.processPost(buffer, n);
    mEmphasis.removeTrim(buffer, n);
    if (comp == CompPosition::post)
        runOpto(buffer, n, false);
    takeBackOptoGain(comp, buffer, n);

    multiplyByEasedGain(fade, buffer, n);
    mOutputGain.process(n);
    multiplyByEasedGain(mOutputGain, buffer, n);
    updateHostGainReduction(comp, n);
}

/** Fades out, swaps the order at silence with every stage reset, and fades back in. */
void QVL0047DSP::runChainFader(uint32_t n) noexcept
{
    mChainFader.advance(n);
    if (mChainFader.changedNow)
        resetStages();
}

void QVL0047DSP::runSaturator(bool tape, QVLAudioBuffer<double>& buffer, uint32_t n)
{
    if (!tape)
    {
        mTube.process(buffer, mVuGainTrack, n);
        return;
    }
    scale(buffer, kTapeStagingDown, n);
    mTape.process(buffer, &mVuGainTrack, n);
    scale(buffer, kTapeStagingUp, n);
}

void QVL0047DSP::runOpto(QVLAudioBuffer<double>& buffer, uint32_t n, bool gainOnly) noexcept
{
    mOpto.process(buffer, &mVuGainTrack, &mOptoGainTrack, n, gainOnly);
}

/**
    In SAT the compressor's gain went in before the saturators and comes out
    after them, so only its effect on the saturation remains; elsewhere the
    drive-dependent correction restores the level the compressor's drive
    compensation assumed.
*/
void QVL0047DSP::takeBackOptoGain(CompPosition position, QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (!mOpto.isActive())
        return;
    QVLAudioBuffer<double> const& gain = mOpto.appliedGain();
    double const* correction = mOpto.driveCorrection().data();
    uint32_t const channels = std::min(buffer.numChannels, gain.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (position == CompPosition::sat)
            vQVL_currentSIMD->vDiv(buffer.channels[c], gain.channels[c], buffer.channels[c], n);
        else
            vQVL_currentSIMD->vMul(correction, buffer.channels[c], n);
    }
}

/** Only the AAX wrapper shows a gain-reduction meter of the host's own. */
void QVL0047DSP::updateHostGainReduction(CompPosition position, uint32_t n) noexcept
{
    constexpr int32_t kAaxWrapper = 5;
    if (hostConfig.wrapperType != kAaxWrapper || hostMeterValues.empty())
        return;
    if (position == CompPosition::sat)
    {
        hostMeterValues[0] = 0.0f;
        return;
    }
    float smallest = 1.0f;
    for (uint32_t c = 0; c < mOptoGainTrack.gains.numChannels; ++c)
    {
        float channelMinimum = 1.0f;
        vQVL_min(mOptoGainTrack.gains.channels[c], &channelMinimum, n);
        smallest = c == 0 ? channelMinimum : std::min(smallest, channelMinimum);
    }
    hostMeterValues[0] = 1.0f - std::clamp(smallest, 0.0f, 1.0f);
}
