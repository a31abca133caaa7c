// The address opener against a stub xdg-open first on PATH that records its
// arguments: what arrives is exactly the address as one argument, shell
// syntax in it stays text, refused addresses start nothing, and a link opens
// its address when pressed.

#include "tests/support/TemporaryFolder.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/resources/WMKAddressOpener.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace address_opener_window_test {

namespace
{

namespace fs = std::filesystem;

/**
    A folder with an executable "xdg-open" that writes each of its arguments
    on a line of its own, after a line with their count, into "record";
    PATH starts with that folder while the stub lives.
*/
class StubBrowser
{
public:
    StubBrowser() : oldPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        auto const script = folder.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ printf 'argc=%s\\n' \"$#\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; }"
                                 " > \"" << record().string() << ".part\"\n"
                                 "mv \"" << record().string() << ".part\" \"" << record().string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        setenv("PATH", (folder.path().string() + ":" + oldPath).c_str(), 1);
    }

    ~StubBrowser() { setenv("PATH", oldPath.c_str(), 1); }

    fs::path record() const { return folder.path() / "record"; }

    /** The recorded lines once the stub has run (it runs detached), or none after `ms`. */
    std::vector<std::string> waitForRecord(int ms = 5000) const
    {
        auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!fs::exists(record()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TemporaryFolder folder{ "varn-stub-browser" };

private:
    std::string const oldPath;
};

/** No child of this process waits to be reaped: setsid was waited for (the private X server may still run). */
bool noChildLeft()
{
    return waitpid(-1, nullptr, WNOHANG) <= 0;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(AddressOpenerTest, AddressArrivesAsOneVerbatimArgument)
{
    TemporaryFolder const victim("varn-touch");
    fs::path const created = victim.path() / "x";
    struct Case
    {
        char const* what;
        std::string address;
    };
    Case const cases[] = {
        { "plain", "https://example.com/faq#copypaste" },
        { "blanks and quotes", "https://example.com/a b'c\"d" },
        { "command substitution", "https://example.com/\"$(touch " + created.string() + ")\"`touch " +
                                      created.string() + "`;touch " + created.string() },
        { "inner dash", "x-y" },
    };
    for (Case const& c : cases)
    {
        StubBrowser const stub;
        EXPECT_TRUE(juce::openAddressInBrowser(c.address)) << c.what;
        EXPECT_EQ(stub.waitForRecord(), (Lines{ "argc=1", "arg=" + c.address })) << c.what;
        // setsid ended before xdg-open ran.
        EXPECT_TRUE(noChildLeft()) << c.what;
    }
    EXPECT_FALSE(fs::exists(created));
}

TEST(AddressOpenerTest, EmptyAndOptionLikeAddressesStartNothing)
{
    for (std::string const address : { "", "-x", "--help" })
    {
        StubBrowser const stub;
        EXPECT_FALSE(juce::openAddressInBrowser(address)) << address;
        EXPECT_TRUE(stub.waitForRecord(300).empty()) << address;
    }
}

TEST(AddressOpenerTest, NoBrowserToolMeansNotStarted)
{
    char const* const old = std::getenv("PATH");
    std::string const saved = old != nullptr ? old : "";
    TemporaryFolder const empty("varn-empty-path");
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_FALSE(juce::openAddressInBrowser("https://example.com/"));
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(noChildLeft());
}

class AddressOpenerLinkTest : public forms_test_support::FormsTest
{
};

TEST_F(AddressOpenerLinkTest, LinkOpensItsAddressWhenPressedAndNothingWithoutOne)
{
    juce::WMKClickableLink link;
    link.setSize(40, 24);
    {
        StubBrowser const stub;
        link.setLink("?", "https://example.com/faq#copypaste");
        link.mouseDown(forms_test_support::mouseEventOn(link, { 5.0f, 5.0f }));
        EXPECT_EQ(stub.waitForRecord(), (Lines{ "argc=1", "arg=https://example.com/faq#copypaste" }));
    }
    {
        StubBrowser const stub;
        link.setLink("?", "");
        link.mouseDown(forms_test_support::mouseEventOn(link, { 5.0f, 5.0f }));
        EXPECT_TRUE(stub.waitForRecord(300).empty());
    }
}

} // namespace address_opener_window_test
