#pragma once

#include "dsp/fir/QVLFIRDesigner.h"
#include "vector/QVLArray.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/**
    The process's FIR designs away from the audio thread (clients added and
    removed on preparing threads, woken from the audio thread, served on the
    one design thread that a DSP host runs).

    Clients are the equalisers that design on request. The audio thread only
    raises a wake-up (wake(): an atomic increment and a futex wake, no lock
    and no allocation); the design thread then asks every client to serve its
    latest request. Clients are served under the client lock, so remove()
    returns only once the client is no longer being served. The design
    thread owns one designer per kernel length and phase for the whole
    process, made on first use and released when it stops.

    Without a design thread (hasRunner() false: no DSP host, as in tests of a
    single stage) clients design in place, as before.

    Jobs are other work that must stay off the audio thread (building and
    releasing parts a stage only needs now and then). They run after the
    designs of each wake-up, outside the client lock, so a job may build or
    release equalisers, which add and remove clients.
*/
class QVLFIRDesignQueue
{
public:
    /** One equaliser that designs on request. */
    class Client
    {
    public:
        virtual ~Client() = default;
        /** Design thread: serves the latest request, if any. Allocates and throws nothing. */
        virtual void serveDesign(QVLFIRDesignQueue& queue) noexcept = 0;
    };

    /** Work of a stage that the design thread does when woken. */
    class Job
    {
    public:
        virtual ~Job() = default;
        /** Design thread: does what the stage asked for since the last run. Throws nothing. */
        virtual void runJob() noexcept = 0;
    };

    /** What the design thread designs with: the designer and its scratch for one length and phase. */
    struct Workspace
    {
        Workspace(uint32_t length, bool linearPhase);
        QVLFIRDesigner designer;
        /** length / 2 response values in dB. */
        QVLArray<double> response;
        /** length design taps. */
        QVLArray<double> taps;
    };

    /** The process's queue. */
    static QVLFIRDesignQueue& process();

    QVLFIRDesignQueue() = default;
    QVLFIRDesignQueue(QVLFIRDesignQueue const&) = delete;
    QVLFIRDesignQueue& operator=(QVLFIRDesignQueue const&) = delete;

    /**
        Preparing thread: the client is served from now on. Also makes the
        design thread's workspace for its length and phase when a design
        thread runs, so that the first request does not wait for it. Throws
        std::bad_alloc.
    */
    void add(Client& client, uint32_t length, bool linearPhase);
    /** Preparing thread: returns once the client is no longer served. */
    void remove(Client& client) noexcept;
    /** Preparing thread: the job runs at every wake-up from now on. Throws std::bad_alloc. */
    void addJob(Job& job);
    /** Any thread but the design thread: returns once the job no longer runs. */
    void removeJob(Job& job) noexcept;

    /** Any thread: asks the design thread to serve the clients. Lock-free. */
    void wake() noexcept;

    /** True while a design thread runs run(). */
    bool hasRunner() const noexcept { return mRunners.load(std::memory_order_acquire) > 0; }

    /** A DSP host is about to run run() on its design thread (call before posting it). */
    void attachRunner() noexcept;
    /**
        Design thread: serves the clients at each wake-up until stop(). Keeps
        its workspaces until it returns.
    */
    void run() noexcept;
    /** Makes run() return; the owner then joins the thread that ran it and calls detachRunner(). */
    void stop() noexcept;
    /** The design thread has been joined: clients design in place again until the next attachRunner(). */
    void detachRunner() noexcept;

    /** Design thread: the workspace for a length and phase, null when it could not be made. */
    Workspace* workspace(uint32_t length, bool linearPhase) noexcept;

private:
    void serveAll() noexcept;
    void runJobs() noexcept;

    std::mutex mClientsLock;
    std::vector<Client*> mClients;
    /** Design thread only, and add() under mClientsLock. */
    std::map<std::pair<uint32_t, bool>, std::unique_ptr<Workspace>> mWorkspaces;
    std::mutex mJobsLock;
    std::vector<Job*> mJobs;
    std::atomic<uint32_t> mWakeups {0};
    std::atomic<int> mRunners {0};
    std::atomic<bool> mStop {false};
};
