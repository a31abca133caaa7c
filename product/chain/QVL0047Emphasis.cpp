#include "product/chain/QVL0047Emphasis.h"

#include "product/chain/QVL0047EasedGain.h"
#include "dsp/core/QVLCheckedLookup.h"

#include <cmath>

namespace
{

constexpr uint32_t kKernelLength = 4096;
constexpr double kWindowParameter = 0.1;
constexpr double kTiltRange = 18.0;
constexpr double kTiltDbPerSecond = 45.0;
constexpr double kInitialFrequency = 1000.0;
constexpr double kRampTime = 0.25;

} // namespace

QVL0047Emphasis::QVL0047Emphasis(QVLAudioConfigM const& config)
    : updateInterval(static_cast<int>(std::ceil(config.sampleRate / 10.0))),
      preEqualiser(std::make_unique<QVL0047ResponseEQ>(config, kKernelLength, kWindowParameter)),
      deEqualiser(std::make_unique<QVL0047ResponseEQ>(config, kKernelLength, kWindowParameter)),
      tiltEasing(singleChannel(config)),
      lowBand(config, true),
      highBand(config, false),
      trim(singleChannel(config))
{
    for (int key = lowWeight; key <= tilt; ++key)
    {
        bool const isFrequency = key == lowFrequency || key == highFrequency;
        parameters[key].write(isFrequency ? kInitialFrequency : 0.0);
    }
    // De-emphasis mirrors pre-emphasis in dB and divides its loudness trim out;
    // it follows the pre-emphasis equaliser so that both change in one block.
    preEqualiser->equaliser->setResponseSource(preEqualiser->trimmedTiltSource());
    preEqualiser->equaliser->leadFollower(*deEqualiser->equaliser,
                                          [pre = preEqualiser.get(), de = deEqualiser.get()](double const* args, uint32_t, double* out) {
                                              // The leader's source has just run on this thread.
                                              de->computeTilt(-args[0]);
                                              de->writeResponse(-pre->lastTrimDb, out);
                                          });
    tiltEasing.setRange(kTiltRange);
    tiltEasing.setMaxStep(kTiltDbPerSecond / config.sampleRate);
    trim.jumpTo(1.0);
}

QVL0047Emphasis::~QVL0047Emphasis()
{
    preEqualiser->equaliser->dropResponseSource();
}

void QVL0047Emphasis::setParameter(int key, double value)
{
    checkedAt(parameters, key).write(value);
}

void QVL0047Emphasis::setTrim(double gain) noexcept
{
    trim.setTarget(gain, kRampTime);
}

void QVL0047Emphasis::processPre(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (n == 0)
        return;
    updateBands();

    auto const& tiltRecord = checkedAt(parameters, static_cast<int>(tilt));
    if (tiltRecord.changed)
    {
        tiltEasing.setTarget(tiltRecord.value, kRampTime);
        tiltTargetChanged = true;
    }
    tiltEasing.process(n);
    refreshResponses(n);

    lowBand.processPre(buffer, n);
    highBand.processPre(buffer, n);
    preEqualiser->process(buffer, n);
}

void QVL0047Emphasis::applyTrim(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (n == 0)
        return;
    trim.process(n);
    multiplyByEasedGain(trim, buffer, n);
}

void QVL0047Emphasis::processPost(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (n == 0)
        return;
    lowBand.processPost(buffer, n);
    highBand.processPost(buffer, n);
    deEqualiser->process(buffer, n);
    clearParameterFlags(parameters);
}

void QVL0047Emphasis::removeTrim(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    if (n == 0)
        return;
    divideByEasedGain(trim, buffer, n);
}

void QVL0047Emphasis::reset() noexcept
{
    preEqualiser->reset();
    deEqualiser->reset();
    lowBand.reset();
    highBand.reset();
}

void QVL0047Emphasis::updateBands()
{
    updateBand(lowBand, lowFrequency, lowGain, lowWeight);
    updateBand(highBand, highFrequency, highGain, highWeight);
}

void QVL0047Emphasis::updateBand(QVLTiltEmphasis& band, int frequencyKey, int gainKey, int weightKey)
{
    auto const& frequency = checkedAt(parameters, frequencyKey);
    auto const& gain = checkedAt(parameters, gainKey);
    auto const& weight = checkedAt(parameters, weightKey);
    if (frequency.changed || gain.changed || weight.changed)
        band.setTilt(frequency.value, gain.value, weight.value);
}

/**
    Designing two long kernels is the costliest thing here, so while the tilt
    glides the responses follow it at most every updateInterval samples. Pre
    and de-emphasis always change in the same block, or the pair would not
    cancel: de-emphasis follows the pre-emphasis equaliser, which takes both
    kernels together. A refresh is also due when the tilt has come to rest at a value
    other than the one last designed, so the glide always ends on the setting.
*/
void QVL0047Emphasis::refreshResponses(uint32_t n) noexcept
{
    if (countdown > 0)
    {
        countdown -= static_cast<int>(n);
        return;
    }
    double const t = tiltEasing.current;
    if (!tiltEasing.isEasing() && !tiltTargetChanged && t == refreshedTilt)
        return;

    preEqualiser->equaliser->requestResponse(&t, 1);
    refreshedTilt = t;
    tiltTargetChanged = false;
    countdown = updateInterval;
}
