#pragma once

#include <string>

namespace juce
{

/**
    Opens a web address in the user's browser: the project's one way to do
    so (nothing calls juce::URL::launchInDefaultBrowser, which hands the
    address to a shell).

    Starts `setsid -f xdg-open <address>` with posix_spawnp: no shell, the
    address as xdg-open's one argument, byte for byte. setsid forks xdg-open
    off into a session of its own and exits at once, and is reaped here before
    returning, so neither a zombie nor a waiting thread stays in the host while
    the browser runs (a thread left waiting would return into unloaded code
    once the host unloads the plug-in).

    An empty address, or one starting with '-' (xdg-open would take it for an
    option), opens nothing and returns false. Otherwise returns whether setsid
    started and reported success; whether the browser then shows the page is
    not known here. Message thread; never throws.
*/
bool openAddressInBrowser(std::string const& address) noexcept;

} // namespace juce
