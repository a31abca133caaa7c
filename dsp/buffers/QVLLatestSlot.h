#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/**
    Three values of T handed from one writing thread to one reading thread,
    the latest wins (built on any thread; one writer thread and one reader
    thread afterwards; neither ever waits, allocates or locks).

    The writer fills back() and publishes it; the reader takes the latest
    published value into front(), which stays its own until its next take.
    A value published twice before a take is replaced, never queued.

    Roles and memory order: the middle index and its fresh bit live in one
    atomic. publish() exchanges back for middle with acq_rel: the release
    makes the writer's writes to the slot visible to the reader that takes
    it, the acquire makes the reader's last reads of its old front, which
    comes back as the writer's new back, happen before the writer refills it.
    take() exchanges front for middle the same way.
*/
template <typename T>
class QVLLatestSlot
{
public:
    QVLLatestSlot() = default;
    QVLLatestSlot(QVLLatestSlot const&) = delete;
    QVLLatestSlot& operator=(QVLLatestSlot const&) = delete;

    /** Writer: the value it fills next. */
    T& back() noexcept { return mSlots[mBack]; }

    /** Writer: hands back() over; the reader's next take() gets it unless a newer one comes first. */
    void publish() noexcept
    {
        uint32_t const old = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel);
        mBack = old & kIndex;
    }

    /** Reader: true when a value was published since the last take; front() then holds the latest. */
    bool take() noexcept
    {
        if ((mMiddle.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        uint32_t const old = mMiddle.exchange(mFront, std::memory_order_acq_rel);
        mFront = old & kIndex;
        return true;
    }

    /** Reader: the value of the latest take. */
    T& front() noexcept { return mSlots[mFront]; }

private:
    static constexpr uint32_t kIndex = 3;
    static constexpr uint32_t kFresh = 4;

    std::array<T, 3> mSlots {};
    uint32_t mBack = 0;  // writer's own
    uint32_t mFront = 1; // reader's own
    std::atomic<uint32_t> mMiddle {2};
};
