#pragma once

// Feeds visual elements their meter streams through the real transport:
// the element's handler is registered as in the product, blocks are posted
// as the audio thread posts them and handed over by the frame's drain.

#include "dsp/buffers/QVLAudioBuffer.h"
#include "engine/handover/MeterData.h"
#include "engine/handover/MeterIds.h"
#include "engine/handover/MeterMessaging.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace meter_feed
{

/** One transport with the product's 12 meter ids; consumers registered through it, posts and drains. */
class MeterFeed
{
public:
    /** Registers element's handler for audio blocks of id, opened for posting. */
    template <typename E, typename R>
    void attachAudio(std::shared_ptr<E> element, R (E::*handler)(MeterData const&), std::uint32_t id,
                     std::uint32_t numChannels, std::uint32_t blockSize)
    {
        mTransport.addElementConsumer(id, handler, std::move(element), numChannels, blockSize);
        mTransport.open();
    }

    /** Registers element's handler for the calibration pairs, opened for posting. */
    template <typename E, typename R>
    void attachPair(std::shared_ptr<E> element, R (E::*handler)(MeterData const&))
    {
        std::function<void(MeterData const&)> consumer = [element, handler](MeterData const& record) {
            ((*element).*handler)(record);
        };
        mTransport.addDataArrayConsumer(MeterIds::calibration, std::move(consumer), 2);
        mTransport.open();
    }

    /** Posts the first n samples of every channel of block to id. */
    void post(std::uint32_t id, QVLAudioBuffer<float> const& block, std::uint32_t n)
    {
        mTransport.postAudioBuffer(id, &block, n);
    }

    /** Posts {level, samples} as a calibration pair. */
    void postPair(float level, float samples)
    {
        float const values[2] = {level, samples};
        mTransport.postDataArray(values, 2);
    }

    /** The frame's drain: every pending record reaches its handler. */
    void dispatch() { mTransport.dispatchPending(); }

    MeterMessaging& transport() { return mTransport; }

private:
    MeterMessaging mTransport{12};
};

/** A block of numChannels x n samples, each channel filled by fill(channel, sample index). */
inline QVLAudioBuffer<float> makeBlock(std::uint32_t numChannels, std::uint32_t n,
                                       std::function<float(std::uint32_t, std::uint32_t)> const& fill)
{
    QVLAudioBuffer<float> block(numChannels, n);
    for (std::uint32_t c = 0; c < numChannels; ++c)
        for (std::uint32_t i = 0; i < n; ++i)
            block.channels[c][i] = fill(c, i);
    return block;
}

} // namespace meter_feed
