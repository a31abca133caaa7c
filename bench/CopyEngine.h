#pragma once

// An engine with no processing of its own, for measuring what surrounds an
// engine: output = input (audio thread of its host).

#include "engine/host/QVLAbstractDSP.h"
#include "vector/vQVL.h"

#include <memory>

class BenchCopyEngine : public QVLAbstractDSP
{
public:
    BenchCopyEngine(HostConfig const& c, uint32_t factor)
        : QVLAbstractDSP(c, factor, dspParameterDescriptors.data(), static_cast<uint32_t>(dspParameterDescriptors.size()), 1,
                         12, [](uint32_t, float v) { return v; }, nullptr)
    {
        latencySet = true;
    }

    void process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output, QVLAudioBuffer<float> const*,
                 uint32_t n, bool) noexcept override
    {
        for (uint32_t c = 0; c < output->numChannels; ++c)
            vQVL_vCopy(input->channels[c % input->numChannels], output->channels[c], n);
    }

    /** The factory a DSP host takes. */
    static std::shared_ptr<QVLAbstractDSP> make(HostConfig const& c, uint32_t factor)
    {
        return std::make_shared<BenchCopyEngine>(c, factor);
    }
};
