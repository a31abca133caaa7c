#pragma once

// The planar test signal, configuration and step measure of the DSP host's tests.
#include "tests/engine/host/TestEngine.h"

#include "engine/handover/MeterIds.h"
#include "product/chain/QVL0047DSP.h"
#include "product/chain/QVL0047ParameterIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using EngineSignal = Signal;

/** A sine of amplitude a at f Hz, the same in every channel. */
inline EngineSignal engineSine(uint32_t channels, size_t length, double sampleRate, double f = 441.0, float a = 0.25f)
{
    EngineSignal s = sineSignal(1, length, sampleRate, f, a);
    std::vector<float> const first = s.data[0];
    s.data.resize(channels, first);
    return s;
}

inline QVLAbstractDSP::HostConfig engineConfig(double sampleRate = 48000.0, int32_t inputs = 2, int32_t outputs = 2,
                                               int32_t maxBlock = 256, int32_t wrapperType = 0)
{
    auto c = testConfig(sampleRate, inputs, outputs, maxBlock);
    c.wrapperType = wrapperType;
    return c;
}

/**
    One product engine driven the way the DSP host drives it (test thread):
    reset once after construction; per block the parameters, process, the
    latency sanitizer on the output, then endBlock.
*/
struct EngineRig
{
    explicit EngineRig(QVLAbstractDSP::HostConfig const& config = engineConfig(), uint32_t factor = 0)
        : engine(std::make_unique<QVL0047DSP>(config, factor)), block(engine->blockSize)
    {
        engine->reset();
    }

    void set(uint32_t index, float plain) { engine->setParameter(index, plain, false); }

    /** Every stage off: tube, tape, compressor, filter and emphasis. */
    void allStagesOff()
    {
        namespace P = QVL0047ParameterIndex;
        for (uint32_t index : {P::tubeOn, P::tapeOn, P::optoOn, P::filterOn, P::emphasisOn})
            set(index, 0.0f);
    }

    /** Runs input through the engine in blocks; beforeBlock(offset) may change parameters. */
    EngineSignal run(EngineSignal& input, uint32_t outputs, std::function<void(size_t)> const& beforeBlock = {})
    {
        EngineSignal output(outputs, input.length());
        for (size_t offset = 0; offset < input.length(); offset += block)
        {
            if (beforeBlock)
                beforeBlock(offset);
            auto const n = static_cast<uint32_t>(std::min<size_t>(block, input.length() - offset));
            auto in = input.view(offset);
            auto out = output.view(offset);
            processBlock(in, out, n);
        }
        return output;
    }

    void processBlock(QVLAudioBuffer<float>& in, QVLAudioBuffer<float>& out, uint32_t n)
    {
        engine->process(&in, &out, nullptr, n, false);
        if (engine->latencySanitizer)
            engine->latencySanitizer->process(out, n);
        engine->endBlock();
    }

    /** Shows the drive meter as an open editor does: "VU Meter Mode" on Drive and a consumer of the VU source. */
    void showDriveMeter()
    {
        set(QVL0047ParameterIndex::vuMeterMode, 0.0f);
        auto& transport = *engine->meterMessaging;
        transport.addAudioBufferConsumer(MeterIds::vuSource, [](MeterData const&) {}, 2, block);
        transport.open();
    }

    /** seconds of silence, so that smoothers and fades settle. */
    void settle(double seconds, uint32_t channels = 2)
    {
        EngineSignal silence(channels, static_cast<size_t>(seconds * engine->sampleRate));
        run(silence, channels);
    }

    std::unique_ptr<QVL0047DSP> engine;
    uint32_t block;
};
