#pragma once

#include "tests/support/TemporaryFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

/**
    A folder with an executable "xdg-open" that lists the descriptors it
    holds into "descriptors" and then writes each of its arguments on a line
    of its own, after a line with their count, into "record";
    PATH starts with that folder while the stub lives. So a test sees what
    juce::openAddressInBrowser would have handed the user's browser, and no
    browser starts.
*/
class StubBrowser
{
public:
    StubBrowser() : oldPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        auto const script = folder.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "ls /proc/$$/fd > \"" << descriptors().string() << "\"\n"
                                 "{ printf 'argc=%s\\n' \"$#\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; }"
                                 " > \"" << record().string() << ".part\"\n"
                                 "mv \"" << record().string() << ".part\" \"" << record().string() << "\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (folder.path().string() + ":" + oldPath).c_str(), 1);
    }

    ~StubBrowser() { setenv("PATH", oldPath.c_str(), 1); }

    StubBrowser(StubBrowser const&) = delete;
    StubBrowser& operator=(StubBrowser const&) = delete;

    std::filesystem::path record() const { return folder.path() / "record"; }
    /** The descriptors the stub's shell holds, one number a line; written before the record. */
    std::filesystem::path descriptors() const { return folder.path() / "descriptors"; }

    /** The recorded lines once the stub has run (it runs detached, late on a busy machine), or none after `ms`. */
    std::vector<std::string> waitForRecord(int ms = 20000) const
    {
        auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!std::filesystem::exists(record()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TemporaryFolder folder{"varn-stub-browser"};

private:
    std::string const oldPath;
};
