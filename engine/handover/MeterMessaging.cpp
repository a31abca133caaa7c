#include "engine/handover/MeterMessaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
/**
    Samples closer to zero than this (-140 dBFS, below what a 24-bit converter
    resolves and below every meter's scale) count as silence: the residue a
    chain of filters leaves after its input fell silent changes from block to
    block and shows on no meter.
*/
constexpr float kInaudible = 1.0e-7f;

/** FNV-1a over the samples' bits: any change to a stored record shows as a new digest. */
struct Digest
{
    std::uint64_t value = 14695981039346656037ull;

    void add(std::uint64_t word) noexcept { value = (value ^ word) * 1099511628211ull; }

    void add(float const* samples, std::uint32_t count) noexcept
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            float const sample = std::abs(samples[i]) < kInaudible ? 0.0f : samples[i];
            std::uint32_t bits = 0;
            std::memcpy(&bits, &sample, sizeof bits);
            add(bits);
        }
    }
};
} // namespace

MeterMessaging::MeterMessaging(std::uint32_t numIds_) : numIds(numIds_)
{
    stores.reserve(static_cast<std::size_t>(numIds) * slotsPerId);
    for (std::uint32_t id = 0; id < numIds; ++id)
        for (std::uint32_t slot = 0; slot < slotsPerId; ++slot)
            stores.try_emplace(Key{id, slot}, nullptr);

    storedDigests = std::make_unique<std::atomic<std::uint64_t>[]>(numIds);
    enableFlags.reserve(numIds);
    for (std::uint32_t id = 0; id < numIds; ++id)
        enableFlags.push_back({std::make_unique<std::atomic<bool>[]>(slotsPerId), slotsPerId});
}

MeterMessaging::~MeterMessaging()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        attached.exchange(false);
        closed.store(true);
    }
    for (auto& entry : enableFlags)
        for (std::uint32_t slot = 0; slot < entry.length; ++slot)
            entry.flags[slot].store(false);
    enableFlags.clear();
    consumers.clear();
    for (auto& [key, store] : stores)
        delete store.exchange(nullptr);
}

template <typename Record, typename DigestOf, typename Fill>
void MeterMessaging::post(std::uint32_t id, DigestOf const& digestOf, Fill const& fill) noexcept
{
    // In flight from here on; seq_cst, so that a registration that publishes a new
    // store and then reads an even count knows that this post will see the new store.
    postSequence.fetch_add(1, std::memory_order_seq_cst);
    if (!closed.load(std::memory_order_acquire) && enableFlags[id].flags[0].load(std::memory_order_acquire))
    {
        auto const entry = stores.find(Key{id, 0});
        if (entry != stores.end())
        {
            // A key registered for the other kind of record is not ours to write.
            if (auto* store = dynamic_cast<AtomicFIFODataStore<Record>*>(entry->second.load(std::memory_order_seq_cst)))
            {
                // A dropped record does not become the reference: the next one
                // stored is compared with what the consumers will really get.
                auto& stored = storedDigests[id];
                std::uint64_t const digest = digestOf();
                if (digest != stored.load(std::memory_order_relaxed))
                    changedData.store(true, std::memory_order_release);
                if (store->push(fill))
                    stored.store(digest, std::memory_order_relaxed);
                else
                    overflow.exchange(true);
            }
        }
    }
    // Release: the copy into the record happens before a registration that sees
    // this count destroys the store.
    postSequence.fetch_add(1, std::memory_order_release);
}

void MeterMessaging::postAudioBuffer(std::uint32_t id, QVLAudioBuffer<float> const* buffer, std::uint32_t numSamples) noexcept
{
    auto const digestOf = [&] {
        Digest digest;
        digest.add(numSamples);
        digest.add(buffer->numChannels);
        for (std::uint32_t c = 0; c < buffer->numChannels; ++c)
            if (buffer->channels[c] != nullptr)
                digest.add(buffer->channels[c], numSamples);
        return digest.value;
    };
    post<SharedMeterTypes::QVLAudioBufferMeter<float>>(id, digestOf, [&](SharedMeterTypes::QVLAudioBufferMeter<float>& record) {
        record.numSamples = numSamples;
        record.buffer->copyFrom(*buffer, numSamples);
    });
}

