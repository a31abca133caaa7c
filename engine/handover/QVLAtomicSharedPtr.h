#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

/**
    A shared pointer that several threads load, store and exchange (any
    thread; never allocates). The same operations as
    std::atomic<std::shared_ptr<T>>, over a lock bit held only while the
    pointer is copied or swapped.

    libstdc++ 12's std::atomic<std::shared_ptr> releases its lock bit after a
    load with a relaxed store, so a load's read of the pointer is not ordered
    before the next store's write, which ThreadSanitizer reports as a race.
    Here taking the bit acquires and clearing it releases, whatever the
    operation. The memory-order arguments are accepted for the same call
    shapes; every operation is at least acquire-release. The pointer that a
    store replaces is released after the bit is cleared.
*/
template <typename T>
class QVLAtomicSharedPtr
{
public:
    QVLAtomicSharedPtr() noexcept = default;
    explicit QVLAtomicSharedPtr(std::shared_ptr<T> initial) noexcept : mValue(std::move(initial)) {}

    QVLAtomicSharedPtr(QVLAtomicSharedPtr const&) = delete;
    QVLAtomicSharedPtr& operator=(QVLAtomicSharedPtr const&) = delete;

    std::shared_ptr<T> load(std::memory_order = std::memory_order_seq_cst) const noexcept
    {
        Hold const hold(mLock);
        return mValue;
    }

    void store(std::shared_ptr<T> value, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        exchange(std::move(value), order);
    }

    std::shared_ptr<T> exchange(std::shared_ptr<T> value, std::memory_order = std::memory_order_seq_cst) noexcept
    {
        {
            Hold const hold(mLock);
            mValue.swap(value);
        }
        return value;
    }

private:
    class Hold
    {
    public:
        explicit Hold(std::atomic_flag& lock) noexcept : mLock(lock)
        {
            while (mLock.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Hold() { mLock.clear(std::memory_order_release); }
        Hold(Hold const&) = delete;
        Hold& operator=(Hold const&) = delete;

    private:
        std::atomic_flag& mLock;
    };

    mutable std::atomic_flag mLock = ATOMIC_FLAG_INIT;
    std::shared_ptr<T> mValue;
};
