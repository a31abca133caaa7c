/*
 * Keeps a short list of latencies behind one lock, keyed by configuration and factor together;
 * record replaces and evicts entries, find only reads.
 */
#include "engine/host/QVLEngineLatencyMemo.h"

#include <algorithm>

void QVLEngineLatencyMemo::record(QVLAbstractDSP::HostConfig const& config, uint32_t factor,
                                  QVLAbstractDSP::Latency latency) noexcept
{
    try
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto const same = [&](Entry const& e) { return e.factor == factor && e.config == config; };
        // Removing the old entry first keeps one per key and moves a key recorded again to the
        // newest place.
        mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(), same), mEntries.end());
        // With 8 keys held, a ninth drops the oldest; recording one of the 8 again drops no other.
        if (mEntries.size() >= kMaxEntries)
            mEntries.erase(mEntries.begin());
        mEntries.push_back({config, factor, latency});
    }
    catch (...)
    {
        // Unremembered, the latency is learnt by building an engine, as without a memo.
    }
}

std::optional<QVLAbstractDSP::Latency> QVLEngineLatencyMemo::find(QVLAbstractDSP::HostConfig const& config,
                                                                  uint32_t factor) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (Entry const& e : mEntries)
        if (e.factor == factor && e.config == config)
            return e.latency;
    return std::nullopt;
}
