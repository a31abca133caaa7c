/*
 * Checks how the list of support folders follows from the environment and which names find()
 * resolves within them. The variables are replaced for the length of a test by scoped objects,
 * which must exist before the call under test. The lookup test builds its own user folder in a
 * temporary place.
 */
#include "ui/toolkit/resources/WMKSupportFiles.h"

#include "tests/support/GeneratedFiles.h"
#include "tests/ui/toolkit/resources/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace support_files_test {

namespace
{

namespace fs = std::filesystem;

// An empty optional means the variable is removed, which is a different case from one set to an
// empty text.
struct FolderCase
{
    const char* name;
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::vector<fs::path> folders;
};

// GoogleTest finds this by argument lookup and shows the case's name in its messages.
void PrintTo(FolderCase const& c, std::ostream* os)
{
    *os << c.name;
}

class SupportFolders : public testing::TestWithParam<FolderCase>
{
};

TEST_P(SupportFolders, userFolderFirstThenTheSystemOne)
{
    auto const& c = GetParam();
    ScopedEnvironment const dataHome("XDG_DATA_HOME", c.dataHome);
    ScopedEnvironment const home("HOME", c.home);
    EXPECT_EQ(WMKSupportFiles::supportFolders(), c.folders);
}

// XDG_DATA_HOME counts only as an absolute path; unset, empty or relative, it gives way to
// .local/share under HOME. With neither variable, the system folder alone remains.
INSTANTIATE_TEST_SUITE_P(
    Environment, SupportFolders,
    testing::Values(
        FolderCase{"dataHomeSet", "/d/share", "/h", {"/d/share/Quillfern", "/usr/share/quillfern"}},
        FolderCase{"dataHomeUnset", std::nullopt, "/h", {"/h/.local/share/Quillfern", "/usr/share/quillfern"}},
        FolderCase{"dataHomeEmpty", "", "/h", {"/h/.local/share/Quillfern", "/usr/share/quillfern"}},
        FolderCase{"dataHomeRelative", "share", "/h", {"/h/.local/share/Quillfern", "/usr/share/quillfern"}},
        FolderCase{"neither", std::nullopt, std::nullopt, {"/usr/share/quillfern"}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(SupportFiles, findsTheUserCopyAndNothingOutsideTheFolders)
{
    TemporaryFolder const data("varn-support");
    ScopedEnvironment const dataHome("XDG_DATA_HOME", data.path().string());
    fs::create_directories(data.path() / "Quillfern" / ".assets" / "folder");
    std::ofstream(data.path() / "Quillfern" / ".assets" / ".textv.1") << "font";
    // Placed beside the Quillfern folder so that "../outside" leads to a file that exists: the
    // empty result below then comes from refusing the name, not from a missing file.
    std::ofstream(data.path() / "outside") << "not a support file";

    EXPECT_EQ(WMKSupportFiles::find(".assets/.textv.1"), data.path() / "Quillfern" / ".assets" / ".textv.1");
    // A folder of that name is not a file; the system folder is looked at next.
    if (!fs::exists("/usr/share/quillfern/.assets"))
    {
        EXPECT_EQ(WMKSupportFiles::find(".assets/folder"), fs::path());
        EXPECT_EQ(WMKSupportFiles::find(".assets/.absent"), fs::path());
    }
    // An absolute name matters because joining it to a folder with std::filesystem discards the
    // folder.
    for (const char* name : {"", "../outside", ".assets/../../outside", "/etc/hostname"})
        EXPECT_EQ(WMKSupportFiles::find(name), fs::path()) << '"' << name << '"';
}

} // namespace

} // namespace support_files_test
