#include "plugin/LockFreeAsyncUpdateQueue.h"

#include <utility>

LockFreeAsyncUpdateQueue::LockFreeAsyncUpdateQueue() = default;

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    cancelPendingUpdate();
    mWorker.waitUntilIdle();
    // Then the worker is joined and the ring destroys what never ran; the
    // AsyncUpdater base cancels once more, covering a trigger the worker made
    // after the cancel above.
}

void LockFreeAsyncUpdateQueue::post(std::function<void(LockFreeAsyncUpdateQueue*)> item)
{
    if (mRing.mayPost())
        mRing.push(std::move(item));

    if (!mTriggerPending.exchange(true))
        mWorker.raise(1);
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    mTriggerPending.exchange(false);

    // The ring passes over an item that throws before the exception leaves the
    // drain, so draining again goes on with the next one.
    for (;;)
    {
        try
        {
            mRing.drain(this);
            return;
        }
        catch (...)
        {
        }
    }
}
