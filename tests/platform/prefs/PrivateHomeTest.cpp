// Every test process runs with HOME and the XDG folders in a fresh temporary
// folder of its own (tests/support/PrivateHome.cpp, linked into every test
// executable), so no preference, font or preset the user installed reaches a
// test, and no test writes into the user's files. Checked once here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace private_home_test {

/** The value `name` had when the process started; empty when it had none. */
std::string startedWith(char const* name)
{
    std::ifstream environment("/proc/self/environ", std::ios::binary);
    std::string const prefix = std::string(name) + "=";
    for (std::string entry; std::getline(environment, entry, '\0');)
        if (entry.rfind(prefix, 0) == 0)
            return entry.substr(prefix.size());
    return {};
}

TEST(PrivateHome, HomeAndXdgFoldersAreFoldersOfTheProcessUnderTheTemporaryFolder)
{
    namespace fs = std::filesystem;
    char const* const home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(fs::path(home).parent_path(), fs::temp_directory_path());
    for (char const* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
    {
        SCOPED_TRACE(name);
        char const* const value = std::getenv(name);
        ASSERT_NE(value, nullptr);
        EXPECT_NE(value, startedWith(name));
        EXPECT_TRUE(fs::is_directory(value));
        EXPECT_EQ(fs::path(value).string().rfind(home, 0), 0u) << value << " is not inside " << home;
    }
}

} // namespace private_home_test
