#pragma once

// Reruns a generator of tools/ into a temporary folder and compares what it
// writes with the committed files: each generator runs through its own #!
// line, and every file it writes must equal the committed one byte for byte;
// a committed file in a generator's output folder that it no longer writes is
// stale.

#include "tests/support/SourceTreeFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <system_error>

extern char** environ;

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

/** The regular files under a folder (or the file itself), relative to base. */
inline std::set<std::filesystem::path> filesAt(std::filesystem::path const& place, std::filesystem::path const& base)
{
    std::set<std::filesystem::path> files;
    if (std::filesystem::is_regular_file(place))
        files.insert(place.lexically_relative(base));
    else if (std::filesystem::is_directory(place))
        for (auto const& entry : std::filesystem::recursive_directory_iterator(place))
            if (entry.is_regular_file())
                files.insert(entry.path().lexically_relative(base));
    return files;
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

struct Generator
{
    const char* script;
    /** What the generator writes, relative to the source root: a folder of files or one file. */
    const char* output;
};

inline void PrintTo(Generator const& generator, std::ostream* os)
{
    *os << generator.script;
}

/** Runs the generator into a temporary folder and compares its output with the committed files. */
inline void expectGeneratorRewritesCommittedFiles(Generator const& generator)
{
    TemporaryFolder const temporary;
    std::filesystem::path const target = temporary.path() / generator.output;
    std::filesystem::create_directories(target.parent_path());

    ASSERT_EQ(runScript(sourceTreePath(generator.script), target), "exit status 0") << generator.script;

    auto const written = filesAt(target, temporary.path());
    ASSERT_FALSE(written.empty()) << generator.script << " wrote nothing to " << generator.output;
    for (auto const& file : written)
    {
        if (!std::filesystem::is_regular_file(sourceTreePath(file)))
        {
            ADD_FAILURE() << file.string() << " is written by " << generator.script << " but not committed";
            continue;
        }
        EXPECT_EQ(firstDifference(wholeFile(sourceTreePath(file)), wholeFile(temporary.path() / file)), "")
            << file.string() << " differs from what " << generator.script << " writes";
    }
    for (auto const& file : filesAt(sourceTreePath(generator.output), sourceTreeRoot()))
        EXPECT_TRUE(written.contains(file)) << file.string() << " is committed but " << generator.script
                                            << " no longer writes it";
}
