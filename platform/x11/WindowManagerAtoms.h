#pragma once

/**
    Makes a bare X server (Xvfb with no window manager) ready for JUCE's
    windows. JUCE 7.0.5 looks up the window manager's atoms (WM_PROTOCOLS,
    WM_STATE, _NET_WM_STATE ...) without creating them, once, when it first
    opens the display; on a server without a window manager they do not exist,
    so its windows send requests with atom 0 and a process that keeps Xlib's
    default error handler ends on BadAtom.

    Construction opens a connection of its own to $DISPLAY and creates every
    atom JUCE looks up that way; destruction closes the connection. Keep one
    alive until JUCE's own connection is open: the server forgets its atoms
    when its last client leaves. Without a display it does nothing.
    Any thread; each instance is used by one thread.
*/
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms(WindowManagerAtoms const&) = delete;
    WindowManagerAtoms& operator=(WindowManagerAtoms const&) = delete;

    /** Whether a display was opened and the atoms created. */
    bool isConnected() const noexcept { return mDisplay != nullptr; }

    /** The names of the atoms created, in JUCE's order of lookup. */
    static char const* const* names() noexcept;
    static int numNames() noexcept;

private:
    void* mDisplay = nullptr;
};
