#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace wmk_command_ring_detail
{
template <typename>
inline constexpr bool isStdFunction = false;

template <typename Signature>
inline constexpr bool isStdFunction<std::function<Signature>> = true;
} // namespace wmk_command_ring_detail

/**
    Carries work from one thread to another without locks (lives with its owner;
    push runs on the one producer thread, drain and discardAll on the one consumer thread).

    An item is a callable taking the consumer's object, T*, and returning nothing.
    The producer pushes items; the consumer drains the ring and runs every waiting
    item, in posting order, with its own object. Of the 100 slots 99 can wait at
    once, since a full ring and an empty ring must differ; a push onto a full ring
    drops the new item silently. The ring never blocks, and its slots are allocated
    once, at construction. An item keeps its callable in fixed inline storage, so
    pushing a callable allocates nothing beyond what copying its captures needs (a
    callable that does not fit does not compile).

    Memory order: the producer writes slot[writeIndex] and then stores writeIndex
    with release; the consumer loads writeIndex with acquire before it reads the
    slot, runs the item and then stores readIndex with release; the producer loads
    readIndex with acquire before it overwrites a slot. So a slot is never
    overwritten while it is being run, and the callable that a slot held before is
    destroyed on the producer's thread when the slot is reused.

    Posting rule: a producer pushes only while mayPost() holds, that is while the
    ring needs no consumer or its consumer has marked itself active. A refused
    item is dropped like one that does not fit.
*/
template <typename T>
class WMKCommandRing
{
public:
    /** A callable void(T*) in fixed inline storage, possibly empty (made on the producer thread, run on the consumer thread). */
    class Item
    {
    public:
        /** Bytes of inline storage; a callable's captures must fit into them. */
        static constexpr std::size_t inlineSize = 64;

        Item() noexcept = default;
        Item(std::nullptr_t) noexcept {}

        template <typename F>
            requires(!std::is_same_v<std::remove_cvref_t<F>, Item> && std::is_invocable_r_v<void, std::decay_t<F>&, T*>)
        Item(F&& callable) noexcept(std::is_nothrow_constructible_v<std::decay_t<F>, F&&>)
        {
            using Stored = std::decay_t<F>;
            static_assert(sizeof(Stored) <= inlineSize, "the callable's captures do not fit into an item");
            static_assert(alignof(Stored) <= alignof(std::max_align_t), "the callable is over-aligned");
            static_assert(std::is_nothrow_move_constructible_v<Stored>, "the callable must move without throwing");
            static_assert(std::is_copy_constructible_v<Stored>, "the callable must be copyable");
            if (isNull(callable))
                return;
            ::new (static_cast<void*>(storage)) Stored(std::forward<F>(callable));
            ops = &opsFor<Stored>;
        }

        Item(Item const& other)
        {
            if (other.ops != nullptr)
            {
                other.ops->copy(other.storage, storage);
                ops = other.ops;
            }
        }

        Item(Item&& other) noexcept { takeFrom(other); }

        Item& operator=(Item const& other)
        {
            if (this != &other)
                *this = Item(other);
            return *this;
        }

        Item& operator=(Item&& other) noexcept
        {
            if (this != &other)
            {
                reset();
                takeFrom(other);
            }
            return *this;
        }

        Item& operator=(std::nullptr_t) noexcept
        {
            reset();
            return *this;
        }

        ~Item() { reset(); }

        explicit operator bool() const noexcept { return ops != nullptr; }

        /** Calls the callable; the item must not be empty. */
        void operator()(T* owner) { ops->invoke(storage, owner); }

    private:
        struct Ops
        {
            void (*invoke)(void* callable, T* owner);
            void (*copy)(void const* from, void* to);
            void (*relocate)(void* from, void* to) noexcept;
            void (*destroy)(void* callable) noexcept;
        };

        template <typename F>
        static constexpr Ops opsFor{
            [](void* callable, T* owner) { std::invoke(*static_cast<F*>(callable), owner); },
            [](void const* from, void* to) { ::new (to) F(*static_cast<F const*>(from)); },
            [](void* from, void* to) noexcept
            {
                ::new (to) F(std::move(*static_cast<F*>(from)));
                static_cast<F*>(from)->~F();
            },
            [](void* callable) noexcept { static_cast<F*>(callable)->~F(); },
        };

