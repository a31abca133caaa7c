#include "ui/toolkit/resources/WMKSupportFiles.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace WMKSupportFiles
{

namespace fs = std::filesystem;

namespace
{

/** An environment variable's value when it is an absolute path, else an empty path. */
fs::path absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return {};
    fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

} // namespace

std::vector<fs::path> supportFolders()
{
    std::vector<fs::path> folders;
    // The XDG base-directory rules: an empty or relative XDG_DATA_HOME counts as unset.
    fs::path dataHome = absoluteFromEnvironment("XDG_DATA_HOME");
    if (dataHome.empty())
        if (fs::path const home = absoluteFromEnvironment("HOME"); !home.empty())
            dataHome = home / ".local" / "share";
    if (!dataHome.empty())
        folders.push_back(dataHome / "Quillfern");
    folders.emplace_back("/usr/share/quillfern");
    return folders;
}

fs::path find(std::string_view relativeName)
{
    fs::path const name(relativeName);
    if (name.empty() || !name.is_relative()
        || std::any_of(name.begin(), name.end(), [](fs::path const& part) { return part == ".."; }))
        return {};
    for (auto const& folder : supportFolders())
    {
        std::error_code error;
        fs::path const candidate = folder / name;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

} // namespace WMKSupportFiles
