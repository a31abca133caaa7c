#include "product/tape/QVL0056THD.h"

#include "dsp/filters/QVLFilterType.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

namespace QVL0056DSP
{

namespace
{

constexpr float kExponent = 0.70710677f;

} // namespace

THD::THD(uint32_t blockSize, uint32_t numChannels, double sampleRate)
    : output(numChannels, blockSize),
      highPass(QVLAudioConfigM{blockSize, sampleRate, nullptr, numChannels}, 1, false)
{
    QVLFilterSpec const spec{20.0, 0.0, 0.0, 2.0, QVLFilterTypes::hpButterworth, false};
    highPass.channels[0]->setFilterSpecs(&spec, 1);
    for (uint32_t c = 1; c < numChannels; ++c)
        highPass.channels[c]->copyFiltersFrom(*highPass.channels[0]);
}

void THD::process(double const* input, uint32_t channel, uint32_t n) noexcept
{
    if (!mWanted)
        return;
    float* y = output.channels[channel];
    vQVL_vCopy(input, y, n);
    highPass.channels[channel]->process(y, n);
    // |y|^(1/√2) through the logarithm: log(0) = −∞ comes back from exp as 0.
    vQVL_vAbs(y, y, n);
    vQVL_vLog(y, y, n);
    vQVL_currentSIMD->vsMul(y, kExponent, y, n);
    vQVL_vExp(y, y, n);
    vQVL_currentSIMD->vsMul(y, scale, y, n);
}

void THD::setWanted(bool wanted) noexcept
{
    // The filters stood still while nobody listened: their state belongs to audio long gone.
    if (wanted && !mWanted)
        reset();
    mWanted = wanted;
}

void THD::reset() noexcept
{
    for (auto& filter : highPass.channels)
        filter->reset();
    for (uint32_t c = 0; c < output.numChannels; ++c)
        vQVL_vClr(output.channels[c], output.numSamples);
}

void THD::silence(uint32_t n) noexcept
{
    for (uint32_t c = 0; c < output.numChannels; ++c)
        vQVL_vClr(output.channels[c], n);
}

} // namespace QVL0056DSP
