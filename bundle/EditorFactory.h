#pragma once

#include "plugin/processor/WMKAudioProcessor.h"

/**
    The editor factory the plug-in hands its processor: makes the editor
    window over the processor (message thread). Before the first editor it
    creates the window manager's atoms on a bare X server, kept on a
    connection of their own until JUCE's connection to the display is open.
    The plug-in entry is the one place that joins the processor and the
    editor; the processor knows only the factory's type.
*/
juce::WMKAudioProcessor::EditorFactory editorFactory();
