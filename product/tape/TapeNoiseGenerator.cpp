// The noise generators of the tape's noise block (TapeNoise::Noise).

#include "product/tape/TapeFilterBanks.h"
#include "product/tape/TapeNoise.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>

namespace QVL0047AnalogTape
{

namespace
{

constexpr uint32_t kHissCurvePoints = 1025;
using QVLMath::kNepersPerDecibel;
constexpr double kHissWindowFactor = 0.5;
constexpr unsigned int kColourFilters = 2;

/** 1024 taps up to 96 kHz, doubled for each octave (rounded up) above. */
uint32_t hissEqualiserSize(double sampleRate)
{
    // At 48 kHz the logarithm is -1 and is raised to 0, giving 1024 taps; 176.4 kHz gives 0.88,
    // rounded up to 1, so 2048; 384 kHz gives 4096. Without the lower bound a negative value would
    // reach the unsigned shift.
    double const octaves = std::ceil(std::max(std::log2(sampleRate / 96000.0), 0.0));
    return 1024u << static_cast<uint32_t>(octaves);
}

void designColour(QVLBiquadM<double>& bank, std::vector<QVLFilterSpec> const& specs) noexcept
{
    // The banks are built with kColourFilters sections, so further specs in a model are ignored.
    designAllChannels(bank, specs.data(), std::min<size_t>(specs.size(), kColourFilters));
}

} // namespace

// The spectrum has half as many points as the equaliser has taps, 512 at 48 kHz, and the mapper is
// built for the same count. All three sizes must change together. highPass creates the children
// that the colour filters and the level smoother then join, so it has to be declared before them.
TapeNoise::Noise::Noise(QVLAudioConfigM const& config)
    : QVLAudioBaseM(config),
      noiseSource(config.blockSize, true),
      noiseBuffer(config.numChannels, config.blockSize),
      signalCopy(config.numChannels, config.blockSize),
      spectrumMapper(std::make_unique<ResponseMapper>(kHissCurvePoints, hissEqualiserSize(config.sampleRate) / 2,
                                                      config.sampleRate)),
      spectrum(hissEqualiserSize(config.sampleRate) / 2, true),
      highPass(QVLAudioConfigM{blockSize, sampleRate, makeChildren(), numChannels}, 2, false),
      colourA(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kColourFilters, false),
      colourB(QVLAudioConfigM{blockSize, sampleRate, children, numChannels}, kColourFilters, false),
      level(QVLAudioConfig{blockSize, sampleRate, children})
{
    spectrumEq.prepare(config, hissEqualiserSize(config.sampleRate), false, kHissWindowFactor);
}

void TapeNoise::Noise::update() noexcept
{
    // process(), processModulation() and reset() all call this, and whichever comes first does the
    // work. takeUpModel() clears both flags, which makes the later calls cheap.
    if (!modelChanged && !firstUpdate)
        return;
    takeUpModel();
    level.setTarget(levelTarget, 0.25);
    spectrumEq.setResponse(spectrum.data());
}

void TapeNoise::Noise::takeUpModel() noexcept
{
    if (model == nullptr)
    {
        // Nothing is left to take up until a model arrives.
        modelChanged = false;
        firstUpdate = false;
        // A zero spectrum and zero coefficients make the hiss silent, while the level target of 0
        // lets the modulation noise ramp down instead of stopping at once.
        vQVL_vClr(spectrum.data(), spectrum.size());
        setPassThrough(highPass);
        shapeCoefficients = {};
        levelTarget = 0.0;
        return;
    }

    firstUpdate = false;
    spectrumMapper->map(model->noiseCurveDb.data(), spectrum.data(), 1.0);
    // A first update without a model change needs just the spectrum; the filters, shape and level
    // target stay as they are.
    if (!modelChanged)
        return;
    modelChanged = false;

    auto const& c = model->noiseCoefficients;
    // The model stores its lowest power first, so the order is reversed for vPoly.
    shapeCoefficients = {c[3], c[2], c[1], c[0]};
    if (model->noiseHighPass)
    {
        QVLFilterSpec const spec{model->noiseHighPass->noiseHighPassHz, 0.0, 0.0,
                                 static_cast<double>(model->noiseHighPass->noiseHighPassOrder),
                                 QVLFilterTypes::hpButterworth, false};
        designAllChannels(highPass, &spec, 1);
    }
    else
        setPassThrough(highPass);
    designColour(colourA, model->noiseFiltersA);
    designColour(colourB, model->noiseFiltersB);
    // The trim is in decibels: -20 gives a level target of 0.1.
    levelTarget = std::exp(model->noiseTrimDb * kNepersPerDecibel);
}

void TapeNoise::Noise::processModulation(QVLAudioBuffer<double> const& programme, QVLAudioBuffer<double>& output,
                                         uint32_t n) noexcept
{
    update();
    noiseSource.process(noiseBuffer, n, false);
    processAllChannels(colourA, noiseBuffer, n);
    // The programme is filtered in a copy because the caller still needs it unfiltered.
    signalCopy.copyFrom(programme, n);
    processAllChannels(colourB, signalCopy, n);

    level.process(n);
    bool const moving = level.isEasing();
    uint32_t const channels = std::min(noiseBuffer.numChannels, output.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* noise = noiseBuffer.channels[c];
        // The noise is multiplied by the signal itself, so it vanishes where the programme is
        // silent and grows with it.
        vQVL_currentSIMD->vMul(signalCopy.channels[c], noise, n);
        if (moving)
            vQVL_currentSIMD->vMul(level.block.data(), noise, output.channels[c], n);
        else if (level.output == 1.0)
            vQVL_vCopy(noise, output.channels[c], n);
        else
            vQVL_currentSIMD->vsMul(noise, level.output, output.channels[c], n);
    }
}

void TapeNoise::Noise::reset() noexcept
{
    // Taking up the model first means the filters are cleared after their coefficients change, so
    // no history from the old design runs through the new one.
    update();
    spectrumEq.reset();
    QVLAudioBaseM::reset();
}

} // namespace QVL0047AnalogTape
