#pragma once

#include "vector/QVLArray.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <vector>

/**
    Multichannel FIFO of fixed capacity whose held samples are always one
    contiguous run, written once (built on the owner's set-up thread, used on
    one processing thread).

    The held samples of channel c are elements readIndex … readIndex + fill − 1
    of channels[c]. Each channel stores 2 × capacity + 1 samples: writes append
    after the held run, and only a write that would pass the end of the
    storage first moves the held samples to the front. A reader that consumes
    most of what it reads between writes thus copies each sample once, plus
    the few it keeps, where a mirrored ring copies every sample twice. The
    element just past the held run always exists, so a reader may store a
    sentinel there; the next write overwrites it.
*/
template <typename T>
class QVLCompactingFifo
{
public:
    /** Zeroed storage of 2 × capacity + 1 per channel, empty. Throws std::bad_alloc. */
    QVLCompactingFifo(uint32_t channelCount, uint32_t fifoCapacity) : numChannels(channelCount), capacity(fifoCapacity)
    {
        channels.reserve(channelCount);
        for (uint32_t c = 0; c < channelCount; ++c)
            channels.emplace_back(2 * fifoCapacity + 1, true);
    }

    QVLCompactingFifo(QVLCompactingFifo const&) = delete;
    QVLCompactingFifo& operator=(QVLCompactingFifo const&) = delete;

    /**
        Appends samples offset … offset + n − 1 of every source channel (the
        source has at least numChannels channels). False, writing nothing, when
        the free space is short.
    */
    bool write(T const* const* source, uint32_t offset, uint32_t n) noexcept
    {
        if (!makeRoom(n))
            return false;
        for (uint32_t c = 0; c < numChannels; ++c)
            vQVL_vCopy(source[c] + offset, channels[c].data() + readIndex + fill, n);
        fill += n;
        return true;
    }

    /** The same as write() with every sample equal to value. */
    bool writeValue(T value, uint32_t n) noexcept
    {
        if (!makeRoom(n))
            return false;
        for (uint32_t c = 0; c < numChannels; ++c)
            vQVL_currentSIMD->vFill(channels[c].data() + readIndex + fill, value, n);
        fill += n;
        return true;
    }

    /** The count comes second: a call with the arguments swapped does not compile. */
    template <std::integral Count, std::floating_point Value>
    bool writeValue(Count, Value) = delete;

    /** Drops up to n of the oldest held samples. */
    void consume(uint32_t n) noexcept
    {
        uint32_t const dropped = std::min(fill, n);
        readIndex += dropped;
        fill -= dropped;
    }

    /** Empties the FIFO. */
    void clear() noexcept { readIndex = fill = 0; }

    uint32_t freeSpace() const noexcept { return capacity - fill; }

    uint32_t numChannels;
    uint32_t capacity;
    /** Element of each channel array where the held samples start. */
    uint32_t readIndex = 0;
    /** Samples held per channel. */
    uint32_t fill = 0;
    std::vector<QVLArray<T>> channels;

private:
    /** Whether n more samples fit; moves the held run to the front when they would pass the storage's end. */
    bool makeRoom(uint32_t n) noexcept
    {
        if (n > freeSpace())
            return false;
        if (readIndex + fill + n > 2 * capacity)
        {
            for (auto& channel : channels)
                std::copy_n(channel.data() + readIndex, fill, channel.data());
            readIndex = 0;
        }
        return true;
    }
};
