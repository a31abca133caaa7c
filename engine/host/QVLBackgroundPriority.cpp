#include "engine/host/QVLBackgroundPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace QVLBackgroundPriority
{

namespace
{
constexpr int kLowestNice = 19;
} // namespace

// On Linux both calls act on one thread when given its id: scheduling and
// nice values are per thread there, whatever POSIX says of processes.
Level lowerCallingThread() noexcept
{
    pid_t const self = gettid();
    sched_param const none {};
    if (sched_setscheduler(self, SCHED_IDLE, &none) == 0)
        return Level::idle;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), kLowestNice) == 0)
        return Level::lowestNice;
    return Level::unchanged;
}

} // namespace QVLBackgroundPriority
