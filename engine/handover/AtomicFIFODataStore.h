#pragma once

#include "engine/handover/DataStore.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

/**
    A single-producer single-consumer ring of preallocated meter records (built on
    the render thread; the audio thread fills, the render thread drains).

    Records are built once, at construction, and then overwritten in place, so
    the producer never allocates. One slot always stays empty: with capacity
    slots at most capacity - 1 records are pending.

    Memory order: each side writes only its own index. The producer loads the
    read index with acquire, fills the record at the write index and then stores
    the advanced write index with release; the consumer loads the write index
    with acquire, reads the record at the read index and then stores the advanced
    read index with release. So a record is seen whole and is never overwritten
    while it is being read.
*/
template <typename T>
class AtomicFIFODataStore : public DataStore
{
public:
    /** max(recordsPerStore, 2) slots, each holding a record built from recordArgs. */
    template <typename... Args>
    explicit AtomicFIFODataStore(std::uint32_t recordsPerStore, Args const&... recordArgs)
        : capacity(std::max<std::uint32_t>(recordsPerStore, 2))
    {
        storage.reserve(capacity);
        for (std::uint32_t i = 0; i < capacity; ++i)
            storage.emplace_back(recordArgs...);
    }

    AtomicFIFODataStore(AtomicFIFODataStore const&) = delete;
    AtomicFIFODataStore& operator=(AtomicFIFODataStore const&) = delete;

    bool isEmpty() const noexcept override
    {
        return readIndex.load(std::memory_order_relaxed) == writeIndex.load(std::memory_order_acquire);
    }

    MeterData const& front() const noexcept override { return storage[readIndex.load(std::memory_order_relaxed)]; }

    void pop() noexcept override
    {
        readIndex.store(advance(readIndex.load(std::memory_order_relaxed)), std::memory_order_release);
    }

    std::uint32_t numAvailable() const noexcept override
    {
        std::uint32_t const r = readIndex.load(std::memory_order_relaxed);
        std::uint32_t const w = writeIndex.load(std::memory_order_acquire);
        return w >= r ? w - r : w + capacity - r;
    }

    /** Producer: true when a push would be dropped. */
    bool isFull() const noexcept
    {
        return advance(writeIndex.load(std::memory_order_relaxed)) == readIndex.load(std::memory_order_acquire);
    }

    /**
        Producer: when not full, lets fill overwrite the record at the write index
        in place and then publishes it; when full, writes nothing and returns false.
    */
    template <typename Fill>
    bool push(Fill&& fill) noexcept
    {
        std::uint32_t const w = writeIndex.load(std::memory_order_relaxed);
        std::uint32_t const next = advance(w);
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        fill(storage[w]);
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

private:
    std::uint32_t advance(std::uint32_t index) const noexcept { return index + 1 == capacity ? 0 : index + 1; }

    std::uint32_t const capacity;
    /** Written only by the consumer. */
    std::atomic<std::uint32_t> readIndex{0};
    /** Written only by the producer. */
    std::atomic<std::uint32_t> writeIndex{0};
    std::vector<T> storage;
};
