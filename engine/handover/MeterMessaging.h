#pragma once

#include "engine/handover/AtomicFIFODataStore.h"
#include "engine/handover/DataStore.h"
#include "engine/handover/MeterData.h"
#include "engine/handover/MeterIds.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "engine/handover/SharedMeterTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

/**
    Carries meter blocks from the audio thread to the editor's meter consumers
    (owned by a DSP engine; posts on the audio thread; registration, drain,
    detachAll and open on the render thread).

    Each meter key (id, slot) has one store, a lock-free ring of preallocated
    records; the editor registers a consumer per id, which creates that id's
    store, and drains the transport once per frame. Posting is refused while the
    transport is closed or the id is not enabled. A post into a full store is
    dropped and raises the overflow flag; the next drain then hands each
    consumer only the newest record of its store.

    Every key exists from construction on, so the map never changes shape and
    the audio thread can look keys up without a lock; a key's store pointer is
    published atomically (seq_cst exchange by registration, seq_cst load by a
    post). Registration may replace a store while a post that already passed the
    checks is writing into the old one (the editor closed and reopened during
    playback): every post counts itself in flight (postSequence odd), and
    registration, after publishing the new store, waits for a post that was in
    flight at that moment to finish before it destroys the old store. Later
    posts already see the new store. The wait is bounded by one post.
*/
class MeterMessaging
{
public:
    /** A transport for meter ids 0 to numIds - 1, each with 20 slots; closed and detached. */
    explicit MeterMessaging(std::uint32_t numIds);
    ~MeterMessaging();

    MeterMessaging(MeterMessaging const&) = delete;
    MeterMessaging& operator=(MeterMessaging const&) = delete;

    /**
        Audio thread: copies numSamples samples of every channel of buffer into the
        next record of (id, 0), with the audio buffer's channel rule. numSamples
        must not exceed the block size the records were built for.
    */
    void postAudioBuffer(std::uint32_t id, QVLAudioBuffer<float> const* buffer, std::uint32_t numSamples) noexcept;

    /** Audio thread: copies count values into the next record of (MeterIds::calibration, 0); count must not exceed the records' size. */
    void postDataArray(float const* values, std::uint32_t count) noexcept;

    /**
        Render thread: adds consumer for (id, 0) and gives that key a new store of
        audio records of numChannels x blockSize. A store it replaces loses its
        pending records. Throws std::bad_alloc (or what QVLAudioBuffer::allocate
        throws); the consumer then stays added and the key keeps its store.
    */
    void addAudioBufferConsumer(std::uint32_t id, std::function<void(MeterData const&)> consumer,
                                std::uint32_t const& numChannels, std::uint32_t const& blockSize);

    /** Render thread: the same with a store of number arrays that hold capacity values. */
    void addDataArrayConsumer(std::uint32_t id, std::function<void(MeterData const&)> consumer, std::uint32_t capacity);

    /** Render thread: registers element's handler (its result ignored) as an audio consumer of id. */
    template <typename E, typename R>
    void addElementConsumer(std::uint32_t id, R (E::*handler)(MeterData const&), std::shared_ptr<E> element,
                            std::uint32_t const& numChannels, std::uint32_t const& blockSize)
    {
        std::function<void(MeterData const&)> consumer = std::bind(handler, element, std::placeholders::_1);
        addAudioBufferConsumer(id, std::move(consumer), numChannels, blockSize);
    }

    /** Any thread: a consumer has registered since the last detach. */
    bool isAttached() const noexcept;

    /**
        Any thread: since the last drain began, a record was offered (stored,
        or dropped from a full store) whose samples differ from the last
        record stored under its id; samples below -140 dBFS count as zero. A
        stream that repeats itself (silence, a filter's vanishing residue, a
        steady gain) raises nothing, so the editor can leave its meters
        undrawn while nothing they show could move.
    */
    bool hasChangedData() const noexcept;

    /**
        Render thread, once per frame: hands each pending record, oldest first, to
        every consumer of its key in registration order; after an overflow only
        the newest record of each store. A consumer's exception leaves this call
        with the mutex released; its record stays at the front for the next drain
        and the overflow flag stays as it was.
    */
    void dispatchPending();

    /** Render thread: disables every id, removes every consumer, clears attached and closes. */
    void detachAll() noexcept;

    /** Render thread: accepts posts again, after the consumers have registered. */
    void open() noexcept;

private:
    struct Key
    {
        std::uint32_t id;
        std::uint32_t slot;
        bool operator==(Key const&) const noexcept = default;
    };

    struct KeyHash
    {
        std::size_t operator()(Key const& key) const noexcept { return key.id ^ key.slot; }
    };

    /** One enable flag per slot of an id. */
    struct EnableFlags
    {
        std::unique_ptr<std::atomic<bool>[]> flags;
        std::uint32_t length;
    };

    static constexpr std::uint32_t slotsPerId = 20;

    template <typename Record, typename... RecordArgs>
    void addConsumer(std::uint32_t id, std::function<void(MeterData const&)> consumer, RecordArgs const&... recordArgs);

    /** digestOf() gives the digest of the samples fill copies; it runs only for a post that is taken. */
    template <typename Record, typename DigestOf, typename Fill>
    void post(std::uint32_t id, DigestOf const& digestOf, Fill const& fill) noexcept;

    /** Each key's store, owned through the raw pointer; null until a registration. */
    std::unordered_map<Key, std::atomic<DataStore*>, KeyHash> stores;
    std::unordered_multimap<Key, std::function<void(MeterData const&)>, KeyHash> consumers;
    std::vector<EnableFlags> enableFlags;
    /** Capacity of every store that registration creates. */
    std::uint32_t const fifoCapacity = 46;
    std::uint32_t const numIds;
    /** Per id: the digest of the samples last stored; audio thread only (atomic for the vector's sake). */
    std::unique_ptr<std::atomic<std::uint64_t>[]> storedDigests;
    /** Raised by a post whose digest differs from its id's stored one; lowered when a drain begins. */
    std::atomic<bool> changedData{false};
    std::atomic<bool> overflow{false};
    std::atomic<bool> attached{false};
    /** Posting refused; written on the render thread, read by every post. */
    std::atomic<bool> closed{true};
    /** Incremented when a post begins and when it ends: odd while a post is in flight. */
    std::atomic<std::uint64_t> postSequence{0};
    /** Held by the drain and by destruction. */
    std::mutex mutex;
};
