// Linked into every test executable, this points HOME and the XDG data,
// configuration, cache and state folders at a fresh temporary folder before
// any static initialiser runs, and removes that folder at exit. Fonts,
// preferences, presets or plug-ins the user installed under HOME then change
// no test's result. Tests that set their own folders (TemporaryHome,
// installed_fonts::useFolders) do so on top of this one.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{

std::string& folder()
{
    static std::string path;
    return path;
}

pid_t& owner()
{
    static pid_t pid = 0;
    return pid;
}

void removeFolder()
{
    // A child (a forked X server that failed to start, a death test) shares
    // the folder with the process that made it: only that process removes it.
    if (folder().empty() || getpid() != owner())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

[[noreturn]] void fail(char const* what, int error)
{
    std::fprintf(stderr, "tests: no temporary HOME: %s (%s)\n", what, std::strerror(error));
    std::abort();
}

void pointAt(char const* variable, std::filesystem::path const& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        fail(path.c_str(), error.value());
    setenv(variable, path.c_str(), 1);
}

// Priority 101 runs before every constructor of default priority in the
// executable: the X server object, JUCE's statics, the tests' own. The exit
// handler is registered before any of their destructors, so it runs after them.
__attribute__((constructor(101))) void usePrivateHome()
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "varn-home-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr)
        fail(pattern.c_str(), error ? error.value() : errno);
    folder() = pattern;
    owner() = getpid();
    std::atexit(removeFolder);

    std::filesystem::path const home = pattern;
    pointAt("HOME", home);
    pointAt("XDG_CONFIG_HOME", home / ".config");
    pointAt("XDG_DATA_HOME", home / ".local" / "share");
    pointAt("XDG_CACHE_HOME", home / ".cache");
    pointAt("XDG_STATE_HOME", home / ".local" / "state");
}

} // namespace
