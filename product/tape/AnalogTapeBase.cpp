#include "product/tape/AnalogTapeBase.h"

namespace QVL0047AnalogTape
{

AnalogTapeBase::AnalogTapeBase(QVLAudioConfigM const& config, bool oversample) : QVLAudioBaseM(config)
{
    if (oversample)
        oversampler = std::make_unique<QVL0056DSP::SatOversampling<float>>(config.blockSize, config.sampleRate,
                                                                          config.numChannels, config.numChannels);
}

AnalogTapeBase::~AnalogTapeBase() = default;

void AnalogTapeBase::setParameter(int key, float value)
{
    writeParameter(parameters, key, value);
}

bool AnalogTapeBase::passRefusedBlock(QVLAudioBuffer<double>& x, uint32_t n, QVL0056DSP::THD& companion,
                                      float downResting) noexcept
{
    if (!oversampler || oversampler->accepts(n))
        return false;
    oversampler->passDry(x, n, 0.0f, downResting);
    companion.silence(n);
    return true;
}

} // namespace QVL0047AnalogTape
