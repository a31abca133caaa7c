// Linked into every test executable that starts no X server of its own
// (tests/support/PrivateXServer.cpp), this leaves its processes no display:
// DISPLAY is set, before any static initialiser runs, to a name that names no
// server, which X refuses without connecting anywhere. JUCE would otherwise
// open ":0.0" when DISPLAY is unset, the private server of whichever other
// test process holds that number at the time, and end the test when that
// process stops its server. Tests that start an X server themselves
// (XvfbProcess) point DISPLAY at it as usual.

#include <cstdlib>

namespace
{

// Priority 101 runs before every constructor of default priority in the
// executable, JUCE's and the tests' own.
__attribute__((constructor(101))) void leaveNoDisplay()
{
    setenv("DISPLAY", "no-display", 1);
}

} // namespace
