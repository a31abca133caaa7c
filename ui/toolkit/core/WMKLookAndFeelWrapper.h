#pragma once

#include "ui/toolkit/core/WMKLookAndFeel.h"

#include <memory>

namespace juce
{

/**
    Holds the process's one look-and-feel and installs it as JUCE's default
    for as long as it lives; JUCE's default goes back to null before the
    look-and-feel is destroyed. Held through std::shared_ptr only: the editor
    and every painted component's scaffold keep a reference.

    Threads: made and released on the message thread only (installing a
    default look-and-feel requires the message-manager lock). getShared may
    be called from any thread once the message thread holds an instance:
    such callers find that live instance.
*/
class WMKLookAndFeelWrapper
{
public:
    WMKLookAndFeelWrapper();
    ~WMKLookAndFeelWrapper();

    WMKLookAndFeelWrapper(WMKLookAndFeelWrapper const&) = delete;
    WMKLookAndFeelWrapper& operator=(WMKLookAndFeelWrapper const&) = delete;

    /**
        The live shared instance, or a new one (theme 2, scale 100, installed
        as JUCE's default) when none lives. A spin lock serialises the check
        and the making; a failed making leaves no instance and nothing
        installed. Creating the first instance is for the message thread.
    */
    static std::shared_ptr<WMKLookAndFeelWrapper> getShared();

    juce::WMKLookAndFeel lookAndFeel;
};

} // namespace juce
