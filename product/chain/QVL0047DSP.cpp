#include "product/chain/QVL0047DSP.h"

#include "definitions/ParameterValueMapping.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "definitions/QVLDspParameterDescriptor.h"

#include <cassert>
#include <cmath>
#include <stdexcept>

namespace
{

constexpr double kChainFadeMilliseconds = 50.0;
/** Smoother transforms and combinations (QVLEasingFloat). */
constexpr uint32_t kDecibelsToGain = 0;
constexpr uint32_t kSquareRoot = 5;
constexpr uint32_t kMultiply = 0;
constexpr uint32_t kDivide = 1;

/** Low 32 bits of the normalised value as a 0.32 fixed-point number. */
uint32_t fixedPointBits(float normalised)
{
    double const scaled = static_cast<double>(normalised) * 4294967296.0;
    if (!(scaled >= 0.0) || scaled >= 18446744073709551616.0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(scaled));
}

void setSlope(QVLEasingFloat<double>& easing, double range, double perSecond)
{
    easing.setRange(range);
    easing.setMaxStep(perSecond / easing.sampleRate);
}

} // namespace

QVL0047DSP::QVL0047DSP(HostConfig const& hostConfiguration, uint32_t factor)
    : QVLAbstractDSP(hostConfiguration, factor, dspParameterDescriptors.data(), QVL0047ParameterIndex::count, 1, 12,
                     &QVL0047DSP::snapParameterValue, &QVL0047DSP::plainToNormalised),
      mInputFloat(config.numChannels, config.blockSize),
      mWork(config.numChannels, config.blockSize),
      mDriveGain(singleChannel(config)),
      mOutputGain(singleChannel(config)),
      mCalibrationGain(singleChannel(config)),
      mDriveCompensation(std::make_shared<QVLEasingFloat<double>>(singleChannel(config))),
      mChainFader(singleChannel(config)),
      mTape(config, stageSeed(), oversampled, mDriveCompensation),
      mTube(config, stageSeed(), oversampled, mDriveCompensation),
      mOpto(config, oversampled, checkedSaturatorLatency()),
      mVuGainTrack(config.blockSize, config.numChannels),
      mOptoGainTrack(config.blockSize, config.numChannels),
      mDriveMeter(config.numChannels, config.blockSize),
      mFilterStage(config, oversampled),
      mEmphasis(config)
{
    mOptoGainTrack.enabled = true;
    setUpSmoothers();
    setUpChainFader();
    checkTapeLatencies();
    assignLatency();
    latencies().record(hostConfig, oversamplingFactor, latency());
    mTube.awaitWhile(&nonRealtime);
    for (auto* equaliser : {mFilterStage.tiltEqualiser->equaliser.get(), mEmphasis.preEqualiser->equaliser.get()})
        equaliser->awaitDesignsWhile(&nonRealtime);
    mTape.awaitWhile(&nonRealtime);
}

QVL0047DSP::~QVL0047DSP() = default;

// The stages' latencies follow from the configuration and the factor alone.
QVLEngineLatencyMemo& QVL0047DSP::latencies() noexcept
{
    static QVLEngineLatencyMemo memo;
    return memo;
}

std::optional<QVLAbstractDSP::Latency> QVL0047DSP::latencyWithFactor(uint32_t factor) const
{
    return latencies().find(hostConfig, factor);
}

float QVL0047DSP::snapParameterValue(uint32_t index, float plain) noexcept
{
    return ::snapParameterValue(index, plain);
}

float QVL0047DSP::plainToNormalised(uint32_t index, float plain) noexcept
{
    return ::plainToNormalised(index, plain);
}

/** The noise generators of the saturators start from a seed that follows the parameters' starting values. */
uint32_t QVL0047DSP::stageSeed() const
{
    uint32_t seed = 0;
    for (uint32_t i = 0; i < numParameters; ++i)
        seed += fixedPointBits(plainToNormalised(i, parameterStates[i].value));
    return seed;
}

uint32_t QVL0047DSP::tapeLatency() const noexcept
{
    return mTape.latency();
}

void QVL0047DSP::checkTapeLatencies() const
{
    // Every tape mode reports the first kernel's latency, so both must agree.
    if (!mTape.machineLatenciesMatch())
        throw std::runtime_error("Analog Tape latencies must match.");
}

uint32_t QVL0047DSP::checkedSaturatorLatency() const
{
    checkTapeLatencies();
    return mTube.latency() + tapeLatency();
}

void QVL0047DSP::setUpSmoothers()
{
    setSlope(mDriveGain, 12.0, 120.0);
    setSlope(mOutputGain, 12.0, 120.0);
    setSlope(mCalibrationGain, 12.0, 120.0);
    setSlope(*mDriveCompensation, 24.0, 96.0);
    for (auto* easing : {&mDriveGain, &mOutputGain, &mCalibrationGain, mDriveCompensation.get()})
        easing->addTransform(kDecibelsToGain);
    mDriveGain.addCombination(kMultiply, &mCalibrationGain);
    mDriveCompensation->addCombination(kDivide, &mCalibrationGain);
    mOutputGain.addCombination(kMultiply, mDriveCompensation.get());
}

/** The first block swaps to the starting order at once and opens the chain. */
void QVL0047DSP::setUpChainFader()
{
    mChainFader.pending = true;
    mChainFader.requested = ChainOrder{TubeTapeOrder::tubeThenTape, CompPosition::post, FilterPosition::pre};
    mChainFader.setFadeTime(kChainFadeMilliseconds);
    // The fade gain multiplies the chain twice, so each factor is its square root.
    mChainFader.fader.gain.addTransform(kSquareRoot);
}

/**
    The saturators' oversampling delays their dry paths as much as their wet
    ones, so the latency does not depend on which stages are on. At twice
    the host rate an odd latency cannot be expressed in host samples; the
    sanitizer pads it to the next even count.
*/
void QVL0047DSP::assignLatency()
{
    uint32_t total = tapeLatency() + mTube.latency() + mOpto.latency();
    if (total != 0 && oversamplingFactor >= 2)
    {
        // The DSP host runs this engine at most at twice its rate; the pad
        // below is only the distance to the next multiple for that factor.
        assert(oversamplingFactor == 2);
        uint32_t const sum = total + static_cast<uint32_t>(getLatencySamples());
        if (sum % oversamplingFactor != 0)
        {
            latencySanitizer = std::make_unique<QVLLatencySanitizer<float>>(config, oversamplingFactor);
            latencySanitizer->latencyPad = sum % oversamplingFactor;
            latencySanitizer->reset();
            total += latencySanitizer->latencyPad;
        }
    }
    if (!latencySet)
    {
        latencySamples = total;
        latencySet = true;
    }
}

void QVL0047DSP::resetStages() noexcept
{
    mFilterStage.resetEqualiser();
    mEmphasis.reset();
    mTape.resetSharedState();
    mTube.reset();
    mOpto.reset();
}

void QVL0047DSP::reset() noexcept
{
    // A tape mode set before playback has its machine from the first block.
    mTape.prepareMode(tapeModeOfState());
    QVL0047DSP::resetInPlace();
}

void QVL0047DSP::resetInPlace() noexcept
{
    resetStages();
    // The registry, markForReset and the child engines.
    QVLAbstractDSP::reset();
}

void QVL0047DSP::markForReset() noexcept
{
    mTape.markForReset();
    mTube.markForReset();
}
