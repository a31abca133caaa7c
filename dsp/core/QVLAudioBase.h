#pragma once

#include "dsp/core/QVLAudioConfig.h"
#include "dsp/core/QVLResettable.h"

#include <cstdint>

/** Base of single-channel modules: the block size and sample rate a module was built for (thread of its module tree). */
class QVLAudioBase : public QVLResettable
{
public:
    explicit QVLAudioBase(QVLAudioConfig const& config)
        : QVLResettable(config.resetter), blockSize(config.blockSize), sampleRate(config.sampleRate)
    {
    }

    uint32_t blockSize;
    double sampleRate;
};
