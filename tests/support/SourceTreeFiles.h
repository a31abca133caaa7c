#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The committed files of the source tree, read where the build found them.

#ifndef VARN_SOURCE_DIR
#error "VARN_SOURCE_DIR must name the source tree's root"
#endif

/** The source tree's root folder. */
inline std::filesystem::path sourceTreeRoot()
{
    return std::filesystem::path(VARN_SOURCE_DIR);
}

/** A path inside the source tree, given relative to its root. */
inline std::filesystem::path sourceTreePath(std::filesystem::path const& relative)
{
    return sourceTreeRoot() / relative;
}

/** The bytes of a file as they are; empty when it cannot be read. */
inline std::string wholeFile(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
