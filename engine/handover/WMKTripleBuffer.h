#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

/**
    Hands the newest of a series of values from one writer thread to one reader
    thread without locks or waiting (owned by the processor; write on the thread
    that publishes, read on the one reading thread, e.g. the message thread or
    the render thread).

    Three slots circulate: the writer fills its own slot, the reader keeps the
    one it took, and the third is in transit. The slot in transit and the
    "not read yet" mark share one atomic word, so that handing a slot over and
    marking it fresh is a single exchange on either side; a read can never take
    a slot without also consuming its mark.

    Memory order: the writer copies into its slot and then exchanges the shared
    word with release, so a reader whose exchange (acquire) returns that slot sees
    the whole copy. The reader's exchange is also a release and the writer's an
    acquire, so the writer never overwrites the slot it gets back before the
    reader that gave it back has finished with it.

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
        slots[writeSlot] = value;
        std::uint32_t const previous = middleSlot.exchange(writeSlot | freshBit, std::memory_order_acq_rel);
        writeSlot = previous & indexMask;
    }

    /**
        Reader: the slot holding the newest publication and true when one arrived
        since the last read; otherwise the slot taken last (null before any) and false.
        The slot stays valid and unchanged until the next read.
    */
    std::pair<T const*, bool> read() noexcept
    {
        // Only the reader clears the mark, so a fresh word stays fresh until the exchange below.
        if ((middleSlot.load(std::memory_order_relaxed) & freshBit) == 0)
            return {lastRead.load(std::memory_order_relaxed), false};

        std::uint32_t const previous = middleSlot.exchange(readSlot, std::memory_order_acq_rel);
        readSlot = previous & indexMask;
        T const* const taken = &slots[readSlot];
        lastRead.store(taken, std::memory_order_relaxed);
        return {taken, true};
    }

private:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshBit = 4;

    std::array<T, 3> slots{};
    /** The reader's slot; reader only. */
    std::uint32_t readSlot = 2;
    /** The writer's slot; writer only. */
    std::uint32_t writeSlot = 0;
    /** The slot in transit, with freshBit set while its value has not been read. */
    std::atomic<std::uint32_t> middleSlot{1};
    /** The slot the reader took most recently, null before the first fresh read; reader side. */
    std::atomic<T const*> lastRead{nullptr};
};
