#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

/** JUCE's message manager for the whole run, as a host application has one; user files in a temporary HOME. */
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = std::make_unique<juce::TemporaryFile>();
        home->getFile().createDirectory();
        setenv("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        juce.reset();
        home->getFile().deleteRecursively();
    }

private:
    std::unique_ptr<juce::TemporaryFile> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

/** Registered once for the whole test executable. */
inline auto* const hostEnvironment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);
