#pragma once

#include "engine/host/QVLAbstractDSP.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

/**
    The latencies that engines of one kind had for the host configurations
    and factors they were built with (any thread that builds engines; one
    memo per engine kind for the process).

    An engine whose latency follows from its configuration and factor alone
    records its own here when built and answers latencyWithFactor() from it.
    A DSP host with HQ off needs the HQ engine's latency only to size its dry
    delay; building that engine to learn it would make a prepared instance
    hold far more for a moment than it keeps, and the allocator keeps that
    peak resident. The latest few configurations are kept.
*/
class QVLEngineLatencyMemo
{
public:
    /** Remembers the latency of an engine built for config with factor; a failure only forgets. */
    void record(QVLAbstractDSP::HostConfig const& config, uint32_t factor, QVLAbstractDSP::Latency latency) noexcept;
    /** The latency recorded for config and factor, if any. */
    std::optional<QVLAbstractDSP::Latency> find(QVLAbstractDSP::HostConfig const& config, uint32_t factor) const;

private:
    struct Entry
    {
        QVLAbstractDSP::HostConfig config;
        uint32_t factor;
        QVLAbstractDSP::Latency latency;
    };

    static constexpr size_t kMaxEntries = 8;

    mutable std::mutex mLock;
    /** Oldest first. */
    std::vector<Entry> mEntries;
};
