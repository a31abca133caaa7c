#pragma once

#include "engine/handover/QVLTripleSlots.h"

#include <type_traits>

/**
    Hands the data a painter needs from the thread that owns the widget (the
    message thread, the one writer) to the thread that paints (the render thread,
    the one reader), without locks or waiting; a painter never sees a
    half-written record. Painter and mover live and die together.

    The writer edits a staging copy that persists between publications (so an
    owner may change one field and publish, keeping the rest) and publishes a
    copy of it; the reader takes the newest publication at the start of each
    paint and uses it in place until its next read. The slots and their
    exchange, with its memory orders, are QVLTripleSlots': a publication copies
    the staging record into the writer's slot and hands it over in one exchange,
    and a read takes the newest slot and its "not read yet" mark in one
    exchange, so the record published last is always the one the next read
    returns, and a read never returns a record older than the previous read.

    The constructor publishes a value-initialised record, so a read never
    returns null. A publication made while the previous one is still unread
    replaces it; only the newest is read. Neither publish nor read allocates
    unless T's copy assignment does (a std::map or std::vector in T does); a
    std::shared_ptr in T is kept alive by every slot that holds a copy of it.
*/
template <typename T>
class QVLDataMover
{
public:
    /**
        Message thread: the edit scope returned by write. The caller changes the
        staging record through value; leaving the scope publishes it, exactly
        once, whether or not anything changed.
    */
    class ScopedWrite
    {
    public:
        ScopedWrite(ScopedWrite const&) = delete;
        ScopedWrite& operator=(ScopedWrite const&) = delete;

        /**
            Publishes the staging record. Should copying it throw (an allocating
            member out of memory), the previous publication stays and the edits
            go out with the next one.
        */
        ~ScopedWrite()
        {
            if constexpr (std::is_nothrow_copy_assignable_v<T>)
            {
                mover.publish();
            }
            else
            {
                try
                {
                    mover.publish();
                }
                catch (...)
                {
                }
            }
        }

        /** The mover's staging record. */
        T* const value;

    private:
        friend class QVLDataMover;
        explicit ScopedWrite(QVLDataMover& owner) noexcept : value(&owner.staging), mover(owner) {}

        QVLDataMover& mover;
    };

    /** Publishes a value-initialised record, so the first read already finds one. */
    QVLDataMover() noexcept(std::is_nothrow_default_constructible_v<T>)
    {
        // The writer's slot is value-initialised like the staging record.
        slots.publish();
    }

    QVLDataMover(QVLDataMover const&) = delete;
    QVLDataMover& operator=(QVLDataMover const&) = delete;

    /** Message thread: an edit scope over the staging record that publishes it when it ends. */
    [[nodiscard]] ScopedWrite write() noexcept { return ScopedWrite(*this); }

    /**
        Message thread: publishes a copy of the staging record. True when the
        reader had taken the previous publication, false when this one replaces
        it unread. A throwing copy leaves the previous publication in place.
    */
    bool publish() noexcept(std::is_nothrow_copy_assignable_v<T>)
    {
        slots.writerSlot() = staging;
        return slots.publish();
    }

    /** Message thread: the staging record as the last edit left it (what the next read returns once published). */
    T const& staged() const noexcept { return staging; }

    /** Any thread: the last publication has not been read yet. */
    bool unread() const noexcept { return slots.unread(); }

    /**
        Render thread: the newest publication when one arrived since the last
        read, otherwise the record the last read returned, unchanged. Never null;
        valid until the next read.
    */
    T const* read() noexcept
    {
        if (T const* const taken = slots.takeNewest())
            latest = taken;
        return latest;
    }

private:
    QVLTripleSlots<T> slots;
    /** The slot the reader took last; what a read returns. Reader only. */
    T const* latest = nullptr;
    /** The writer's working copy; writer only. */
    T staging{};
};
