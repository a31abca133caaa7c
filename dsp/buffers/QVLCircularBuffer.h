#pragma once

#include "vector/QVLArray.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <vector>

/**
    Multichannel FIFO of fixed capacity whose every sample is stored twice, at
    ring position i and at i + capacity, so any run of up to capacity held
    samples is one contiguous array (built on the owner's set-up thread, used
    on one processing thread).

    The held samples of channel c start at element readIndex of channels[c].
    Readers read there and then consume() what they used. In sliding mode every
    write first drops as many of the oldest samples as it adds, so the ring
    stays full, which is what a delay line needs. The index fields are public:
    display code moves them directly.
*/
template <typename T>
class QVLCircularBuffer
{
public:
    /** Zeroed storage of 2 × capacity per channel; a sliding ring starts full of zeros. Throws std::bad_alloc. */
    QVLCircularBuffer(uint32_t channelCount, uint32_t ringCapacity, bool slidingMode)
        : numChannels(channelCount), capacity(ringCapacity), sliding(slidingMode), fill(slidingMode ? ringCapacity : 0)
    {
        channels.reserve(channelCount);
        for (uint32_t c = 0; c < channelCount; ++c)
            channels.emplace_back(2 * ringCapacity, true);
    }

    // Users hold rings through unique pointers; a copy would double the storage unnoticed.
    QVLCircularBuffer(QVLCircularBuffer const&) = delete;
    QVLCircularBuffer& operator=(QVLCircularBuffer const&) = delete;

    /**
        Appends samples offset .. offset + n − 1 of every source channel (the
        source has at least numChannels channels). False when the free space is
        short: nothing is written then, though a sliding ring has already
        dropped its oldest samples.
    */
    bool write(T const* const* source, uint32_t offset, uint32_t n) noexcept
    {
        return append(n, [source, offset](T* to, uint32_t c, uint32_t from, uint32_t count) {
            vQVL_vCopy(source[c] + offset + from, to, count);
        });
    }

    /** The same as write() with every sample equal to value. */
    bool writeValue(T value, uint32_t n) noexcept
    {
        return append(n, [value](T* to, uint32_t, uint32_t, uint32_t count) { vQVL_currentSIMD->vFill(to, value, count); });
    }

    /** The count comes second: a call with the arguments swapped does not compile. */
    template <std::integral Count, std::floating_point Value>
    bool writeValue(Count, Value) = delete;

    /** Drops up to n of the oldest held samples. */
    void consume(uint32_t n) noexcept
    {
        uint32_t const dropped = std::min(fill, n);
        readIndex = wrap(readIndex + dropped);
        fill -= dropped;
    }

    /** Empties the ring; a sliding ring is refilled with zeros. */
    void clear() noexcept
    {
        readIndex = lastWriteStart = writeIndex = fill = lastWriteLength = 0;
        if (!sliding)
            return;
        for (auto& channel : channels)
            channel.clear();
        fill = capacity;
    }

    uint32_t freeSpace() const noexcept { return capacity - fill; }

    /**
        Samples from readIndex to the start of the most recent write; capacity
        when they coincide. Element readIndex + distance − D of a channel array
        is the sample D positions before that write began.

        A write of the whole capacity also leaves the two positions equal, but
        then the write itself starts at readIndex: the distance is 0, since
        capacity would put its read past the mirrored storage.
    */
    uint32_t distanceToLastWrite() const noexcept
    {
        if (lastWriteStart > readIndex)
            return lastWriteStart - readIndex;
        if (lastWriteLength == capacity)
            return 0;
        return lastWriteStart + capacity - readIndex;
    }

    uint32_t numChannels;
    uint32_t capacity;
    bool sliding;
    /** Ring position of the oldest held sample. */
    uint32_t readIndex = 0;
    /** Ring position where the most recent write began. */
    uint32_t lastWriteStart = 0;
    /** Samples per channel of the most recent write. */
    uint32_t lastWriteLength = 0;
    /** Ring position where the next write begins. */
    uint32_t writeIndex = 0;
    /** Samples held per channel. */
    uint32_t fill;
    std::vector<QVLArray<T>> channels;

private:
    /** Positions stay below 2 × capacity, so one subtraction wraps them (and a ring of capacity 0 divides by nothing). */
    uint32_t wrap(uint32_t position) const noexcept { return position >= capacity ? position - capacity : position; }

    /** put(destination, channel, first sample, count) stores samples first .. first + count − 1 of a channel's input. */
    template <typename Put>
    bool append(uint32_t n, Put put) noexcept
    {
        if (sliding)
            consume(n);
        if (freeSpace() < n)
            return false;

        uint32_t const w = writeIndex;
        if (w + n < capacity)
        {
            for (uint32_t c = 0; c < numChannels; ++c)
            {
                put(channels[c].data() + w, c, 0, n);
                put(channels[c].data() + w + capacity, c, 0, n);
            }
            lastWriteStart = w;
            writeIndex = w + n;
        }
        else
        {
            // The run reaches the end: all of it lands at w (its tail on the
            // mirror half), then the head is mirrored and the tail wrapped to 0.
            uint32_t const head = capacity - w;
            uint32_t const tail = n - head;
            for (uint32_t c = 0; c < numChannels; ++c)
            {
                T* data = channels[c].data();
                put(data + w, c, 0, n);
                if (head > 0)
                    put(data + w + capacity, c, 0, head);
                if (tail > 0)
                    put(data, c, head, tail);
            }
            lastWriteStart = wrap(w);
            writeIndex = tail;
        }
        fill += n;
        lastWriteLength = n;
        return true;
    }
};
