#pragma once

#include "product/chain/QVL0047ResponseEQ.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tape/QVLParameterRecord.h"
#include "dsp/filters/QVLTiltEmphasis.h"

#include <cstdint>
#include <memory>

/**
    The pre-emphasis and de-emphasis pair around the saturators (built with the
    product DSP, set and processed on the audio thread).

    Before the saturators it shapes the signal with a low and a high band and a
    broadband tilt and raises it by the trim; after them it takes the trim out
    and applies the exact inverse of every band and of the tilt, so that only
    what the saturation made of the emphasis remains. The chain calls, per
    block: processPre, applyTrim, (saturators), processPost, removeTrim.
*/
class QVL0047Emphasis
{
public:
    /** The parameter keys, written by the product DSP with setParameter. */
    enum Key : int
    {
        lowWeight = 0,
        lowFrequency = 1,
        lowGain = 2,
        highWeight = 3,
        highFrequency = 4,
        highGain = 5,
        tilt = 6,
    };

    explicit QVL0047Emphasis(QVLAudioConfigM const& config);
    /** Stops the pair's designs before the de-emphasis equaliser, which they read, goes. */
    ~QVL0047Emphasis();
    QVL0047Emphasis(QVL0047Emphasis const&) = delete;
    QVL0047Emphasis& operator=(QVL0047Emphasis const&) = delete;

    /** Writes one key (weights as fractions, frequencies in Hz, gains and tilt in dB); throws std::out_of_range "map::at:  key not found" for an unknown key. */
    void setParameter(int key, double value);
    /** The trim as a gain factor. */
    void setTrim(double gain) noexcept;

    void processPre(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
    /** Advances the trim and multiplies the block by it. */
    void applyTrim(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
    void processPost(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
    /** Divides the block by the trim of this block. */
    void removeTrim(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;

    /** Silences both equalisers and every band section. */
    void reset() noexcept;

    int updateInterval;
    /** Band frequencies, gains and weights go straight into double-precision filter designs. */
    QVLFlatMap<QVLBasicParameterRecord<double>, tilt + 1> parameters;
    std::unique_ptr<QVL0047ResponseEQ> preEqualiser;
    std::unique_ptr<QVL0047ResponseEQ> deEqualiser;
    QVLEasingFloat<double> tiltEasing;
    int countdown = 0;
    QVLTiltEmphasis lowBand;
    QVLTiltEmphasis highBand;
    QVLEasingFloat<double> trim;
    /** The tilt's target changed since the responses were last refreshed. */
    bool tiltTargetChanged = false;
    /** The tilt the responses were last refreshed for. */
    double refreshedTilt = 0.0;

private:
    void updateBands();
    void updateBand(QVLTiltEmphasis& band, int frequencyKey, int gainKey, int weightKey);
    void refreshResponses(uint32_t n) noexcept;
};
