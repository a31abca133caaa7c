#pragma once

/**
    Makes a bare X server (Xvfb with no window manager) ready for JUCE's
    windows: JUCE sets the property WM_PROTOCOLS on every window it creates
    and reads WM_STATE, atoms that only a window manager would otherwise have
    made, so the first window would end the process with an X error. Interns
    both on a connection kept open for the rest of the process (the server
    forgets its atoms when its last client leaves). Call before the first
    window; calling again does nothing. False when no display can be opened.
*/
bool keepWindowManagerAtoms();
