#pragma once

#include "tests/plugin/processor/ProcessorFixture.h"
#include "tests/ui/presets_standins/StandInWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

/**
    JUCE's GUI side for the test run, with HOME and the XDG folders in a
    temporary folder, so the processor's preset store reads no user files.
    The process's own X server has the window manager's atoms before main.
*/
inline ::testing::Environment* const standInsEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);
