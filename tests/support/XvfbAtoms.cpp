#include "tests/support/XvfbAtoms.h"

#include <X11/Xlib.h>

bool keepWindowManagerAtoms()
{
    static ::Display* const display = [] {
        ::Display* const opened = XOpenDisplay(nullptr);
        if (opened != nullptr)
        {
            XInternAtom(opened, "WM_PROTOCOLS", False);
            XInternAtom(opened, "WM_STATE", False);
            XSync(opened, False);
        }
        return opened;
    }();
    return display != nullptr;
}
