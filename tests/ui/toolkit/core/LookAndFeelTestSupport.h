#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

/**
    JUCE's message manager for a test suite, headless: the test thread is the
    message thread, where the look-and-feel is made, installed and released.
*/
class MessageThreadSuite : public testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

private:
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
