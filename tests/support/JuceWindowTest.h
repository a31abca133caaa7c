#pragma once

#include "tests/support/XvfbAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

/** A test case with JUCE's GUI side running on a display that has the window manager's atoms. */
class JuceWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keepWindowManagerAtoms()) << "no X display";
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { gui.reset(); }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
