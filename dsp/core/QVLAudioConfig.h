#pragma once

#include "dsp/core/QVLResetter.h"

#include <cstdint>
#include <memory>

/** Construction settings of a single-channel module, copied by value (the thread that builds the module tree). */
struct QVLAudioConfig
{
    uint32_t blockSize = 0;
    double sampleRate = 0.0;
    std::shared_ptr<QVLResetter> resetter;
};

/** Construction settings of a multichannel module, copied by value (the thread that builds the module tree). */
struct QVLAudioConfigM
{
    uint32_t blockSize = 0;
    double sampleRate = 0.0;
    std::shared_ptr<QVLResetter> resetter;
    uint32_t numChannels = 0;
};

/** The single-channel settings of a multichannel module's own smoothers and sub-modules: same block, rate and resetter. */
inline QVLAudioConfig singleChannel(QVLAudioConfigM const& config)
{
    return QVLAudioConfig{config.blockSize, config.sampleRate, config.resetter};
}
