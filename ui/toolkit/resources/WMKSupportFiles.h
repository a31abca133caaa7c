#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

/**
    The shared support files (the installed text fonts, the translation pack),
    which live outside the plug-in so that every instance and format finds
    the same copy. Each is named by a path relative to a support folder; the
    folders are searched in order:

    1. $XDG_DATA_HOME/Quillfern/ ($HOME/.local/share/Quillfern/ when
       XDG_DATA_HOME is unset, empty or not absolute), the user's own copies;
    2. /usr/share/quillfern/, the copies installed for every user.

    Any thread; reads the environment and the file system, changes nothing.
*/
namespace WMKSupportFiles
{

/** The support folders in search order; the user's is left out when neither XDG_DATA_HOME nor HOME gives one. */
std::vector<std::filesystem::path> supportFolders();

/**
    The first existing regular file (symbolic links followed) named
    relativeName under the support folders, or an empty path when there is
    none. An empty or absolute name, or one that steps up with "..", finds
    nothing: a name never leads outside the support folders.
*/
std::filesystem::path find(std::string_view relativeName);

} // namespace WMKSupportFiles
