#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/**
    HOME, XDG_CONFIG_HOME and XDG_DATA_HOME pointed at a fresh temporary
    folder (with the usual .config and .local/share below it) for the
    object's lifetime, so preset stores and preferences read and write no
    user files. The folder goes with the object.
*/
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder.getFile().createDirectory();
        auto const path = folder.getFile().getFullPathName();
        setenv("HOME", path.toRawUTF8(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/.config").toRawUTF8(), 1);
        setenv("XDG_DATA_HOME", (path + "/.local/share").toRawUTF8(), 1);
    }
    ~TemporaryHome() { folder.getFile().deleteRecursively(); }

    TemporaryHome(TemporaryHome const&) = delete;
    TemporaryHome& operator=(TemporaryHome const&) = delete;

private:
    juce::TemporaryFile folder;
};
