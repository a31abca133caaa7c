#pragma once

// What the tests that rerun the generators of tools/ share: a temporary folder
// of their own and a way to run a script through its #! line.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

extern char** environ;

/** A fresh folder under the system's temporary folder (mkdtemp: never shared by tests running in parallel), removed with its contents at the end. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder(std::string const& prefix = "varn-generated")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    std::filesystem::path const& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

/**
    Runs a script file directly (its #! line picks the interpreter) with one
    argument, its standard output discarded; returns its exit status, or a
    text saying why it did not finish.
*/
inline std::string runScript(std::filesystem::path const& script, std::filesystem::path const& argument)
{
    std::string program = script.string();
    std::string argumentText = argument.string();
    char* const argv[] = {program.data(), argumentText.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int const spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return "could not be started: " + std::system_category().message(spawned);

    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return "could not be waited for";
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

/** Empty when equal, else where the two texts first differ. */
inline std::string firstDifference(std::string const& committed, std::string const& written)
{
    if (committed == written)
        return {};
    auto const [a, b] = std::mismatch(committed.begin(), committed.end(), written.begin(), written.end());
    return "first difference at byte " + std::to_string(a - committed.begin()) + " (committed "
           + std::to_string(committed.size()) + " bytes, generated " + std::to_string(written.size()) + ")";
}
