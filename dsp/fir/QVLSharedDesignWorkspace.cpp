/*
 * Lends one workspace to one lease at a time through an atomic flag, without blocking.
 */
#include "dsp/fir/QVLSharedDesignWorkspace.h"

#include "dsp/core/QVLSharedTable.h"

#include <utility>

QVLSharedDesignWorkspace::Lease::Lease(QVLFIRDesignQueue::Workspace* own, QVLSharedDesignWorkspace* shared) noexcept
{
    // An own workspace wins and leaves the flag alone. If exchange() returns true, another lease
    // holds the shared one and this lease stays empty.
    if (own != nullptr)
        mSpace = own;
    else if (shared != nullptr && !shared->mBusy.exchange(true, std::memory_order_acquire))
    {
        mSpace = &shared->mSpace;
        mBorrowed = shared;
    }
}

QVLSharedDesignWorkspace::Lease::~Lease()
{
    // mBorrowed is set only by the lease that took the flag, so a failed borrow never frees
    // another's.
    if (mBorrowed != nullptr)
        mBorrowed->mBusy.store(false, std::memory_order_release);
}

std::shared_ptr<QVLSharedDesignWorkspace> QVLSharedDesignWorkspace::forLength(uint32_t length, bool linearPhase)
{
    return sharedObject<QVLSharedDesignWorkspace>(std::pair{length, linearPhase}, [&] {
        return std::make_shared<QVLSharedDesignWorkspace>(length, linearPhase);
    });
}

QVLSharedDesignWorkspace::QVLSharedDesignWorkspace(uint32_t length, bool linearPhase) : mSpace(length, linearPhase)
{
}
