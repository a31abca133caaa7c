#pragma once

#include "engine/handover/QVLTripleSlots.h"

#include <atomic>
#include <type_traits>
#include <utility>

/**
    Hands the newest of a series of values from one writer thread to one reader
    thread without locks or waiting (owned by the processor; write on the thread
    that publishes, read on the one reading thread, e.g. the message thread or
    the render thread).

    The slots and their exchange, with its memory orders, are QVLTripleSlots':
    a write copies into the writer's slot and hands it over in one exchange, a
    read takes the newest slot and its "not read yet" mark in one exchange.

    Before the first publication a read returns null, not fresh. A read after a
    publication returns the newest value, fresh; a read with nothing new returns
    the slot taken last, not fresh. A reader takes a result when it is fresh, or
    when it holds no record yet and the result is not null.
*/
template <typename T>
class WMKTripleBuffer
{
public:
    WMKTripleBuffer() = default;
    WMKTripleBuffer(WMKTripleBuffer const&) = delete;
    WMKTripleBuffer& operator=(WMKTripleBuffer const&) = delete;

    /** Writer: publishes a copy of value; an unread earlier value is replaced. */
    void write(T const& value) noexcept(std::is_nothrow_copy_assignable_v<T>)
    {
        slots.writerSlot() = value;
        slots.publish();
    }

    /**
        Reader: the slot holding the newest publication and true when one arrived
        since the last read; otherwise the slot taken last (null before any) and false.
        The slot stays valid and unchanged until the next read.
    */
    std::pair<T const*, bool> read() noexcept
    {
        T const* const taken = slots.takeNewest();
        if (taken == nullptr)
            return {lastRead.load(std::memory_order_relaxed), false};
        lastRead.store(taken, std::memory_order_relaxed);
        return {taken, true};
    }

    /** Any thread: a publication has arrived that the reader has not taken yet. */
    bool unread() const noexcept { return slots.unread(); }

private:
    QVLTripleSlots<T> slots;
    /** The slot the reader took most recently, null before the first fresh read; reader side. */
    std::atomic<T const*> lastRead{nullptr};
};
