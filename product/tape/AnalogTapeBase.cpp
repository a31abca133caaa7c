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

} // namespace QVL0047AnalogTape
