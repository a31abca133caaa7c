#pragma once

// The blocks a machine kernel shares with the tape, built the way the tape
// builds them, and a driver that feeds a kernel its parameters and blocks.

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tape/QVLParameterRecord.h"
#include "dsp/core/QVLResetter.h"
#include "product/tape/SharedProcessData.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace tapetest
{

struct SharedBlocks
{
    SharedBlocks(uint32_t blockSize, double sampleRate, uint32_t channels)
        : config{blockSize, sampleRate, std::make_shared<QVLResetter>(), channels},
          driveCompensation(std::make_shared<QVLEasingFloat<double>>(QVLAudioConfig{blockSize, sampleRate, nullptr}))
    {
        driveCompensation->jumpTo(1.0);
        driveCompensation->process(blockSize);
        parameters[0].write(1.0f);
        parameters[1].write(-std::numeric_limits<float>::infinity());
        parameters[2].write(0.0f);
        parameters[3].write(0.0f);
        parameters[4].write(1.0f);
        parameters[5].write(60.0f);
        shared.thd = std::make_unique<QVL0056DSP::THD>(blockSize, channels, sampleRate);
        shared.dynamics = std::make_unique<QVL0047AnalogTape::LevelDynamics>(sampleRate, blockSize, channels);
        shared.noise = std::make_unique<QVL0047AnalogTape::TapeNoise>(config, &parameters, driveCompensation);
        shared.width = std::make_unique<QVL0047AnalogTape::TapeWidth>(config);
    }

    /** What the tape does between blocks for the noise block. */
    void advance(uint32_t n)
    {
        shared.noise->updateLevels();
        shared.noise->updateMainsFrequency();
        shared.noise->advanceGains(n);
        clearParameterFlags(parameters);
    }

    QVLAudioConfigM config;
    std::shared_ptr<QVLEasingFloat<double>> driveCompensation;
    QVLParameterMap parameters;
    QVL0047AnalogTape::SharedProcessData shared;
};

/** Sets a kernel's mode the way the tape's take-over does: mode record, then reset. */
template <typename Kernel>
void takeOver(Kernel& kernel, int mode, float amount, float mix, float bias = 0.0f)
{
    kernel.setParameter(0, amount);
    kernel.setParameter(3, bias);
    kernel.setParameter(4, mix);
    kernel.setParameter(2, static_cast<float>(mode));
    kernel.reset();
}

} // namespace tapetest
