/*
 * Runs each block in place through the low cut, the high cut, their resonances, the trim gain and
 * last the tilt equaliser. The tilt setter only records its value, while the other setters pass
 * theirs straight to a ladder or the trim; process() turns a changed tilt into a response request
 * just before the equaliser runs. The constructor picks both the kernel length and the ladder
 * compensation from the hq flag.
 */
#include "product/chain/QVL0047FilterStage.h"

#include "product/chain/QVL0047EasedGain.h"

namespace
{

constexpr uint32_t kTiltKernelLength = 4096;
constexpr double kTiltWindowParameter = 1.0;
constexpr double kRampTime = 0.25;

/** The section limits its own frequency never: the product keeps every section running. */
constexpr double kNoLimit = -1.0;

} // namespace

QVL0047FilterStage::QVL0047FilterStage(QVLAudioConfigM const& config, bool hq)
    : tiltEqualiser(std::make_unique<QVL0047ResponseEQ>(config, hq ? 2 * kTiltKernelLength : kTiltKernelLength,
                                                       kTiltWindowParameter)),
      highCut(config, false, kNoLimit),
      lowCut(config, true, kNoLimit),
      trim(singleChannel(config))
{
    trim.jumpTo(1.0);
    tilt.write(0.0f);
    tiltEqualiser->equaliser->setResponseSource(tiltEqualiser->trimmedTiltSource());

    // At the host rate the ladders' corners bend towards Nyquist; their
    // compensation pulls them back to the response at twice a normal rate.
    if (!hq)
    {
        // A host at 44100 Hz gets a design rate of 88200 Hz; one already at 96000 Hz keeps its own
        // rate.
        double const designRate = config.sampleRate <= 48000.0 ? 2.0 * config.sampleRate : config.sampleRate;
        highCut.enableCompensation(designRate);
        lowCut.enableCompensation(designRate);
    }
}

void QVL0047FilterStage::setTilt(double dB) noexcept { tilt.write(static_cast<float>(dB)); }
void QVL0047FilterStage::setHighCutFrequency(double hz) noexcept { highCut.setFrequency(hz); }
void QVL0047FilterStage::setHighCutResonance(double dB) noexcept { highCut.setResonance(dB); }
void QVL0047FilterStage::setHighCutSlope(double s) noexcept { highCut.setSlope(s); }
void QVL0047FilterStage::setLowCutFrequency(double hz) noexcept { lowCut.setFrequency(hz); }
void QVL0047FilterStage::setLowCutResonance(double dB) noexcept { lowCut.setResonance(dB); }
void QVL0047FilterStage::setLowCutSlope(double s) noexcept { lowCut.setSlope(s); }
void QVL0047FilterStage::setTrim(double gain) noexcept { trim.setTarget(gain, kRampTime); }

void QVL0047FilterStage::process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    // An empty block leaves the tilt's flags alone, so a pending change waits for the next block
    // with samples.
    if (n == 0)
        return;

    lowCut.process(buffer, n);
    highCut.process(buffer, n);
    // Both cuts have run by now, so neither of those passes filters the resonance added here.
    if (lowCut.enable != 0.0)
        lowCut.addResonance(buffer, n);
    if (highCut.enable != 0.0)
        highCut.addResonance(buffer, n);

    trim.process(n);
    multiplyByEasedGain(trim, buffer, n);

    if (tilt.changed)
        updateTiltResponse();
    tiltEqualiser->process(buffer, n);
    // Cleared only after the test above; clearing earlier would lose the new tilt.
    tilt.clearFlags();
}

void QVL0047FilterStage::resetEqualiser() noexcept
{
    tiltEqualiser->reset();
}

void QVL0047FilterStage::updateTiltResponse() noexcept
{
    double const tiltDb = tilt.value;
    tiltEqualiser->equaliser->requestResponse(&tiltDb, 1);
}
