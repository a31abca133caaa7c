#pragma once

#include "product/tape/FrequencyGrid.h"
#include "vector/QVLArray.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    Maps a magnitude response in dB, given on the grid of the stored
    responses (a 96 kHz rate, 0 .. 48 kHz), onto the points of an FFT
    equaliser at the actual sample rate, optionally stretched in frequency by
    a speed factor (built with its owner, mapped on the audio thread without
    allocating).

    Points are interpolated in log frequency (linear frequency between 0 Hz and
    the first non-zero point); target points above 48 kHz continue the mean
    slope of the response's top third of an octave in dB per octave. The
    fractional source positions are cached per factor.
*/
class ResponseMapper
{
public:
    static constexpr double kDesignRate = 96000.0;

    /** Throws std::bad_alloc. */
    ResponseMapper(uint32_t sourcePoints, uint32_t targetPoints, double sampleRate);

    /** Writes targetPoints values mapped from sourcePoints dB values; nothing when fewer than two target points exist. */
    void map(double const* source, double* output, double factor) noexcept;

    /** Shared with every mapper of the same sizes and rates. */
    std::shared_ptr<FrequencyGrid const> sourceGrid;
    std::shared_ptr<FrequencyGrid const> targetGrid;
    FrequencyGrid const& source;
    FrequencyGrid const& target;
    bool enabled;
    QVLArray<double> positions;
    uint32_t slopeStart = 0;
    double lastFactor = 0.0;
    double lastLog2Factor = 0.0;
    bool extrapolate = false;
    uint32_t insideCount = 0;
    bool cacheValid = false;

private:
    void computePositions(double factor) noexcept;
    double topSlope(double const* values) const noexcept;
};

} // namespace QVL0047AnalogTape
