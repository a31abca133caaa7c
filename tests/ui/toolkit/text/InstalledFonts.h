#pragma once

// The installed text fonts in a temporary support folder, for tests and
// benchmarks of the toolkit's text: the data, cache and configuration folders
// point at a temporary folder, with copies of the committed fonts where the
// installer puts them.

#include "tests/support/SourceTreeFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>

namespace installed_fonts
{

/** Points the data, cache and configuration folders at `root`'s sub-folders. */
inline void useFolders(std::filesystem::path const& root)
{
    for (char const* name : { "data", "cache", "config" })
        std::filesystem::create_directories(root / name);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

/**
    Sets the folders up once per process; call before anything asks for a
    typeface (typefaces are kept for the process). The folders go at exit.
*/
inline void installFonts()
{
    static TemporaryFolder const folder("varn-text");
    static bool const installed = [] {
        useFolders(folder.path());
        std::filesystem::path const assets = folder.path() / "data" / "Quillfern" / ".assets";
        std::filesystem::create_directories(assets);
        for (char const* name : { ".textv.1", ".text2v.1" })
            std::filesystem::copy_file(sourceTreePath("resources/fonts") / name, assets / name);
        return true;
    }();
    (void)installed;
}

} // namespace installed_fonts
