#pragma once

#include "tests/support/TemporaryHome.h"
#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

/**
    JUCE's message manager and the window manager's atoms for a test run, with
    HOME and the XDG folders in a temporary folder (the processor's preset
    store and the preferences read no user files) and the test fonts
    installed before any test shapes a text (typefaces are kept for the
    process). Every test file of a folder registers one; the first to set up
    does the work, so a later one never points the folders away from the fonts.
*/
class GuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (active())
            return;
        active() = this;
        home = std::make_unique<TemporaryHome>();
        beforeJuce();
        installed_fonts::installFonts();
        keepWindowManagerAtoms();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        if (active() != this)
            return;
        juce.reset();
        home.reset();
        active() = nullptr;
    }

protected:
    /** What a folder's processes need set before JUCE starts. */
    virtual void beforeJuce() {}

private:
    static GuiTestEnvironment*& active()
    {
        static GuiTestEnvironment* environment = nullptr;
        return environment;
    }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
