/*
 * Creates a fixed table of atoms over a private X connection, which the object then holds open
 * until it is destroyed.
 */
#include "platform/x11/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <iterator>

namespace
{
char const* const kAtomNames[] = {"WM_PROTOCOLS",    "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                  "_NET_WM_PING",    "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"};
} // namespace

WindowManagerAtoms::WindowManagerAtoms()
{
    ::Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    // False is Xlib's only-if-exists argument: a missing atom is created, an existing one just
    // looked up.
    for (char const* name : kAtomNames)
        XInternAtom(display, name, False);
    // The atoms exist on the server once it has answered.
    XSync(display, False);
    // Set last, so isConnected turns true only after the server has processed the requests.
    mDisplay = display;
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (mDisplay != nullptr)
        XCloseDisplay(static_cast<::Display*>(mDisplay));
}

char const* const* WindowManagerAtoms::names() noexcept { return kAtomNames; }

int WindowManagerAtoms::numNames() noexcept { return static_cast<int>(std::size(kAtomNames)); }
