#include "engine/host/QVLBackgroundPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace QVLBackgroundPriority
{

// On Linux the nice value is per thread when given a thread's id, whatever
// POSIX says of processes.
Level lowerCallingThread() noexcept
{
    pid_t const self = gettid();
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), kLowestNice) == 0)
        return Level::lowestNice;
    return Level::unchanged;
}

} // namespace QVLBackgroundPriority
