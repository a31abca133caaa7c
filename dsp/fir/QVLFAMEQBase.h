#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"

#include <cstdint>

/**
    Interface of the FIR equaliser: a magnitude response in decibels at evenly
    spaced points becomes a long FIR filter applied to multichannel audio
    (prepared on the thread that builds the DSP, processed on the audio thread).
    D is the element type of responses and of the second processing entry.
*/
template <typename D>
class QVLFAMEQBase
{
public:
    virtual void prepare(QVLAudioConfigM const& config, uint32_t kernelLength, bool linearPhase, D windowFactor) = 0;
    virtual ~QVLFAMEQBase() = default;
    virtual void reset() noexcept = 0;
    virtual void setFadeTime(D milliseconds) noexcept = 0;
    virtual uint32_t getNumPoints() const noexcept = 0;
    virtual void getPointFrequencies(D* out) const noexcept = 0;
    virtual void setResponse(D const* gainsDb) noexcept = 0;
    virtual void setResponseFromPoints(D* frequencies, D const* gainsDb, uint32_t count) noexcept = 0;
    virtual bool process(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept = 0;
    virtual bool process(QVLAudioBuffer<D>& buffer, uint32_t n) noexcept = 0;
};
