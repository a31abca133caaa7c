#pragma once

#include "dsp/core/QVLAudioBase.h"

#include <cstdint>

/** Base of multichannel modules: adds the channel count a module was built for (thread of its module tree). */
class QVLAudioBaseM : public QVLAudioBase
{
public:
    explicit QVLAudioBaseM(QVLAudioConfigM const& config)
        : QVLAudioBase(singleChannel(config)),
          numChannels(config.numChannels)
    {
    }

    uint32_t numChannels;
};
