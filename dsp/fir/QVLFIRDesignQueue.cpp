/*
 * Keeps two lists of borrowed pointers, each under its own mutex, and walks both from one thread.
 * wake() bumps a counter that run() sleeps on, and each pass calls every client and then every
 * job. The workspaces sit in a map that add() fills ahead and workspace() fills on demand. A
 * runner's life goes attachRunner(), run(), stop(), join, detachRunner().
 */
#include "dsp/fir/QVLFIRDesignQueue.h"

#include <algorithm>

QVLFIRDesignQueue::Workspace::Workspace(uint32_t length, bool linearPhase)
    : designer(nullptr, length, linearPhase), response(length / 2, true), taps(length, true)
{
}

QVLFIRDesignQueue& QVLFIRDesignQueue::process()
{
    static QVLFIRDesignQueue queue;
    return queue;
}

void QVLFIRDesignQueue::add(Client& client, uint32_t length, bool linearPhase)
{
    std::lock_guard<std::mutex> guard(mClientsLock);
    mClients.push_back(&client);
    if (hasRunner())
    {
        auto& space = mWorkspaces[{length, linearPhase}];
        if (!space)
            space = std::make_unique<Workspace>(length, linearPhase);
    }
}

void QVLFIRDesignQueue::remove(Client& client) noexcept
{
    std::lock_guard<std::mutex> guard(mClientsLock);
    mClients.erase(std::remove(mClients.begin(), mClients.end(), &client), mClients.end());
}

void QVLFIRDesignQueue::addJob(Job& job)
{
    std::lock_guard<std::mutex> guard(mJobsLock);
    mJobs.push_back(&job);
}

void QVLFIRDesignQueue::removeJob(Job& job) noexcept
{
    std::lock_guard<std::mutex> guard(mJobsLock);
    mJobs.erase(std::remove(mJobs.begin(), mJobs.end(), &job), mJobs.end());
}

void QVLFIRDesignQueue::runJobs() noexcept
{
    // Held while the jobs run, so removeJob() waits for a running pass; a job that called addJob()
    // or removeJob() would deadlock.
    std::lock_guard<std::mutex> guard(mJobsLock);
    for (Job* job : mJobs)
        job->runJob();
}

// The counter only has to change for the waiting design thread to see a
// wake-up; notify_all on an atomic is a futex wake without a lock.
void QVLFIRDesignQueue::wake() noexcept
{
    mWakeups.fetch_add(1, std::memory_order_release);
    mWakeups.notify_all();
}

void QVLFIRDesignQueue::attachRunner() noexcept
{
    mRunners.fetch_add(1, std::memory_order_acq_rel);
}

void QVLFIRDesignQueue::run() noexcept
{
    // Read before serving, so a wake-up during the pass is kept: with seen = 5, a wake() in
    // serveAll() makes it 6 and wait(5) returns at once. Several such wake-ups merge into one
    // pass.
    uint32_t seen = mWakeups.load(std::memory_order_acquire);
    serveAll();
    runJobs();
    while (!mStop.load(std::memory_order_acquire))
    {
        mWakeups.wait(seen, std::memory_order_acquire);
        seen = mWakeups.load(std::memory_order_acquire);
        if (mStop.load(std::memory_order_acquire))
            break;
        serveAll();
        runJobs();
    }
    std::lock_guard<std::mutex> guard(mClientsLock);
    mWorkspaces.clear();
}

void QVLFIRDesignQueue::stop() noexcept
{
    // Set before the counter changes: a thread that acquires the new count also sees the flag and
    // does not sleep again.
    mStop.store(true, std::memory_order_release);
    wake();
}

void QVLFIRDesignQueue::detachRunner() noexcept
{
    mStop.store(false, std::memory_order_release);
    mRunners.fetch_sub(1, std::memory_order_acq_rel);
}

QVLFIRDesignQueue::Workspace* QVLFIRDesignQueue::workspace(uint32_t length, bool linearPhase) noexcept
{
    try
    {
        // Takes no lock, as serveDesign() already runs under mClientsLock. A failed construction
        // leaves a null entry, which the next call retries.
        auto& space = mWorkspaces[{length, linearPhase}];
        if (!space)
            space = std::make_unique<Workspace>(length, linearPhase);
        return space.get();
    }
    catch (...)
    {
        return nullptr;
    }
}

void QVLFIRDesignQueue::serveAll() noexcept
{
    std::lock_guard<std::mutex> guard(mClientsLock);
    for (Client* client : mClients)
        client->serveDesign(*this);
}