void MeterMessaging::postDataArray(float const* values, std::uint32_t count) noexcept
{
    auto const digestOf = [&] {
        Digest digest;
        digest.add(count);
        digest.add(values, count);
        return digest.value;
    };
    post<SharedMeterTypes::DataArray<float>>(MeterIds::calibration, digestOf, [&](SharedMeterTypes::DataArray<float>& record) {
        record.count = count;
        std::copy_n(values, count, record.values.get());
    });
}

template <typename Record, typename... RecordArgs>
void MeterMessaging::addConsumer(std::uint32_t id, std::function<void(MeterData const&)> consumer,
                                 RecordArgs const&... recordArgs)
{
    Key const key{id, 0};

    // Consumers of one key are called in registration order: insert after the
    // last equivalent entry (libstdc++ puts a plain insert in front of them).
    auto const [first, last] = consumers.equal_range(key);
    if (first == last)
    {
        consumers.emplace(key, std::move(consumer));
    }
    else
    {
        auto lastEquivalent = first;
        for (auto it = first; it != last; ++it)
            lastEquivalent = it;
        consumers.emplace_hint(lastEquivalent, key, std::move(consumer));
    }

    auto fresh = std::make_unique<AtomicFIFODataStore<Record>>(fifoCapacity, recordArgs...);
    DataStore* const previous = stores.find(key)->second.exchange(fresh.release(), std::memory_order_seq_cst);

    // A post that loaded the previous store may still be copying into it; one
    // that begins after the load below sees the new store.
    std::uint64_t const sequence = postSequence.load(std::memory_order_seq_cst);
    if ((sequence & 1) != 0)
        while (postSequence.load(std::memory_order_acquire) == sequence)
            std::this_thread::yield();
    delete previous;

    enableFlags[id].flags[0].store(true, std::memory_order_release);
    attached.exchange(true);
}

void MeterMessaging::addAudioBufferConsumer(std::uint32_t id, std::function<void(MeterData const&)> consumer,
                                            std::uint32_t const& numChannels, std::uint32_t const& blockSize)
{
    addConsumer<SharedMeterTypes::QVLAudioBufferMeter<float>>(id, std::move(consumer), numChannels, blockSize);
}

void MeterMessaging::addDataArrayConsumer(std::uint32_t id, std::function<void(MeterData const&)> consumer,
                                          std::uint32_t capacity)
{
    addConsumer<SharedMeterTypes::DataArray<float>>(id, std::move(consumer), capacity);
}

bool MeterMessaging::isAttached() const noexcept
{
    return attached.load();
}

bool MeterMessaging::hasChangedData() const noexcept
{
    return changedData.load(std::memory_order_acquire);
}

void MeterMessaging::dispatchPending()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Lowered before the records are taken: a change posted during the drain asks for the next one.
    changedData.store(false, std::memory_order_release);
    if (!attached.load())
        return;

    bool const skip = overflow.load();
    if (!consumers.empty())
    {
        for (auto& [key, slot] : stores)
        {
            DataStore* const store = slot.load(std::memory_order_acquire);
            if (store == nullptr)
                continue;
            auto const [first, last] = consumers.equal_range(key);
            if (first == last)
                continue;

            // Records that arrive during this drain wait for the next one.
            for (std::uint32_t n = store->numAvailable(); n > 0 && !store->isEmpty(); --n)
            {
                if (skip && store->numAvailable() != 1)
                {
                    store->pop();
                    continue;
                }
                MeterData const& record = store->front();
                for (auto consumer = first; consumer != last; ++consumer)
                    consumer->second(record);
                store->pop();
            }
        }
    }

    if (skip)
        overflow.exchange(false);
}

void MeterMessaging::detachAll() noexcept
{
    for (auto& entry : enableFlags)
        for (std::uint32_t slot = 0; slot < entry.length; ++slot)
            entry.flags[slot].store(false);
    consumers.clear();
    attached.exchange(false);
    closed.store(true);
}

void MeterMessaging::open() noexcept
{
    closed.store(false, std::memory_order_release);
}
