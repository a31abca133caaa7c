// Every dialog write against a user file that cannot be written (a folder
// with a file in it where the file was) or read (made corrupt) after the
// presets loaded, driven through the real button click or Return: the file
// stays as it was, the dialog stays open and says so, and no exception
// leaves JUCE's mouse or key callback.

#include "tests/ui/presets/dialogs/DialogWindow.h"
#include "tests/ui/presets/dialogs/DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace preset_dialog_failure_window_test {

namespace
{

using namespace dialogs_test_support;

enum class Breakage
{
    folderAtTheFilesPath,
    corruptFile,
};

enum class Drive
{
    confirmClick,
    returnInTheFirstField,
};

struct Case
{
    char const* what;
    Settings request;
    /** What the user enters before confirming. */
    std::function<void(juce::WMKPresetModal&)> input;
    Drive drive;
};

void typeName(juce::WMKPresetModal& dialog, juce::String const& name)
{
    if (auto* save = dynamic_cast<juce::WMKPresetSaveModal*>(&dialog))
        save->mNameField->mEditor->setText(name);
    if (auto* edit = dynamic_cast<juce::WMKPresetEditModal*>(&dialog))
        edit->mNameField->mEditor->setText(name);
}

Settings replaceRequest()
{
    Settings settings = request(4, "a");
    settings.setString(1, "A");
    settings.setString(2, "note");
    settings.values[4] = true;
    return settings;
}

std::vector<Case> const& cases()
{
    static std::vector<Case> const all = {
        { "save", Settings(0), [](auto& d) { typeName(d, "New"); }, Drive::returnInTheFirstField },
        { "save as default", Settings(0),
          [](auto& d) {
              typeName(d, "New");
              dynamic_cast<juce::WMKPresetSaveModal&>(d).mMakeDefaultButton->mComponent->setState(1, false);
          },
          Drive::confirmClick },
        { "update", request(1, "a"), [](auto&) {}, Drive::confirmClick },
        { "edit", request(2, "s"), [](auto& d) { typeName(d, "Renamed"); }, Drive::returnInTheFirstField },
        { "delete", request(3, "b"), [](auto&) {}, Drive::confirmClick },
        { "replace", replaceRequest(), [](auto&) {}, Drive::confirmClick },
    };
    return all;
}

class PresetDialogFailureTest : public DialogsTest
{
protected:
    /** Breaks the loaded user file; returns a check that it is as it was left. */
    std::function<bool()> breakUserFile(Breakage breakage)
    {
        auto const file = files.userFile();
        if (breakage == Breakage::folderAtTheFilesPath)
        {
            file.deleteFile();
            file.getChildFile("keep").create();
            return [file] { return file.isDirectory() && file.getChildFile("keep").existsAsFile(); };
        }
        std::string const corrupt = R"({"VN3X": {"sections": [{"section": "Main", "presets": [)";
        files.writeUser(corrupt);
        return [this, corrupt] { return files.userText() == corrupt; };
    }
};

} // namespace

TEST_F(PresetDialogFailureTest, AFailedWriteKeepsTheFileAndTheDialogAndSaysSo)
{
    for (auto const breakage : { Breakage::folderAtTheFilesPath, Breakage::corruptFile })
        for (auto const& c : cases())
        {
            SCOPED_TRACE(std::string(c.what) + (breakage == Breakage::corruptFile ? ", corrupt file" : ", folder"));
            files.store.reset();
            files.userFile().deleteRecursively();
            start();
            requests.closes.clear();
            requests.opens.clear();

            auto const dialog = open(c.request);
            ASSERT_NE(dialog, nullptr);
            DialogWindow rig(*dialog);
            c.input(*dialog);
            auto const unchanged = breakUserFile(breakage);
            auto const entriesBefore = files.entryNames();

            if (c.drive == Drive::confirmClick)
            {
                EXPECT_NO_THROW(rig.click(*buttonRowOf(*dialog).mButtons[0]));
            }
            else
            {
                ASSERT_TRUE(rig.focus(*dialog->mFocusOrder.front()));
                EXPECT_NO_THROW(rig.key(juce::KeyPress::returnKey));
            }

            EXPECT_TRUE(unchanged());
            EXPECT_EQ(files.entryNames(), entriesBefore);
            EXPECT_TRUE(requests.closes.empty());
            EXPECT_TRUE(requests.opens.empty());
            ASSERT_NE(dialog->mMessageBlock, nullptr);
            EXPECT_TRUE(shows(*dialog->mMessageBlock, kWriteFailed, messageStyle(), 220.0f));
            // The line sits above the buttons, on screen.
            auto const line = dialog->mMessageBlock->getBoundsInParent();
            EXPECT_LE(line.getBottom(), buttonRowOf(*dialog).getBoundsInParent().getY());
            EXPECT_TRUE(dialog->getLocalBounds().contains(line));
        }
}

// Once the file can be written again, the same dialog's submit goes through.
TEST_F(PresetDialogFailureTest, TheSameSubmitSucceedsOnceTheFileCanBeWritten)
{
    start();
    auto const dialog = open(request(2, "a"));
    auto& edit = dynamic_cast<juce::WMKPresetEditModal&>(*dialog);
    DialogWindow rig(edit);
    edit.mMakeDefaultButton->mComponent->setState(1, false);
    breakUserFile(Breakage::folderAtTheFilesPath);
    rig.click(*buttonRowOf(edit).mButtons[0]);
    ASSERT_TRUE(requests.closes.empty());
    EXPECT_EQ(defaultName(), "F1") << "a failed make-default changes nothing";

    files.userFile().deleteRecursively();
    files.writeUser(kUserFile);
    rig.click(*buttonRowOf(edit).mButtons[0]);
    EXPECT_EQ(requests.closes, std::vector<unsigned>{ 1 });
    EXPECT_EQ(defaultName(), "A");
}

} // namespace preset_dialog_failure_window_test
