#include "ui/toolkit/resources/WMKAddressOpener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace juce
{

bool openAddressInBrowser(std::string const& address) noexcept
{
    if (address.empty() || address.front() == '-')
        return false;

    char setsid[] = "setsid";
    char forkFlag[] = "-f";
    char opener[] = "xdg-open";
    // posix_spawnp takes non-const argument strings; the address is copied so none is cast away.
    std::string argument;
    try
    {
        argument = address;
    }
    catch (...)
    {
        return false;
    }
    char* argv[] = { setsid, forkFlag, opener, argument.data(), nullptr };

    pid_t pid = 0;
    if (posix_spawnp(&pid, setsid, nullptr, nullptr, argv, environ) != 0)
        return false;

    // setsid -f forks and exits straight away, so this wait is short.
    int status = 0;
    pid_t waited = 0;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace juce
