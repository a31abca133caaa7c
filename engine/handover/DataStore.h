#pragma once

#include "engine/handover/MeterData.h"

#include <cstdint>

/**
    The consumer's view of one meter store (the render thread drains it; the
    audio thread fills it through the concrete store).
*/
class DataStore
{
public:
    virtual ~DataStore() = default;
    virtual bool isEmpty() const noexcept = 0;
    /** The oldest pending record; only while not empty. It stays unchanged until pop. */
    virtual MeterData const& front() const noexcept = 0;
    /** Releases the oldest pending record to the producer; only while not empty. */
    virtual void pop() noexcept = 0;
    virtual std::uint32_t numAvailable() const noexcept = 0;
};
