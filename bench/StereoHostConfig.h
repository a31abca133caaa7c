#pragma once

#include "engine/host/QVLAbstractDSP.h"

#include <cstdint>

namespace benchsupport
{

/** A stereo in, stereo out host configuration at the given rate and largest block. */
inline QVLAbstractDSP::HostConfig stereoHostConfig(double rate, uint32_t block)
{
    QVLAbstractDSP::HostConfig c;
    c.maxBlockSize = static_cast<int32_t>(block);
    c.sampleRate = rate;
    c.numInputChannels = 2;
    c.numOutputChannels = 2;
    c.inputChannelTypes.assign(2, 0);
    return c;
}

} // namespace benchsupport
