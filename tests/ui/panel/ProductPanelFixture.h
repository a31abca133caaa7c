#pragma once

// The product's panel built headless, as the sketch host builds it, with the
// host's parameter tables filled directly: a frame's values and change flags
// are what the panel's update reads.

#include "definitions/WMKParameterDefinition.h"
#include "engine/handover/MeterMessaging.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "ui/panel/QVL0047WMKSketch.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace product_panel
{

inline WMSketchAudioParams audioDescription(std::int32_t inputs, std::int32_t outputs)
{
    WMSketchAudioParams audio;
    audio.blockSize = 256;
    audio.hostBlockSize = 256;
    audio.sampleRate = 48000.0;
    audio.hostSampleRate = 48000.0;
    audio.numInputChannels = inputs;
    audio.numOutputChannels = outputs;
    return audio;
}

inline std::unique_ptr<QVL0047WMKSketch> makePanel(MeterMessaging* transport = nullptr,
                                                   WMSketchAudioParams const& audio = audioDescription(2, 2))
{
    return std::make_unique<QVL0047WMKSketch>(QVLSketch::VisualParams{826, 410, false}, audio, transport);
}

/** Writes the host's tables as its parameter intake would leave them. */
class ParameterTables
{
public:
    explicit ParameterTables(WMKSketchAbstract& panel) : mPanel(panel) {}

    /** Every parameter at its default, every flag raised: the panel's first frame. */
    void loadDefaults()
    {
        for (int i = 0; i < WMKSketchAbstract::kParameterCount; ++i)
            set(i, parameterDefinitions[static_cast<std::size_t>(i)].defaultValue);
    }

    /** The current and the smoothed value, both flagged as changed in this frame. */
    void set(int index, float plain)
    {
        auto const i = static_cast<std::size_t>(index);
        mPanel.mPlainTarget[i] = plain;
        mPanel.mPlainSmoothed[i] = plain;
        mPanel.mChanged[i] = true;
        mPanel.mSmoothedChanged[i] = true;
    }

    /** A frame without news. */
    void clearFlags()
    {
        for (int i = 0; i < WMKSketchAbstract::kParameterCount; ++i)
        {
            mPanel.mChanged[static_cast<std::size_t>(i)] = false;
            mPanel.mSmoothedChanged[static_cast<std::size_t>(i)] = false;
        }
    }

private:
    WMKSketchAbstract& mPanel;
};

} // namespace product_panel
