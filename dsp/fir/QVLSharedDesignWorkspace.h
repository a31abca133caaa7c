#pragma once

#include "dsp/fir/QVLFIRDesignQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

/**
    The designer and scratch that equalisers design their first kernels with
    in place, one per kernel length and phase for the whole process instead
    of one per equaliser (made and released with its holders on preparing
    threads; borrowed on audio threads, one design at a time).

    A borrow that finds the workspace taken by another thread fails at once
    instead of waiting: the equaliser then asks the design thread for that
    kernel. The busy flag is the only shared state: taking it acquires, so a
    design sees the previous borrower's writes finished, and giving it back
    releases.
*/
class QVLSharedDesignWorkspace
{
public:
    /** The workspace of an in-place design while it lasts: an equaliser's own, or the shared one borrowed. */
    class Lease
    {
    public:
        Lease() noexcept = default;
        /** own when given, otherwise shared borrowed if it is free; empty when neither is there. */
        Lease(QVLFIRDesignQueue::Workspace* own, QVLSharedDesignWorkspace* shared) noexcept;
        ~Lease();
        Lease(Lease const&) = delete;
        Lease& operator=(Lease const&) = delete;

        explicit operator bool() const noexcept { return mSpace != nullptr; }
        QVLFIRDesignQueue::Workspace& operator*() const noexcept { return *mSpace; }
        QVLFIRDesignQueue::Workspace* operator->() const noexcept { return mSpace; }

    private:
        QVLFIRDesignQueue::Workspace* mSpace = nullptr;
        QVLSharedDesignWorkspace* mBorrowed = nullptr;
    };

    /** Preparing thread: the process's workspace for length and phase. Throws std::bad_alloc, std::invalid_argument. */
    static std::shared_ptr<QVLSharedDesignWorkspace> forLength(uint32_t length, bool linearPhase);

    QVLSharedDesignWorkspace(uint32_t length, bool linearPhase);
    QVLSharedDesignWorkspace(QVLSharedDesignWorkspace const&) = delete;
    QVLSharedDesignWorkspace& operator=(QVLSharedDesignWorkspace const&) = delete;

private:
    QVLFIRDesignQueue::Workspace mSpace;
    std::atomic<bool> mBusy {false};
};
