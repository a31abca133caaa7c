#pragma once

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

/**
    A background thread that runs one fixed job whenever requests are raised
    (owned by the DSP host or the processor; raise from any thread, the audio
    thread included; the job runs on the work thread).

    A request is a bit of a 31-bit word. raise() never locks, allocates or
    waits: it ORs its bits into mState and, when the word held no request
    before, posts a semaphore, which wakes the worker without blocking the
    caller. The worker takes every raised bit at once and runs the job with
    them; bits raised while the job runs make it run again afterwards. So a
    raised request is never lost, requests raised close together run together
    (the job decides their order), and the job never runs twice at once.

    waitUntilIdle() blocks until no request waits and the job is not running;
    only waiters and the worker take mIdleMutex, never raise(). A job that
    throws is treated as one that returned: its message is kept for
    diagnostics. A job must not wait on or destroy its own thread.

    mState holds the request bits and kBusy while the worker holds taken
    requests. raise() ORs with release and the worker exchanges with acq_rel,
    so what a raiser wrote before raising is visible to the job; the worker
    clears kBusy with release and a waiter loads mState with acquire, so what
    the job wrote is visible to a waiter that saw the word at zero.
*/
class QVLSignalledWorkThread
{
public:
    using Job = std::function<void(uint32_t requests)>;

    /** Starts the worker; throws std::system_error when the semaphore or the thread cannot be made. */
    explicit QVLSignalledWorkThread(Job job) : mJob(std::move(job))
    {
        if (sem_init(&mWake, 0, 0) != 0)
            throw std::system_error(errno, std::generic_category(), "sem_init");
        try
        {
            mThread = std::thread([this] { run(); });
        }
        catch (...)
        {
            sem_destroy(&mWake);
            throw;
        }
    }

    QVLSignalledWorkThread(QVLSignalledWorkThread const&) = delete;
    QVLSignalledWorkThread& operator=(QVLSignalledWorkThread const&) = delete;

    /** Lets a running job finish, does not run requests still waiting, and joins the worker. */
    ~QVLSignalledWorkThread()
    {
        mQuit.store(true, std::memory_order_release);
        sem_post(&mWake);
        mThread.join();
        sem_destroy(&mWake);
    }

    /** Raises requests (bits 0 to 30; none of kBusy) for the job. Never blocks. */
    void raise(uint32_t requests) noexcept
    {
        uint32_t const before = mState.fetch_or(requests & ~kBusy, std::memory_order_release);
        if ((before & ~kBusy) == 0)
            sem_post(&mWake);
    }

    /** Blocks until no request waits and the job is not running. Not from the job itself. */
    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mIdleMutex);
        mIdle.wait(lock, [this] { return mState.load(std::memory_order_acquire) == 0; });
    }

    /** Message of the latest exception thrown by the job; empty while none has thrown. */
    std::string lastJobError() const
    {
        std::lock_guard<std::mutex> lock(mIdleMutex);
        return mLastJobError;
    }

private:
    static constexpr uint32_t kBusy = 1u << 31;

    void run() noexcept
    {
        for (;;)
        {
            while (sem_wait(&mWake) != 0)
            {
                // Interrupted by a signal: wait again.
            }
            if (mQuit.load(std::memory_order_acquire))
                return;
            for (uint32_t taken; !mQuit.load(std::memory_order_acquire) &&
                                 (taken = mState.exchange(kBusy, std::memory_order_acq_rel) & ~kBusy) != 0;)
                runJob(taken);
            // Between the exchange that found nothing and here, a raise may have
            // added bits: it also posted the semaphore, so they run next round.
            mState.fetch_and(~kBusy, std::memory_order_release);
            {
                std::lock_guard<std::mutex> lock(mIdleMutex);
            }
            mIdle.notify_all();
        }
    }

    void runJob(uint32_t requests) noexcept
    {
        try
        {
            mJob(requests);
        }
        catch (std::exception const& e)
        {
            keepJobError(e.what());
        }
        catch (...)
        {
            keepJobError("unknown exception");
        }
    }

    void keepJobError(char const* message) noexcept
    {
        std::lock_guard<std::mutex> lock(mIdleMutex);
        try
        {
            mLastJobError = message;
        }
        catch (...)
        {
            mLastJobError.clear();
        }
    }

    Job const mJob;
    sem_t mWake;
    std::atomic<uint32_t> mState{0};
    std::atomic<bool> mQuit{false};
    mutable std::mutex mIdleMutex;
    std::condition_variable mIdle;
    /** Guarded by mIdleMutex. */
    std::string mLastJobError;
    /** Declared last: it starts once everything it uses is there. */
    std::thread mThread;
};
