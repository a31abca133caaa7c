#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

/**
    An X server (Xvfb, no window manager) of this process's own, started on
    construction with DISPLAY pointing at it and stopped on destruction, or
    when the process ends without one.
    Without Xvfb the process keeps the display it was given (started() false).
*/
class XvfbProcess
{
public:
    XvfbProcess()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(ready[0]);
            // A process that Xlib ends on an X error runs no destructor.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::string const fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (pid > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (pid > 0 && !number.empty())
        {
            display = ":" + number;
            setenv("DISPLAY", display.c_str(), 1);
        }
    }

    ~XvfbProcess()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    XvfbProcess(XvfbProcess const&) = delete;
    XvfbProcess& operator=(XvfbProcess const&) = delete;

    bool started() const noexcept { return !display.empty(); }
    /** The server's process, for measuring it; -1 when it did not start. */
    pid_t processId() const noexcept { return pid; }

private:
    pid_t pid = -1;
    std::string display;
};
