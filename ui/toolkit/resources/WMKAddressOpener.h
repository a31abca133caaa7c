#pragma once

#include <string>

namespace juce
{

/**
    Opens a web address in the user's browser: the project's one way to do
    so (nothing calls juce::URL::launchInDefaultBrowser, which hands the
    address to a shell).

    Runs `xdg-open <address>` (found along PATH) with no shell, the address
    as its one argument, byte for byte, in a session of its own and with no
    descriptor of the host but the standard streams (a host's devices and
    sockets must not stay open while the browser runs). The opener is
    started from a child that exits at once and is reaped here before
    returning, so neither a zombie nor a waiting thread stays in the host
    while the browser runs (a thread left waiting would return into unloaded
    code once the host unloads the plug-in).

    An empty address, or one starting with '-' (xdg-open would take it for an
    option), opens nothing and returns false. Otherwise returns whether
    xdg-open was started: false when it is missing or its exec failed;
    whether the browser then shows the page is not known here. Message
    thread; never throws.
*/
bool openAddressInBrowser(std::string const& address) noexcept;

} // namespace juce
