// The address opener against a stub xdg-open first on PATH that records its
// arguments: what arrives is exactly the address as one argument, shell
// syntax in it stays text, refused addresses start nothing, and a link opens
// its address when pressed.

#include "tests/support/StubBrowser.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/resources/WMKAddressOpener.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace address_opener_window_test {

namespace
{

namespace fs = std::filesystem;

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
