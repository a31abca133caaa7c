// Linked into a test executable, this gives each of its processes an X server
// of its own (Xvfb), started before main and stopped at exit, with DISPLAY
// pointing at it. Tests whose windows take the keyboard focus, and menus that
// close when another process's window holds it, then meet no window of the
// other test processes that run at the same time on a shared display. Without
// Xvfb the process keeps the display it was given. Either way the display gets
// the window manager's atoms before main.

#include "tests/support/XvfbAtoms.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(ready[0]);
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
            setenv("DISPLAY", (":" + number).c_str(), 1);
        // Before any test reaches JUCE, which looks the window manager's atoms
        // up once per process: a window made after that would otherwise fail.
        keepWindowManagerAtoms();
    }

    ~PrivateXServer()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    PrivateXServer(PrivateXServer const&) = delete;
    PrivateXServer& operator=(PrivateXServer const&) = delete;

private:
    pid_t pid = -1;
};

PrivateXServer const server;
} // namespace
