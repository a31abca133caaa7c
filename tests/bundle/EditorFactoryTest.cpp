// One process, one test: JUCE looks the window manager's atoms up once per
// process, when it first opens the display, so the case must be the first and
// only one to reach X in its process.

#include "platform/x11/WindowManagerAtoms.h"
#include "bundle/EditorFactory.h"
#include "bundle/ProductEngine.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/support/RunMessageLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XvfbProcess.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace editor_factory_test {

namespace
{
void show(juce::AudioProcessorEditor& editor)
{
    editor.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor.setVisible(true);
}

void runFor(double milliseconds)
{
    runMessageLoopUntil([] { return false; }, milliseconds);
}

/** Whether every atom JUCE looks up without creating exists on the display now. */
bool atomsExist()
{
    ::Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool all = true;
    for (int i = 0; i < WindowManagerAtoms::numNames(); ++i)
        all = all && XInternAtom(display, WindowManagerAtoms::names()[i], True) != None;
    XCloseDisplay(display);
    return all;
}
} // namespace

// The process keeps Xlib's default error handler, which ends it on the first X
// error: a window request with a missing atom fails the whole test.
TEST(EditorFactory, EditorsOpenResizeCloseAndReopenOnABareXServer)
{
    XvfbProcess const server;
    ASSERT_TRUE(server.started()) << "Xvfb did not start";
    TemporaryFolder const home("varn-home");
    setenv("HOME", home.path().c_str(), 1);
    installed_fonts::installFonts();
    ASSERT_FALSE(atomsExist()) << "the fresh server already knows the window manager's atoms";

    juce::ScopedJuceInitialiser_GUI const gui;
    std::array<std::unique_ptr<juce::WMKAudioProcessor>, 2> processors;
    for (auto& processor : processors)
        processor = std::make_unique<juce::WMKAudioProcessor>(productEngineFactory(), "", editorFactory());
    ASSERT_TRUE(processors[0]->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        std::array<std::unique_ptr<juce::AudioProcessorEditor>, 2> editors;
        for (size_t i = 0; i < editors.size(); ++i)
        {
            editors[i].reset(processors[i]->createEditor());
            ASSERT_NE(editors[i], nullptr) << round;
            show(*editors[i]);
        }
        EXPECT_TRUE(atomsExist());
        runFor(300);
        for (auto& editor : editors)
            editor->setSize(editor->getWidth() + 40, editor->getHeight() + 20);
        runFor(300);
        for (auto& editor : editors)
        {
            EXPECT_TRUE(editor->isOnDesktop()) << round;
            editor.reset();
            runFor(100);
        }
    }
    processors = {};
    runFor(50);
}

} // namespace editor_factory_test
