#pragma once

#include "vector/QVLArray.h"
#include "vector/QVLComplex.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

template <typename T>
class QVLAudioBuffer;

/**
    Copies n samples per channel from one buffer into another, converting the
    sample type where they differ: channel to channel for equal counts, a
    one-channel source into every channel, otherwise the first
    min(to.numChannels, from.numChannels) channels one to one. A channel that
    already is its own destination is left alone.
*/
template <typename From, typename To>
void convertChannels(QVLAudioBuffer<From> const& from, QVLAudioBuffer<To>& to, uint32_t n) noexcept;

/**
    A block of multichannel audio (built on the thread that builds its owner,
    read and written on the audio thread).

    An owning buffer keeps all channels in one zeroed, kernel-aligned
    allocation, channel c starting at storage + c × stride; a view owns no
    samples and points into another buffer's channels. Processing calls take
    `channels.data()` as their table of channel pointers. The fields are public
    because hosts wrap foreign memory by setting them directly; pointers into a
    buffer become invalid at allocate() and at assignment.
*/
template <typename T>
class QVLAudioBuffer
{
public:
    /** An empty buffer: numChannels null channel pointers and no storage until allocate(). */
    explicit QVLAudioBuffer(uint32_t channelCount) : numChannels(channelCount), channels(channelCount, nullptr) {}

    /** An owning buffer of zeroed samples; numSamples 0 with channels throws like allocate(0). */
    QVLAudioBuffer(uint32_t channelCount, uint32_t sampleCount) : QVLAudioBuffer(channelCount) { allocate(sampleCount); }

    /** A view of the source's channels range.first up to, not including, range.second. */
    QVLAudioBuffer(QVLAudioBuffer const& source, QVLRange<uint32_t> range) : stride(source.stride)
    {
        if (range.first > range.second || range.second > source.channels.size())
            throw std::out_of_range("QVLAudioBuffer: channel range outside the source");
        numChannels = range.second - range.first;
        channels.assign(source.channels.begin() + range.first, source.channels.begin() + range.second);
    }

    /** The same as default construction followed by assignment, so that a copy never points into its source's storage. */
    QVLAudioBuffer(QVLAudioBuffer const& other) : QVLAudioBuffer(0u) { *this = other; }

    QVLAudioBuffer& operator=(QVLAudioBuffer const& other)
    {
        if (this == &other)
            return *this;
        storage = other.storage;
        numSamples = other.numSamples;
        stride = other.stride;
        numChannels = other.numChannels;
        if (storage.empty())
        {
            channels = other.channels;
            return *this;
        }
        channels.assign(numChannels, nullptr);
        pointChannelsIntoStorage();
        return *this;
    }

    /**
        Replaces the storage by sampleCount zeroed samples per channel; old
        contents are not kept. 0 samples with channels throws std::out_of_range
        "QVLArray::at() : index is out of range" and leaves an empty buffer.
    */
    void allocate(uint32_t sampleCount)
    {
        std::fill(channels.begin(), channels.end(), nullptr);
        numSamples = 0;
        stride = 0;
        uint32_t const newStride = strideFor(sampleCount);
        storage.allocateArray(numChannels * newStride);
        storage.clear();
        stride = newStride;
        numSamples = sampleCount;
        pointChannelsIntoStorage();
    }

    /**
        Copies n samples per channel: channel to channel for equal counts, a
        one-channel source into every channel, otherwise the first
        min(numChannels, source.numChannels) channels one to one.
    */
    void copyFrom(QVLAudioBuffer const& source, uint32_t n) noexcept { convertChannels(source, *this, n); }

    /** Samples per channel asked for at the last allocation; 0 for a view. */
    uint32_t numSamples = 0;
    /** Distance between channel starts: numSamples rounded up to whole alignment units. */
    uint32_t stride = 0;
    uint32_t numChannels = 0;
    std::vector<T*> channels;
    QVLArray<T> storage;

private:
    /** The smallest number of samples whose size is a whole multiple of the kernel alignment. */
    static uint32_t alignmentUnit()
    {
        auto const bytes = std::lcm(static_cast<uint32_t>(vQVL_currentSIMD->getAlignment()), static_cast<uint32_t>(sizeof(T)));
        return bytes / static_cast<uint32_t>(sizeof(T));
    }

    static uint32_t strideFor(uint32_t sampleCount)
    {
        uint32_t const unit = alignmentUnit();
        return (sampleCount + unit - 1) / unit * unit;
    }

    /** Every channel start goes through the bounds check of the storage. */
    void pointChannelsIntoStorage()
    {
        for (uint32_t c = 0; c < numChannels; ++c)
            channels[c] = &storage.at(static_cast<unsigned long>(c) * stride);
    }
};

template <typename From, typename To>
void convertChannels(QVLAudioBuffer<From> const& from, QVLAudioBuffer<To>& to, uint32_t n) noexcept
{
    bool const spread = from.numChannels == 1 && to.numChannels != 1;
    uint32_t const count = spread ? to.numChannels : std::min(to.numChannels, from.numChannels);
    for (uint32_t c = 0; c < count; ++c)
    {
        From const* source = from.channels[spread ? 0 : c];
        if (static_cast<void const*>(source) != static_cast<void const*>(to.channels[c]))
            vQVL_vCopy(source, to.channels[c], n);
    }
}
