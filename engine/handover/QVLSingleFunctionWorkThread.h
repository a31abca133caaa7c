#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

/**
    A background thread that runs at most one job at a time (owned by the
    processor or the DSP host; jobs run on its own work thread, posts come from any thread).

    There is no queue: a post that finds a job waiting or running blocks until
    that job has finished, so jobs run one after another in the order in which
    their posters got in, and none is merged or dropped while the thread lives.
    The job runs with the mutex held, so a post or waitUntilIdle from another
    thread stays blocked until it returns. A job must not post to, wait on or
    destroy its own thread.

    A job that throws is treated as one that returned: the worker keeps the
    exception's message for diagnostics, clears the pending flag and wakes every
    waiter, so that post and waitUntilIdle never hang and nothing reaches the host.

    mQuit and mPending are written only under mMutex, each write followed by a
    wake-up of every waiter; they are atomics so that they may also be read
    without the mutex.
*/
class QVLSingleFunctionWorkThread
{
public:
    /** Starts the worker; throws std::system_error when the thread cannot be started. */
    QVLSingleFunctionWorkThread()
    {
        mThread = std::thread([this] { run(); });
    }

    QVLSingleFunctionWorkThread(QVLSingleFunctionWorkThread const&) = delete;
    QVLSingleFunctionWorkThread& operator=(QVLSingleFunctionWorkThread const&) = delete;

    /** Lets a running job finish, does not run a pending one, and joins the worker. */
    ~QVLSingleFunctionWorkThread()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
        }
        mCondition.notify_all();
        mThread.join();
    }

    /**
        Installs one job and wakes the worker; blocks while another job is pending
        or running. Returns once the job is installed, before it runs. The job it
        replaces is destroyed here, on the posting thread.
    */
    void post(std::function<void()> job)
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mCondition.wait(lock, [this] { return !mPending.load(); });
            mJob.swap(job);
            mPending = true;
        }
        mCondition.notify_all();
        // job now holds the previous job and goes with this frame.
    }

    /** Blocks until no job is waiting or running. */
    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return !mPending.load(); });
    }

    /** Message of the latest exception thrown by a job; empty while none has thrown. */
    std::string lastJobError() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLastJobError;
    }

private:
    void run() noexcept
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mQuit)
        {
            mCondition.wait(lock, [this] { return mPending.load() || mQuit.load(); });
            if (!mQuit)
                runJob();
            mPending = false;
            lock.unlock();
            mCondition.notify_all();
            lock.lock();
        }
    }

    void runJob() noexcept
    {
        try
        {
            mJob();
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
        try
        {
            mLastJobError = message;
        }
        catch (...)
        {
            mLastJobError.clear();
        }
    }

    std::thread mThread;
    std::function<void()> mJob = [] {};
    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    std::atomic<bool> mQuit{false};
    std::atomic<bool> mPending{false};
    /** Guarded by mMutex. */
    std::string mLastJobError;
};
