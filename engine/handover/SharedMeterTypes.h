#pragma once

#include "engine/handover/MeterData.h"
#include "dsp/buffers/QVLAudioBuffer.h"

#include <cstdint>
#include <memory>

/** The record types that travel through the meter transport. */
namespace SharedMeterTypes
{

/**
    A copy of one audio block (built on the render thread, filled in place on the
    audio thread, read on the render thread). Move-only: a move takes the buffer
    and the sample count and leaves the source without buffer and with count 0.
*/
template <typename T>
class QVLAudioBufferMeter : public MeterData
{
public:
    /** Room for blockSize zeroed samples in each of numChannels channels; throws like QVLAudioBuffer::allocate. */
    QVLAudioBufferMeter(std::uint32_t numChannels, std::uint32_t blockSize)
        : buffer(std::make_unique<QVLAudioBuffer<T>>(numChannels))
    {
        buffer->allocate(blockSize);
    }

    QVLAudioBufferMeter(QVLAudioBufferMeter&& other) noexcept
        : MeterData(std::move(other)), buffer(std::move(other.buffer)), numSamples(other.numSamples)
    {
        other.numSamples = 0;
    }

    QVLAudioBufferMeter& operator=(QVLAudioBufferMeter&& other) noexcept
    {
        if (this != &other)
        {
            buffer = std::move(other.buffer);
            numSamples = other.numSamples;
            other.numSamples = 0;
        }
        return *this;
    }

    std::unique_ptr<QVLAudioBuffer<T>> buffer;
    /** Valid samples per channel of the block written last; samples beyond it are stale. */
    std::uint32_t numSamples = 0;
};

/**
    A short array of numbers (built on the render thread, filled in place on the
    audio thread, read on the render thread). Move-only like QVLAudioBufferMeter.
*/
template <typename T>
class DataArray : public MeterData
{
public:
    /** Room for capacity zeroed values. */
    explicit DataArray(std::uint32_t capacity) : size(capacity), values(new T[capacity]()) {}

    DataArray(DataArray&& other) noexcept
        : MeterData(std::move(other)), size(other.size), values(std::move(other.values)), count(other.count)
    {
        other.count = 0;
    }

    DataArray& operator=(DataArray&& other) noexcept
    {
        if (this != &other)
        {
            size = other.size;
            values = std::move(other.values);
            count = other.count;
            other.count = 0;
        }
        return *this;
    }

    /** How many values the record can hold. */
    std::uint32_t size;
    std::unique_ptr<T[]> values;
    /** Valid values written last. */
    std::uint32_t count = 0;
};

} // namespace SharedMeterTypes
