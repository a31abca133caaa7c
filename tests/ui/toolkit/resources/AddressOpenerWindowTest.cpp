// The address opener against a stub xdg-open first on PATH that records its
// arguments and descriptors: what arrives is exactly the address as one
// argument, shell syntax in it stays text, refused addresses start nothing, a
// missing xdg-open is reported, the host's descriptors stay behind, and a link
// opens its address when pressed.

#include "tests/support/StubBrowser.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/resources/WMKAddressOpener.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace address_opener_window_test {

namespace
{

namespace fs = std::filesystem;

/** No child of this process waits to be reaped: the opener's parent was waited for (the private X server may still run). */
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
        // The opener's parent ended before xdg-open ran.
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
    auto const script = [](fs::path const& file, char const* text) {
        std::ofstream(file) << text;
        fs::permissions(file, fs::perms::owner_all);
    };
    TemporaryFolder const empty("varn-empty-path");
    // A session helper that starts and reports success must not pass for the browser tool.
    TemporaryFolder const helperOnly("varn-helper-path");
    script(helperOnly.path() / "setsid", "#!/bin/sh\nexit 0\n");
    // Found and executable, but its exec fails: the interpreter does not exist.
    TemporaryFolder const broken("varn-broken-opener");
    script(broken.path() / "xdg-open", "#!/nonexistent/interpreter\n");
    for (fs::path const& folder : { empty.path(), helperOnly.path(), broken.path() })
    {
        setenv("PATH", folder.c_str(), 1);
        EXPECT_FALSE(juce::openAddressInBrowser("https://example.com/")) << folder;
        setenv("PATH", saved.c_str(), 1);
        EXPECT_TRUE(noChildLeft()) << folder;
    }
}

TEST(AddressOpenerTest, BrowserGetsNoDescriptorOfTheHost)
{
    TemporaryFolder const folder("varn-host-descriptor");
    int const opened = ::open((folder.path() / "device").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(opened, 0);
    // Well above what a shell opens for itself, and not close-on-exec, as a host's device might be.
    int const inherited = fcntl(opened, F_DUPFD, 40);
    ASSERT_GE(inherited, 40);
    ::close(opened);

    StubBrowser const stub;
    EXPECT_TRUE(juce::openAddressInBrowser("https://example.com/"));
    ASSERT_FALSE(stub.waitForRecord().empty());
    ::close(inherited);
    std::ifstream in(stub.descriptors());
    Lines held;
    for (std::string line; std::getline(in, line);)
        held.push_back(line);
    EXPECT_FALSE(held.empty());
    // 0 to 2 are the standard streams; the shell running the stub keeps its own from 10 up.
    for (std::string const& fd : held)
    {
        int const number = std::stoi(fd);
        EXPECT_TRUE(number < 3 || (number >= 10 && number != inherited)) << "the browser holds descriptor " << fd;
    }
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
