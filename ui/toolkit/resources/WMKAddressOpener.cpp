#include "ui/toolkit/resources/WMKAddressOpener.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace juce
{

namespace
{

/** Where the browser side reports an errno; 3 keeps it just above the standard streams. */
constexpr int kReportFd = 3;

/**
    The first executable "xdg-open" along PATH, found as execvp would (an
    empty entry is the current folder, no PATH means /bin:/usr/bin), or
    empty. Found here, before the fork, since a forked child of a threaded
    host may call only async-signal-safe functions.
*/
std::string findOpener()
{
    char const* const path = std::getenv("PATH");
    std::string const folders = path != nullptr ? path : "/bin:/usr/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = end > start ? folders.substr(start, end - start) : ".";
        candidate += "/xdg-open";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

/** Closes every descriptor from `first` up; `limit` bounds the loop where close_range is missing. */
void closeFrom(int first, long limit) noexcept
{
    if (close_range(static_cast<unsigned>(first), UINT_MAX, 0) == 0)
        return;
    for (long fd = first; fd < limit; ++fd)
        close(static_cast<int>(fd));
}

/** Writes the errno that stopped the browser side to the report pipe and ends the process. */
[[noreturn]] void failWith(int error) noexcept
{
    while (write(kReportFd, &error, sizeof error) < 0 && errno == EINTR)
    {
    }
    _exit(127);
}

/**
    The forked child: a session of its own, no descriptor of the host but
    the standard streams and the report pipe (close-on-exec, at kReportFd),
    then a second fork whose child becomes the opener while this one exits,
    so the opener is reparented and never waited for by the host.
    Async-signal-safe calls only.
*/
[[noreturn]] void runBrowserSide(int reportFd, long descriptorLimit, char const* program, char* const* argv) noexcept
{
    if (reportFd != kReportFd)
    {
        if (dup2(reportFd, kReportFd) < 0)
            _exit(127);
        fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    }
    closeFrom(kReportFd + 1, descriptorLimit);
    setsid();
    pid_t const opener = _Fork();
    if (opener < 0)
        failWith(errno);
    if (opener > 0)
        _exit(0);
    execve(program, argv, environ);
    failWith(errno);
}

} // namespace

bool openAddressInBrowser(std::string const& address) noexcept
{
    if (address.empty() || address.front() == '-')
        return false;

    std::string program;
    // execve takes non-const argument strings; the address is copied so none is cast away.
    std::string argument;
    try
    {
        program = findOpener();
        argument = address;
    }
    catch (...)
    {
        return false;
    }
    if (program.empty())
        return false;
    char opener[] = "xdg-open";
    char* argv[] = { opener, argument.data(), nullptr };
    long const descriptorLimit = sysconf(_SC_OPEN_MAX);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t const pid = _Fork();
    if (pid == 0)
        runBrowserSide(report[1], descriptorLimit, program.c_str(), argv);
    close(report[1]);
    if (pid < 0)
    {
        close(report[0]);
        return false;
    }

    // The child forks and exits straight away, so this wait is short.
    int status = 0;
    pid_t waited = 0;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);

    // The pipe reaches its end without a word once the opener's exec closed it.
    int error = 0;
    ssize_t got = 0;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

} // namespace juce
