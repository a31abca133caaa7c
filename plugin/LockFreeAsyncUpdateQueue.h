#pragma once

#include "engine/handover/QVLSignalledWorkThread.h"
#include "engine/handover/WMKCommandRing.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/**
    Lets the audio thread have work done on the message thread (owned by the
    processor; post on the audio thread, items run on the message thread).

    Items wait in a ring of 99; the audio thread never calls into the message
    loop itself (posting a message locks and allocates) but raises a request
    for the queue's own work thread, which triggers JUCE's asynchronous update,
    at most once per wake-up: mTriggerPending is set by
    the post that decides to wake the message thread and cleared by
    handleAsyncUpdate before it drains, so an item is either seen by the running
    drain or causes a new trigger. mTriggerPending is only exchanged (seq_cst).
*/
class LockFreeAsyncUpdateQueue : public juce::AsyncUpdater
{
public:
    /** Starts the work thread; throws std::system_error when it cannot. */
    LockFreeAsyncUpdateQueue();

    /** Cancels a pending update, lets a trigger under way finish and destroys waiting items without running them. */
    ~LockFreeAsyncUpdateQueue() override;

    LockFreeAsyncUpdateQueue(LockFreeAsyncUpdateQueue const&) = delete;
    LockFreeAsyncUpdateQueue& operator=(LockFreeAsyncUpdateQueue const&) = delete;

    /**
        Audio thread: queues item (dropped when 99 are waiting) and makes sure the
        message thread will run it. Never locks or waits.
    */
    void post(std::function<void(LockFreeAsyncUpdateQueue*)> item);

    /**
        Message thread: runs every waiting item in posting order, with this queue
        as the argument. An item that throws is passed over and the others still
        run; no exception leaves.
    */
    void handleAsyncUpdate() override;

private:
    WMKCommandRing<LockFreeAsyncUpdateQueue> mRing{false};
    QVLSignalledWorkThread mWorker{[this](uint32_t) { triggerAsyncUpdate(); }};
    std::atomic<bool> mTriggerPending{false};
};
