#pragma once

/**
    Makes a bare X server (Xvfb with no window manager) ready for JUCE's
    windows (platform/x11/WindowManagerAtoms.h), on a connection kept open
    for the rest of the process. Call before JUCE first opens the display;
    calling again does nothing. False when no display can be opened.
*/
bool keepWindowManagerAtoms();
