#pragma once

#include "plugin/processor/WMKAudioProcessor.h"

/**
    The editor factory the plug-in hands its processor: makes the editor
    window over the processor (message thread). Before the first editor it
    creates the window manager's atoms on a bare X server, kept on a
    connection of their own until JUCE's connection to the display is open.
    Defined by the editor (ui/editor/EditorFactory.cpp), so the formats
    include nothing of the editor; the plug-in target links both.
*/
juce::WMKAudioProcessor::EditorFactory editorFactory();
