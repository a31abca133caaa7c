#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLCircularBuffer.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"
#include "vector/vQVL_Platform.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    Multichannel delay by whole samples over a sliding ring (prepared on the
    owner's set-up thread, written and read on the audio thread).

    Per block: write() the block, then read() it back; a read always refers to
    the most recent write and gives output[i] = input[i − (delay + baseDelay)],
    reaching into earlier blocks where needed. The ring holds maxDelay +
    blockSize samples, so delay + baseDelay must not exceed maxDelay and n must
    not exceed blockSize. Not a resettable module: owners call clear().
*/
template <typename T>
class QVLDelay
{
public:
    QVLDelay() = default;

    QVLDelay(QVLDelay const&) = delete;
    QVLDelay& operator=(QVLDelay const&) = delete;

    /**
        Sizes the delay and fills it with silence, discarding the history.
        Throws std::bad_alloc; the old ring then stays in place, and a delay
        whose scratch could not be sized is left unprepared.
    */
    bool prepare(uint32_t numChannels, uint32_t blockSize, uint32_t maxDelay)
    {
        auto newRing = std::make_unique<QVLCircularBuffer<T>>(numChannels, maxDelay + blockSize, true);
        prepared = false;
        work.allocateArray(blockSize);
        work.clear();
        ring = std::move(newRing);
        prepared = true;
        return true;
    }

    /** Back to silence without reallocating; nothing before prepare(). */
    virtual void clear() noexcept
    {
        if (ring)
            ring->clear();
    }

    /** Fills the whole history with value, so every read returns it until new input arrives; nothing before prepare(). */
    virtual void prime(T value) noexcept
    {
        if (ring)
            ring->writeValue(value, ring->capacity);
    }

    virtual ~QVLDelay() = default;

    /** Appends the first n samples of every ring channel; false only when n exceeds the capacity. */
    virtual bool write(QVLAudioBuffer<T> const& input, uint32_t n) noexcept
    {
        return ring->write(input.channels.data(), 0, n);
    }

    /** The one-channel form, for a delay prepared with one channel. */
    virtual bool write(QVLArray<T> const& input, uint32_t n) noexcept
    {
        T const* channel = input.data();
        return ring->write(&channel, 0, n);
    }

    /** Every output channel c from ring channel c, delay + baseDelay samples back. */
    virtual void read(uint32_t delay, QVLAudioBuffer<T>& output, uint32_t n) noexcept
    {
        for (uint32_t c = 0; c < output.numChannels; ++c)
            readChannel(c, delay, output.channels[c], n);
    }

    /** The same with delays[c] for channel c. */
    virtual void read(std::vector<uint32_t> const& delays, QVLAudioBuffer<T>& output, uint32_t n) noexcept
    {
        for (uint32_t c = 0; c < output.numChannels; ++c)
            readChannel(c, delays[c], output.channels[c], n);
    }

    /** Ring channel 0 only. */
    virtual void read(uint32_t delay, QVLArray<T>& output, uint32_t n) noexcept { readChannel(0, delay, output.data(), n); }

    /** Ring channel 0 only. */
    virtual void read(uint32_t delay, T* output, uint32_t n) noexcept { readChannel(0, delay, output, n); }

    /**
        output[i] = the sample delays[i] + baseDelay positions before sample i
        of the newest block, the position truncated towards older samples (a
        delay of 2.3 reads 3 back). source and base are what a read uses: ring
        channel + readIndex, and ring->distanceToLastWrite().
    */
    virtual void readPerSample(T const* source, T const* delays, T* output, uint32_t n, T base) noexcept
    {
        vQVL_vRamp(T(0), T(1), work.data(), n);
        vQVL_currentSIMD->vSub(work.data(), delays, work.data(), n);
        vQVL_currentSIMD->vsAdd(work.data(), base - static_cast<T>(baseDelay), work.data(), n);
        vQVL_vIndex(source, work.data(), output, n);
    }

    /** Copies n samples starting delay + baseDelay before source + distance. */
    virtual void copyDelayed(T const* source, uint32_t distance, uint32_t delay, T* output, uint32_t n) noexcept
    {
        vQVL_vCopy(source + distance - (delay + baseDelay), output, n);
    }

    /** Added to every delay; owners set it directly. */
    uint32_t baseDelay = 0;
    /** Sliding ring of maxDelay + blockSize samples per channel; none before prepare(). */
    std::unique_ptr<QVLCircularBuffer<T>> ring;
    /** Positions for readPerSample(), blockSize long. */
    QVLArray<T> work;
    bool prepared = false;

private:
    void readChannel(uint32_t c, uint32_t delay, T* output, uint32_t n) noexcept
    {
        T const* source = ring->channels[c].data() + ring->readIndex;
        copyDelayed(source, ring->distanceToLastWrite(), delay, output, n);
    }
};
