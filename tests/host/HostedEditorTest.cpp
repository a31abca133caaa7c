#include "tests/host/HostEnvironment.h"
#include "tests/host/HostedPlugin.h"
#include "tests/support/RunMessageLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace hosted_editor_test {

namespace
{
/** Runs the host's message loop (which also serves the plug-in's run loop) for a while. */
void runMessages(double milliseconds)
{
    runMessageLoopUntil([] { return false; }, milliseconds);
}
} // namespace

// The host opens the plug-in's own window in a window of its own, as a host
// application does, lets it run and draw, closes it and opens it again. Any X
// error would end the process: the host keeps Xlib's default error handler.
TEST(HostedEditor, TheBuiltVst3OpensItsEditorAndClosesItTwice)
{
    juce::String error;
    auto hosted = loadBuiltPlugin(HostedFormat::vst3, 48000.0, 256, error);
    ASSERT_NE(hosted.instance, nullptr) << error;
    auto& plugin = *hosted.instance;
    ASSERT_TRUE(plugin.hasEditor());
    plugin.setPlayConfigDetails(2, 2, 48000.0, 256);
    plugin.prepareToPlay(48000.0, 256);

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << round;
        EXPECT_EQ(plugin.getActiveEditor(), editor.get());
        editor->setOpaque(true);
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        runMessages(600);
        EXPECT_EQ(editor->getHeight(), 410) << round;
        EXPECT_TRUE(editor->getWidth() == 466 || editor->getWidth() == 826) << editor->getWidth();

        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock(buffer, midi);

        editor.reset();
        runMessages(100);
        EXPECT_EQ(plugin.getActiveEditor(), nullptr) << round;
    }
    plugin.releaseResources();
}

// A host whose window is stretched to 900 x 700 asks the VST3's view for that
// size (onSize when the view offers resizing, getSize when not): the view ends
// at the size the editor was drawn for.
TEST(HostedEditor, TheBuiltVst3KeepsItsSizeWhenTheHostStretchesItsWindow)
{
    juce::String error;
    auto hosted = loadBuiltPlugin(HostedFormat::vst3, 48000.0, 256, error);
    ASSERT_NE(hosted.instance, nullptr) << error;
    auto& plugin = *hosted.instance;
    plugin.setPlayConfigDetails(2, 2, 48000.0, 256);
    plugin.prepareToPlay(48000.0, 256);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setOpaque(true);
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        runMessages(600);
        auto const defined = editor->getBounds().withZeroOrigin();
        ASSERT_EQ(defined.getHeight(), 410);
        ASSERT_EQ(editor->getNumChildComponents(), 1);
        auto* const view = editor->getChildComponent(0);

        editor->setSize(900, 700);
        runMessages(600);
        EXPECT_TRUE(view->getBounds().withZeroOrigin() == defined) << view->getBounds().toString();
    }
    runMessages(100);
    plugin.releaseResources();
}

} // namespace hosted_editor_test
