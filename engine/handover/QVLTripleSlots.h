#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/**
    The three slots and the one-word exchange under the lock-free hand-overs
    (WMKTripleBuffer, QVLDataMover): one writer thread publishes, one reader
    thread takes the newest publication, neither waits.

    Three slots circulate: the writer fills its own slot, the reader keeps the
    one it took, and the third is in transit. The slot in transit and the
    "not read yet" mark share one atomic word, so that handing a slot over and
    marking it fresh is a single exchange on either side; a read can never take
    a slot without also consuming its mark, and a publication can never land
    between the two.

    Memory order: the writer fills its slot and then exchanges the shared word
    with release, so a reader whose exchange (acquire) returns that slot sees the
    whole copy. The reader's exchange is also a release and the writer's an
    acquire, so the writer never fills the slot it gets back before the reader
    that gave it back has finished with it.
*/
template <typename T>
class QVLTripleSlots
{
public:
    QVLTripleSlots() = default;
    QVLTripleSlots(QVLTripleSlots const&) = delete;
    QVLTripleSlots& operator=(QVLTripleSlots const&) = delete;

    /** Writer: the slot the next publication is filled into; nobody else touches it. */
    T& writerSlot() noexcept { return slots[writeSlot]; }

    /**
        Writer: hands the filled writer slot over as the newest publication and
        takes the slot in transit in exchange. True when the previous publication
        had been taken by the reader, false when this one replaces it unread.
    */
    bool publish() noexcept
    {
        std::uint32_t const previous = middleSlot.exchange(writeSlot | freshBit, std::memory_order_acq_rel);
        writeSlot = previous & indexMask;
        return (previous & freshBit) == 0;
    }

    /**
        Reader: the slot of the newest publication when one arrived since the last
        take, otherwise null. The slot stays valid and unchanged until the next
        take that returns a slot.
    */
    T const* takeNewest() noexcept
    {
        // Only the reader clears the mark, so a fresh word stays fresh until the exchange below.
        if ((middleSlot.load(std::memory_order_relaxed) & freshBit) == 0)
            return nullptr;

        std::uint32_t const previous = middleSlot.exchange(readSlot, std::memory_order_acq_rel);
        readSlot = previous & indexMask;
        return &slots[readSlot];
    }

    /** Any thread: the newest publication has not been taken by the reader yet. */
    bool unread() const noexcept { return (middleSlot.load(std::memory_order_acquire) & freshBit) != 0; }

private:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshBit = 4;

    std::array<T, 3> slots{};
    /** The reader's slot; reader only. */
    std::uint32_t readSlot = 2;
    /** The writer's slot; writer only. */
    std::uint32_t writeSlot = 0;
    /** The slot in transit, with freshBit set while its value has not been taken. */
    std::atomic<std::uint32_t> middleSlot{1};
};
