#pragma once

// How the kernel schedules the threads of this process: which threads there
// are, their policy and nice value, read back from the kernel, and a scope
// that keeps the calling thread (and every thread it starts) on one core.

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace threadscheduling
{

/** The ids of the process's threads now. */
inline std::set<pid_t> threadsOfProcess()
{
    std::set<pid_t> tids;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent const* entry = readdir(dir))
            if (int const tid = std::atoi(entry->d_name); tid > 0)
                tids.insert(tid);
        closedir(dir);
    }
    return tids;
}

/** The threads there are now that were not in before. */
inline std::set<pid_t> startedSince(std::set<pid_t> const& before)
{
    std::set<pid_t> started;
    for (pid_t tid : threadsOfProcess())
        if (before.count(tid) == 0)
            started.insert(tid);
    return started;
}

/** SCHED_OTHER, SCHED_IDLE …, or -1 for a thread that is gone. */
inline int policyOf(pid_t tid) { return sched_getscheduler(tid); }

inline int niceOf(pid_t tid) { return getpriority(PRIO_PROCESS, static_cast<id_t>(tid)); }

/** Waits (5 s at most) until every thread in tids runs with the policy at the nice value; true when they all do. */
inline bool awaitScheduling(std::set<pid_t> const& tids, int policy, int nice)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        bool all = true;
        for (pid_t tid : tids)
            all = all && policyOf(tid) == policy && niceOf(tid) == nice;
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/** The calling thread on the core it runs on now, for the scope's life; threads it starts inherit that. */
class PinnedToCurrentCore
{
public:
    PinnedToCurrentCore()
    {
        sched_getaffinity(0, sizeof(mBefore), &mBefore);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~PinnedToCurrentCore() { sched_setaffinity(0, sizeof(mBefore), &mBefore); }
    PinnedToCurrentCore(PinnedToCurrentCore const&) = delete;
    PinnedToCurrentCore& operator=(PinnedToCurrentCore const&) = delete;

private:
    cpu_set_t mBefore;
};

} // namespace threadscheduling
