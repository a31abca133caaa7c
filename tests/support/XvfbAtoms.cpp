#include "tests/support/XvfbAtoms.h"

#include "platform/x11/WindowManagerAtoms.h"

bool keepWindowManagerAtoms()
{
    // Never closed: a private X server (PrivateXServer.cpp) is stopped before
    // function-local statics are destroyed, and closing then would fail.
    static WindowManagerAtoms const* const atoms = new WindowManagerAtoms;
    return atoms->isConnected();
}
