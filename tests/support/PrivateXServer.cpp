// Linked into a test executable, this gives each of its processes an X server
// of its own (Xvfb), started before main and stopped at exit, with DISPLAY
// pointing at it. Tests whose windows take the keyboard focus, and menus that
// close when another process's window holds it, then meet no window of the
// other test processes that run at the same time on a shared display. Without
// Xvfb the process keeps the display it was given. Either way the display gets
// the window manager's atoms before main.

#include "tests/support/XvfbAtoms.h"
#include "tests/support/XvfbProcess.h"

#include <cstdlib>

namespace
{
struct PrivateXServer
{
    PrivateXServer()
    {
        // Mesa's shader cache writes from threads of its own, whose barriers
        // ThreadSanitizer reports; every test context starts from a fresh
        // HOME anyway, so the cache only costs time.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Before any test reaches JUCE, which looks the window manager's atoms
        // up once per process: a window made after that would otherwise fail.
        keepWindowManagerAtoms();
    }

    XvfbProcess server;
};

PrivateXServer const server;
} // namespace
