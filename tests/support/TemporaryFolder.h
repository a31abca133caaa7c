/*
 * Creates a uniquely named directory on construction and deletes it on destruction, so its path is
 * good only while the object lives.
 */
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

/** A fresh folder under the system's temporary folder, removed with its contents at the end. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder(std::string const& prefix = "varn-generated")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        /* mkdtemp overwrites the six X's in pattern, which afterwards holds the real name. */
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        /* Given an error_code, a failed removal does not throw out of the destructor, which would
           terminate the program. */
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    std::filesystem::path const& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};
