#pragma once

#include "vector/QVLArray.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    Evenly spaced frequency points from 0 Hz to the Nyquist frequency of a
    rate, with their base-2 logarithms (built with its owner, read on the
    audio thread). Point 0 has the logarithm minus infinity. Grids depend only
    on their point count and rate, so instances share them through shared().
*/
class FrequencyGrid
{
public:
    /** pointCount of at least 2 points over 0 .. rate / 2. Throws std::bad_alloc. */
    FrequencyGrid(uint32_t pointCount, double rate);

    /** The process's grid of pointCount points at rate, made on first request (any preparing thread). Throws std::bad_alloc. */
    static std::shared_ptr<FrequencyGrid const> shared(uint32_t pointCount, double rate);

    uint32_t pointCount;
    QVLArray<double> log2Frequencies;
    QVLArray<double> frequencies;
};

} // namespace QVL0047AnalogTape
