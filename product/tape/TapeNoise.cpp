/*
 * Generates tape hiss and mains hum block by block and adds them to the programme. Parameter
 * changes become smoother targets in updateLevels() and updateMainsFrequency(); advanceGains()
 * then moves the two gains and sets mActive, which process() consults, so it has to run first and
 * with the same n. In process() the noise is equalised, high-passed and bent by a polynomial into
 * mOutput, the hum is added, and the hiss gain scales the sum. mProducedOutput remembers that
 * there is state to clear once the gain has reached silence.
 */
#include "product/tape/TapeNoise.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "vector/QVLSIMD.h"
#include "product/tape/TapeFilterBanks.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QVL0047AnalogTape
{

namespace
{

using QVLMath::kNepersPerDecibel;
constexpr double kHissRange = 15.848931924611136; // +24 dB
constexpr double kHissRate = 31.697863849222273;  // the full range in half a second
constexpr double kModulationRate = 2.0;
constexpr uint32_t kAmountKey = 0;
constexpr uint32_t kNoiseLevelKey = 1;
constexpr uint32_t kMixKey = 4;
constexpr uint32_t kMainsKey = 5;

} // namespace

// mNoise has to be declared ahead of mHum, because its initialiser calls makeChildren() and mHum's
// then takes the resulting children. The gains are given mGainRegistry instead, which keeps them
// out of reset().
TapeNoise::TapeNoise(QVLAudioConfigM const& config, QVLParameterMap* parameterMap,
                     std::shared_ptr<QVLEasingFloat<double>> driveCompensation)
    : QVLAudioBaseM(config),
      parameters(parameterMap),
      mNoise(QVLAudioConfigM{blockSize, sampleRate, makeChildren(), numChannels}),
      mHum(std::make_unique<TapeHum>(QVLAudioConfig{blockSize, sampleRate, children})),
      mGainRegistry(std::make_shared<QVLResetter>()),
      mHissGain(QVLAudioConfig{blockSize, sampleRate, mGainRegistry}),
      mModulationGain(QVLAudioConfig{blockSize, sampleRate, mGainRegistry}),
      mOutput(numChannels, blockSize),
      mDriveCompensationSmoother(std::move(driveCompensation))
{
    mHissGain.setRange(kHissRange);
    // The step is per sample: at 48 kHz it is 31.70 / 48000, about 0.00066, so the full range of
    // 15.85 takes 24000 samples.
    mHissGain.setMaxStep(kHissRate / sampleRate);
    // The hiss stays where it is when the drive is compensated.
    if (mDriveCompensationSmoother)
        mHissGain.addCombination(1, mDriveCompensationSmoother.get());
    mModulationGain.setRange(1.0);
    mModulationGain.setMaxStep(kModulationRate / sampleRate);
}

TapeNoise::~TapeNoise() = default;

void TapeNoise::reset() noexcept
{
    mProducedOutput = false;
    QVLAudioBaseM::reset();
}

void TapeNoise::reseed(uint32_t seed) noexcept
{
    mNoise.noiseSource.reseed(static_cast<int>(seed));
    mHum->phase = 0.0;
}

void TapeNoise::updateLevels()
{
    auto const& amount = checkedAt(*parameters, kAmountKey);
    auto const& noise = checkedAt(*parameters, kNoiseLevelKey);
    auto const& mix = checkedAt(*parameters, kMixKey);
    if (!noise.changed && !amount.changed && !mix.changed)
        return;

    // Hiss gain: the noise level as a gain × min(amount, 1) × mix. Modulation
    // gain: √(the level raised by 24 dB, at most 0 dB, as a gain × amount × mix).
    double const noiseDb = noise.value;
    // The amount counts only up to 1 for the hiss but in full for the modulation: amount 1.5 and
    // mix 0.5 give a hiss weight of 0.5 and a modulation weight of 0.75.
    double const hissWeight = std::min(amount.value, 1.0f) * mix.value;
    double const modulationWeight = amount.value * mix.value;
    double hiss = 0.0;
    double modulation = 0.0;
    if (hissWeight != 0.0 && noiseDb != -std::numeric_limits<double>::infinity())
    {
        hiss = std::exp(noiseDb * kNepersPerDecibel) * hissWeight;
        // With a weight of 1, a level of -44 dB becomes -20 dB, a gain of 0.1, and the root makes
        // it about 0.316. From -24 dB upwards the level term stays at 1.
        modulation = std::sqrt(std::min(std::exp((noiseDb + 24.0) * kNepersPerDecibel), 1.0) * modulationWeight);
    }
    mHissGain.setTarget(hiss, 0.25);
    mModulationGain.setTarget(modulation, 0.25);
}

void TapeNoise::updateMainsFrequency()
{
    auto const& mains = checkedAt(*parameters, kMainsKey);
    if (!mains.changed)
        return;

    TapeHum& hum = *mHum;
    hum.frequency = mains.value;
    hum.increment = hum.incrementFor(mains.value);
    hum.enabled = true;
    // The distance is measured from where the smoother is now, so a change that arrives in the
    // middle of a glide also gets its own half second. With no distance, range and step keep their
    // old values and only the target is renewed.
    double const distance = std::fabs(hum.increment - hum.incrementSmoother.output);
    if (distance != 0.0)
    {
        // A glide over the whole difference takes half a second.
        hum.incrementSmoother.setRange(distance);
        hum.incrementSmoother.setMaxStep(2.0 * distance / sampleRate);
    }
    hum.incrementSmoother.setTarget(hum.increment, 0.25);
}

void TapeNoise::advanceGains(uint32_t n) noexcept
{
    mHissGain.process(n);
    mModulationGain.process(n);
    // A gain that reads 0 while still easing counts as active, so the end of a fade is not cut
    // off.
    mActive = mHissGain.output != 0.0 || mHissGain.isEasing();
    // reset() clears mProducedOutput, so a run of silent blocks resets once and not in each block.
    if (!mActive && mProducedOutput)
        reset();
}

void TapeNoise::takeOverMode(QVLTapeModeModel const* model)
{
    TapeHum& hum = *mHum;
    if (model != nullptr)
    {
        // This lookup comes before any member is changed, so a missing key leaves the previous
        // mode intact.
        auto const& mains = checkedAt(*parameters, kMainsKey);
        hum.frequency = mains.value;
        hum.increment = hum.incrementFor(mains.value);
        hum.enabled = true;
        hum.incrementSmoother.jumpTo(hum.increment);
        hum.buildTable(*model);
        // Taking over the same model again leaves modelChanged alone, which spares the filter
        // designs in Noise::takeUpModel().
        if (model != mNoise.model)
        {
            mNoise.model = model;
            mNoise.modelChanged = true;
        }
        mModelLevel = std::exp(model->noiseLevelDb * kNepersPerDecibel);
    }
    else
    {
        hum.enabled = false;
        if (mNoise.model != nullptr)
        {
            mNoise.model = nullptr;
            mNoise.modelChanged = true;
        }
        mModelLevel = 1.0;
    }
    // The reset comes last because Noise::reset() takes up the model, and must find the new
    // pointer and flag.
    reset();
}

void TapeNoise::process(QVLAudioBuffer<double>& programme, uint32_t n) noexcept
{
    // The glide goes on while the hiss is silent, so the hum is already at its new frequency when
    // the gain comes back.
    if (mHum->enabled)
        mHum->incrementSmoother.process(n);
    if (!mActive)
        return;

    mNoise.update();
    QVLAudioBuffer<double>& noise = mNoise.noiseBuffer;
    mNoise.noiseSource.process(noise, n, false);
    mNoise.spectrumEq.process(noise, n);
    processAllChannels(mNoise.highPass, noise, n);
    // mOutput is written afresh here and noiseBuffer was refilled above. Both are also used by
    // processModulation(), so its result has to be consumed before this call.
    for (uint32_t c = 0; c < mOutput.numChannels; ++c)
        vQVL_currentSIMD->vPoly(noise.channels[c], mNoise.shapeCoefficients.data(), 4, mOutput.channels[c], n);
    // The hum goes in ahead of the hiss gain and therefore fades and mutes together with the hiss.
    if (mHum->enabled)
        addHum(n);
    applyHissGain(n);

    uint32_t const channels = std::min(programme.numChannels, mOutput.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
        vQVL_currentSIMD->vsMulAdd(mOutput.channels[c], mModelLevel, programme.channels[c], programme.channels[c], n);
    mProducedOutput = true;
}

void TapeNoise::addHum(uint32_t n) noexcept
{
    // One rendering serves all channels, so the hum is identical in each and its phase advances
    // once per block.
    double const* hum = mHum->render(n);
    for (uint32_t c = 0; c < mOutput.numChannels; ++c)
        vQVL_currentSIMD->vAdd(hum, mOutput.channels[c], n);
}

void TapeNoise::applyHissGain(uint32_t n) noexcept
{
    // The per-sample block is used only while the gain moves. A settled gain of 0 does not get
    // here, because process() has already returned on mActive.
    bool const moving = mHissGain.isEasing();
    double const settled = mHissGain.output;
    for (uint32_t c = 0; c < mOutput.numChannels; ++c)
    {
        if (moving)
            vQVL_currentSIMD->vMul(mHissGain.block.data(), mOutput.channels[c], n);
        else if (settled != 1.0)
            vQVL_currentSIMD->vsMul(mOutput.channels[c], settled, mOutput.channels[c], n);
    }
}

} // namespace QVL0047AnalogTape
