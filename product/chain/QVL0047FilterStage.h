#pragma once

#include "product/chain/QVL0047ResponseEQ.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/filters/QVLLadderFilter.h"
#include "product/tape/QVLParameterRecord.h"

#include <cstdint>
#include <memory>

/**
    The product's filter section (built with the product DSP, set and processed
    on the audio thread): a resonant low cut and high cut, a trim gain and a
    broadband tilt at constant perceived loudness.

    The product DSP writes the setters at the start of a block, already scaled
    by "Filter On/Off" and "Master Mix"; process() then runs the block.
*/
class QVL0047FilterStage
{
public:
    /** hq: the engine runs oversampled, so the tilt gets the longer kernel and the ladders need no compensation. */
    QVL0047FilterStage(QVLAudioConfigM const& config, bool hq);

    /** Tilt in dB; the equaliser's response is recomputed in the next block only when it changed. */
    void setTilt(double dB) noexcept;
    void setHighCutFrequency(double hz) noexcept;
    void setHighCutResonance(double dB) noexcept;
    /** s from −1 (eight poles) through 0 (no cut, only the resonance) to 1 (a boost beyond the corner). */
    void setHighCutSlope(double s) noexcept;
    void setLowCutFrequency(double hz) noexcept;
    void setLowCutResonance(double dB) noexcept;
    void setLowCutSlope(double s) noexcept;
    /** The trim as a gain factor. */
    void setTrim(double gain) noexcept;

    /** Filters, trims and tilts n samples of every channel in place. */
    void process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
    /** Silences the tilt equaliser; the ladders and the trim reset through the engine's resetter. */
    void resetEqualiser() noexcept;

    std::unique_ptr<QVL0047ResponseEQ> tiltEqualiser;
    QVLLadderFilter highCut;
    QVLLadderFilter lowCut;
    QVLEasingFloat<double> trim;
    QVLParameterRecord tilt;

private:
    void updateTiltResponse() noexcept;
};