        template <typename F>
        static bool isNull(F const& callable) noexcept
        {
            if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>)
                return callable == nullptr;
            else if constexpr (wmk_command_ring_detail::isStdFunction<F>)
                return !callable;
            else
                return false;
        }

        void takeFrom(Item& other) noexcept
        {
            if (other.ops != nullptr)
            {
                other.ops->relocate(other.storage, storage);
                ops = other.ops;
                other.ops = nullptr;
            }
        }

        void reset() noexcept
        {
            if (ops != nullptr)
            {
                ops->destroy(storage);
                ops = nullptr;
            }
        }

        alignas(std::max_align_t) std::byte storage[inlineSize];
        Ops const* ops = nullptr;
    };

    /** Number of slots; at most capacity - 1 items wait at once. */
    static constexpr std::uint32_t capacity = 100;

    // The indexes, the slots and the consumer's clock sit on their own cache
    // lines, so that the producer's and the consumer's writes do not contend.

    /** Next slot to run; written only by the consumer. */
    alignas(64) std::atomic<std::uint32_t> readIndex{0};
    /** Next slot to fill; written only by the producer. */
    alignas(64) std::atomic<std::uint32_t> writeIndex{0};

private:
    alignas(64) std::vector<Item> slots;

public:
    /** True for a ring whose consumer may be absent; such a ring takes items only while consumerActive is set. */
    bool const requiresConsumer;
    /** Set by the consumer when it drains, cleared by its owner when it goes away. */
    std::atomic<bool> consumerActive{false};
    /** When the latest drain began (construction time before the first); consumer thread only, diagnostic. */
    alignas(64) std::chrono::steady_clock::time_point lastDrainTime;

    static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    explicit WMKCommandRing(bool requiresConsumer_)
        : requiresConsumer(requiresConsumer_), lastDrainTime(std::chrono::steady_clock::now())
    {
        slots.reserve(capacity);
        for (std::uint32_t i = 0; i < capacity; ++i)
            slots.emplace_back();
    }

    WMKCommandRing(WMKCommandRing const&) = delete;
    WMKCommandRing& operator=(WMKCommandRing const&) = delete;

    /** Posting rule, checked by the producer before push. */
    bool mayPost() const noexcept
    {
        return !requiresConsumer || consumerActive.load(std::memory_order_relaxed);
    }

    /** Stores the consumer's presence (sequentially consistent exchange). */
    void setConsumerActive(bool active) noexcept { consumerActive.exchange(active, std::memory_order_seq_cst); }

    /** Producer: adds the item, or drops it when 99 items are waiting. */
    void push(Item item) noexcept
    {
        std::uint32_t const w = writeIndex.load(std::memory_order_relaxed);
        std::uint32_t const next = advance(w);
        if (next == readIndex.load(std::memory_order_acquire))
            return;
        slots[w] = std::move(item);
        writeIndex.store(next, std::memory_order_release);
    }

    /**
        Consumer: runs every waiting item with owner, in posting order, including
        items pushed while the drain runs; empty items are skipped. A slot keeps
        its callable after it ran, until a later push reuses the slot. An item
        that throws is passed over before the exception leaves, so it never runs again.
    */
    void drain(T* owner)
    {
        lastDrainTime = std::chrono::steady_clock::now();
        std::uint32_t r = readIndex.load(std::memory_order_relaxed);
        while (r != writeIndex.load(std::memory_order_acquire))
        {
            std::uint32_t const next = advance(r);
            if (Item& item = slots[r])
            {
                try
                {
                    item(owner);
                }
                catch (...)
                {
                    readIndex.store(next, std::memory_order_release);
                    throw;
                }
            }
            readIndex.store(next, std::memory_order_release);
            r = next;
        }
    }

    /** Any thread: an item waits for the consumer's next drain. */
    bool pending() const noexcept
    {
        return readIndex.load(std::memory_order_acquire) != writeIndex.load(std::memory_order_acquire);
    }

    /** Consumer: passes over every waiting item without running it. */
    void discardAll() noexcept
    {
        std::uint32_t r = readIndex.load(std::memory_order_relaxed);
        while (r != writeIndex.load(std::memory_order_acquire))
        {
            r = advance(r);
            readIndex.store(r, std::memory_order_release);
        }
    }

private:
    static constexpr std::uint32_t advance(std::uint32_t index) noexcept
    {
        return index + 1 == capacity ? 0 : index + 1;
    }
};
