/*
 * Gives the machine kernels their common arithmetic: easing set-up, gain application, the response
 * curve's scaling and the modulation noise mix. The functions keep no state of their own; they
 * work on the easings, mapper, noise block and buffers passed in, and the gain and noise steps
 * change the audio in place.
 */
#include "product/tape/TapeKernelSupport.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <cmath>

namespace QVL0047AnalogTape::TapeKernel
{

void configure(QVLEasingFloat<double>& easing, double range, double ratePerSecond) noexcept
{
    // The rate is per second and the easing steps per sample, hence the division: a rate of 48 at
    // 48000 Hz allows 0.001 per sample.
    easing.setRange(range);
    easing.setMaxStep(ratePerSecond / easing.sampleRate);
}

void multiplyBy(QVLEasingFloat<double> const& easing, double* x, uint32_t n) noexcept
{
    if (easing.isEasing())
        vQVL_currentSIMD->vMul(easing.block.data(), x, n);
    else if (easing.output != 1.0)
        vQVL_currentSIMD->vsMul(x, easing.output, x, n);
}

double responseAmount(double amount) noexcept
{
    // Both branches give 1 at an amount of 1, so the curve has a bend there but no jump; an amount
    // of 2 gives about 2.703.
    return amount > 1.0 ? kOverdriveSlope * amount - (kOverdriveSlope - 1.0) : amount;
}

void mapResponse(ResponseMapper& mapper, std::array<double, 8192> const* machineResponse, double scale,
                 QVLArray<double>& response) noexcept
{
    if (machineResponse == nullptr)
    {
        vQVL_vClr(response.data(), response.size());
        return;
    }
    mapper.map(machineResponse->data(), response.data(), 1.0);
    vQVL_currentSIMD->vsMul(response.data(), scale, response.data(), response.size());
}

void addModulationNoise(TapeNoise& noise, QVLAudioBuffer<double>& programme, uint32_t n) noexcept
{
    if (!noise.mActive)
        return;
    // The noise is written to mOutput, scaled there and then added, so the programme itself is not
    // scaled.
    noise.mNoise.processModulation(programme, noise.mOutput, n);
    uint32_t const channels = std::min(programme.numChannels, noise.mOutput.numChannels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        double* modulation = noise.mOutput.channels[c];
        multiplyBy(noise.mModulationGain, modulation, n);
        vQVL_currentSIMD->vAdd(modulation, programme.channels[c], n);
    }
}

uint32_t machineEqualiserSize(double sampleRate) noexcept
{
    // Rates up to 48000 Hz clamp to 0 octaves and give 8192; 88200 Hz rounds up to 1 octave and
    // 16384, 192000 Hz gives 32768.
    double const octaves = std::ceil(std::max(std::log2(sampleRate / 48000.0), 0.0));
    return 8192u << static_cast<uint32_t>(octaves);
}

} // namespace QVL0047AnalogTape::TapeKernel
