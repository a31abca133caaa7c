// The text field and the real X clipboard: what the field cuts or copies is
// read back by another program (xclip), and what xclip puts there is pasted.
// JUCE answers other programs' selection requests on its message thread, so
// the message loop runs while xclip does.

#include "tests/support/TemporaryFolder.h"
#include "tests/ui/toolkit/widgets/TextFieldRig.h"

#include <gtest/gtest.h>

#include <fstream>

namespace text_editor_clipboard_window_test {

namespace
{

using text_field_rig::FieldRig;
using text_field_rig::kCtrl;

/** Runs xclip with the arguments, keeping the message loop going; its output (empty when it failed or hung). */
juce::String xclip(juce::StringArray arguments, bool readOutput)
{
    arguments.insert(0, "xclip");
    juce::ChildProcess process;
    if (!process.start(arguments, readOutput ? juce::ChildProcess::wantStdOut : 0))
        return "(xclip did not start)";
    // JUCE's reads block, so the output is read once xclip has ended (the pipe holds it).
    // With every test process of a run going at once, a round trip can take seconds.
    auto const deadline = juce::Time::getMillisecondCounter() + 20000;
    while (process.isRunning() && juce::Time::getMillisecondCounter() < deadline)
        text_field_rig::runMessageLoop(5);
    if (process.isRunning())
    {
        process.kill();
        return "(xclip hung)";
    }
    return readOutput ? process.readAllProcessOutput() : juce::String();
}

juce::String readSelection(char const* selection)
{
    return xclip({ "-selection", selection, "-o" }, true);
}

/** The selection's text once it holds the expected one, or what it last held: the
    first claim of a process's clipboard can take a few message-loop turns to serve. */
juce::String selectionSettledOn(char const* selection, juce::String const& expected)
{
    auto text = readSelection(selection);
    for (auto const deadline = juce::Time::getMillisecondCounter() + 5000;
         text != expected && juce::Time::getMillisecondCounter() < deadline; text = readSelection(selection))
        text_field_rig::runMessageLoop(50);
    return text;
}

/** Puts text on the CLIPBOARD selection through xclip, which stays in the background to serve it. */
void putOnClipboard(juce::String const& text)
{
    TemporaryFolder const folder("varn-clip");
    auto const file = folder.path() / "clip.txt";
    std::ofstream(file) << text.toStdString();
    xclip({ "-selection", "clipboard", "-i", file.c_str() }, false);
    // The background xclip claims the selection when it next runs: wait until
    // the selection holds the text, then let JUCE see that it lost it.
    auto const deadline = juce::Time::getMillisecondCounter() + 20000;
    while (readSelection("clipboard") != text && juce::Time::getMillisecondCounter() < deadline)
        text_field_rig::runMessageLoop(20);
    text_field_rig::runMessageLoop(50);
}

} // namespace

TEST(TextEditorClipboardTest, CutTextIsReadByAnotherProgramAndItsTextIsPasted)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    rig.start(juce::String::fromUTF8("h\xc3\xa9llo brave world"));
    rig.field->setHighlightedRegion({ 6, 11 });
    ASSERT_TRUE(rig.key('x', kCtrl, 'x'));
    EXPECT_EQ(rig.field->mText, juce::String::fromUTF8("h\xc3\xa9llo  world"));
    EXPECT_EQ(selectionSettledOn("clipboard", "brave"), "brave");
    EXPECT_EQ(selectionSettledOn("primary", "brave"), "brave");

    rig.field->setHighlightedRegion({ 0, 2 });
    ASSERT_TRUE(rig.key('c', kCtrl, 'c'));
    EXPECT_EQ(readSelection("clipboard"), juce::String::fromUTF8("h\xc3\xa9"));

    putOnClipboard(juce::String::fromUTF8("  fr\xc3\xb6m xclip\n"));
    rig.start("<>", 1);
    ASSERT_TRUE(rig.key('v', kCtrl, 'v'));
    EXPECT_EQ(rig.field->mText, juce::String::fromUTF8("<fr\xc3\xb6m xclip>")) << "trimmed, inserted at the caret";
}

TEST(TextEditorClipboardTest, APasswordFieldNeverPutsItsTextOnTheClipboard)
{
    FieldRig rig;
    ASSERT_TRUE(rig.display) << "no X display";
    putOnClipboard("kept");
    rig.field->mIsPassword = true;
    rig.start("secret");
    rig.field->selectAll();
    ASSERT_TRUE(rig.key('c', kCtrl, 'c'));
    ASSERT_TRUE(rig.key(juce::KeyPress::insertKey, kCtrl));
    EXPECT_EQ(readSelection("clipboard"), "kept");
    ASSERT_TRUE(rig.key('x', kCtrl, 'x'));
    EXPECT_EQ(rig.field->mText, "") << "cutting still removes";
    EXPECT_EQ(readSelection("clipboard"), "kept");
}

} // namespace text_editor_clipboard_window_test
