// What each preset dialog's submit does to the user file and to the editor's
// modal stack (the close and open requests it emits), over a real preset
// store and temporary files; and the rule that keeps the default preset
// consistent, for every combination of box, default and factory presets.

#include "tests/ui/presets/dialogs/DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace preset_dialog_submits_test {

namespace
{

using namespace dialogs_test_support;
using nlohmann::json;
using Closes = std::vector<unsigned>;
using Names = std::vector<std::string>;

// The helpers read results from two sides: presetsIn and presetOf look at the user file's JSON,
// userUuidOf at the store's loaded list. A test that uses both notices when the two disagree.
class PresetDialogSubmitsTest : public DialogsTest
{
protected:
    /** "name:uuid" of each preset of section s of the user file. */
    Names presetsIn(std::size_t s) const
    {
        Names names;
        json const document = userDocument();
        // A missing section throws from at and fails the test, while a preset without a name or
        // uuid is listed with an empty part, such as "A:".
        for (auto const& preset : document.at("VN3X").at("sections").at(s).at("presets"))
            names.push_back(preset.value("name", std::string()) + ":" + preset.value("uuid", std::string()));
        return names;
    }

    // Returns a copy, so the result stays valid after the temporary document is gone.
    json presetOf(std::size_t s, std::size_t p) const { return userDocument()["VN3X"]["sections"][s]["presets"][p]; }

    /** The uuid of the user preset called name (the first one), or empty. */
    std::string userUuidOf(std::string const& name) const
    {
        // The file kind is compared as well as the name because a factory preset may share it:
        // once "F1" has been saved, both the user's copy and the factory entry are in this list.
        for (auto const& preset : files.store->getPresets())
            if (preset.fileKind == WMKPresetRecords::userFile && preset.name.toStdString() == name)
                return preset.uuid.toStdString();
        return {};
    }

    void fill(juce::WMKTextEditorWithLabel& field, juce::String const& text) { field.mEditor->setText(text); }
};

} // namespace

TEST_F(PresetDialogSubmitsTest, SaveRefusesAnEmptyNameAndTakesANameOfBlanksAsItIs)
{
    start();
    auto const before = files.userText();
    auto const save = openAs<juce::WMKPresetSaveModal>(Settings(0));
    save->submit();
    // Checked once after a direct submit and again after Return, which must report the key as
    // handled even though the submit is refused.
    EXPECT_TRUE(shows(*save->mMessageBlock, "Preset name is required", messageStyle(), 220.0f));
    EXPECT_TRUE(save->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(shows(*save->mMessageBlock, "Preset name is required", messageStyle(), 220.0f));
    EXPECT_EQ(files.userText(), before);
    EXPECT_TRUE(requests.closes.empty());

    // One blank is not an empty name and is not trimmed, so the preset is listed as " :" followed
    // by its uuid.
    fill(*save->mNameField, " ");
    save->submit();
    auto const uuid = userUuidOf(" ");
    // A uuid in text form has 32 hex digits and 4 hyphens. An empty result, meaning the preset was
    // not found, also stops the test here.
    ASSERT_EQ(uuid.size(), 36u);
    EXPECT_EQ(presetsIn(0), (Names{ "A:a", "B:b", " :" + uuid }));
    EXPECT_EQ(requests.closes, Closes{ 1 });
}

TEST_F(PresetDialogSubmitsTest, SaveWritesTheNewPresetWithTheValuesAndLinkOfOpeningAndMakesItDefault)
{
    start();
    auto const save = openAs<juce::WMKPresetSaveModal>(Settings(0));
    fill(*save->mNameField, "New");
    fill(*save->mNotesField, "bright");
    save->mMakeDefaultButton->mComponent->setState(1, false);
    save->submit();

    auto const uuid = userUuidOf("New");
    ASSERT_FALSE(uuid.empty());
    // The first section already holds A and B at places 0 and 1, so the new preset is appended at
    // place 2.
    auto const written = presetOf(0, 2);
    EXPECT_EQ(written["uuid"], uuid);
    EXPECT_EQ(written["note"], "bright");
    EXPECT_EQ(written["url"], kLink.toStdString());
    EXPECT_EQ(written["values"]["2"], 150.0);
    EXPECT_EQ(written["values"]["7"], 0.25);
    // The file records the default by uuid, not by name; the next check asks for the default's
    // name instead.
    EXPECT_EQ(userDocument()["VN3X"]["favorite"], uuid);
    EXPECT_EQ(defaultName(), "New");
    EXPECT_EQ(requests.closes, Closes{ 1 });
    EXPECT_TRUE(requests.opens.empty());
}

TEST_F(PresetDialogSubmitsTest, SaveUnderAUserPresetsNameAsksForReplaceWhichRewritesItInPlace)
{
    start();
    auto const before = files.userText();
    auto const save = openAs<juce::WMKPresetSaveModal>(Settings(0));
    fill(*save->mNameField, "A");
    fill(*save->mNotesField, "new note");
    save->mMakeDefaultButton->mComponent->setState(1, false);
    save->submit();

    // The name is taken, so this submit only emits a request: the file is unchanged and the Save
    // level stays open under the Replace dialog.
    EXPECT_EQ(files.userText(), before);
    EXPECT_TRUE(requests.closes.empty());
    ASSERT_EQ(requests.opens.size(), 1u);
    auto const replaceRequest = requests.opens.front();
    EXPECT_EQ(replaceRequest.dismissible, 1);
    // Everything Replace needs travels in the request: 0 is the dialog kind, 1 the name, 2 the
    // note, 3 the uuid of the preset to overwrite and 4 the Make Default box.
    EXPECT_EQ(replaceRequest.values, (std::map<int, juce::var>{ { 0, 4 }, { 1, "A" }, { 2, "new note" },
                                                                { 3, "a" }, { 4, true } }));

    // Cancel there writes nothing and closes the Replace level only.
    auto const cancelled = openAs<juce::WMKPresetReplaceModal>(replaceRequest);
    ASSERT_NE(cancelled, nullptr);
    EXPECT_TRUE(shows(titleOf(*cancelled), "Replace \u201cA\u201d?", titleStyle(), 280.0f));
    requests.closes.clear();
    cancelled->cancel();
    EXPECT_EQ(files.userText(), before);
    EXPECT_EQ(requests.closes, Closes{ 1 });

    auto const replace = openAs<juce::WMKPresetReplaceModal>(replaceRequest);
    // Drops the 1 recorded by the cancel above; otherwise the final comparison would see 1 and 2.
    requests.closes.clear();
    replace->submit();
    EXPECT_EQ(presetsIn(0), (Names{ "A:a", "B:b" })) << "same place, same uuid";
    auto const rewritten = presetOf(0, 0);
    EXPECT_EQ(rewritten["note"], "new note");
    EXPECT_EQ(rewritten["url"], kLink.toStdString());
    EXPECT_EQ(rewritten["values"]["2"], 150.0);
    // The box was ticked in the Save dialog, so this also shows that entry 4 of the request is
    // honoured by Replace.
    EXPECT_EQ(defaultName(), "A");
    EXPECT_EQ(requests.closes, Closes{ 2 }) << "the Replace and the Save level beneath it";
}

TEST_F(PresetDialogSubmitsTest, SaveComparesNamesExactlyAndOnlyWithTheUsersPresets)
{
    struct Case
    {
        std::string name;
        char const* why;
    };
    // Each name is close to an existing one but must count as new. F1 has to stay last, because
    // the checks after the loop look at the store as that case leaves it.
    for (auto const& c : { Case{ "a", "case matters" }, Case{ "A ", "blanks count" },
                           Case{ "F1", "only a factory preset has it" } })
    {
        SCOPED_TRACE(c.why);
        // The old store is dropped and start() brings back the standard presets, so a name saved
        // in one case does not show up in the next one's list.
        files.store.reset();
        start();
        requests.closes.clear();
        requests.opens.clear();

        auto const save = openAs<juce::WMKPresetSaveModal>(Settings(0));
        fill(*save->mNameField, c.name);
        save->submit();

        EXPECT_TRUE(requests.opens.empty()) << "no Replace asked for";
        EXPECT_EQ(requests.closes, Closes{ 1 });
        auto const uuid = userUuidOf(c.name);
        ASSERT_EQ(uuid.size(), 36u) << "a fresh uuid";
        EXPECT_EQ(presetsIn(0), (Names{ "A:a", "B:b", c.name + ":" + uuid }));
    }
    // The factory preset keeps its own entry and uuid, after the user's copy.
    auto const& presets = files.store->getPresets();
    // The user's presets come first: A, B and the new F1 from the first section, then S from the
    // second, fill entries 0 to 3. The first factory preset is therefore entry 4.
    EXPECT_EQ(presets.at(4).uuid, "f1");
    EXPECT_EQ(presets.at(4).name, "F1");
}

TEST_F(PresetDialogSubmitsTest, UpdateWritesTheValuesAndLinkOfOpeningIntoAUserPresetOnly)
{
    start();
    auto const update = openAs<juce::WMKPresetUpdateModal>(request(1, "a"));
    update->submit();
    // Only the link and the values change; name, note and uuid must come through the update
    // untouched.
    auto const preset = presetOf(0, 0);
    EXPECT_EQ(preset["name"], "A");
    EXPECT_EQ(preset["note"], "warm");
    EXPECT_EQ(preset["uuid"], "a");
    EXPECT_EQ(preset["url"], kLink.toStdString());
    EXPECT_EQ(preset["values"]["2"], 150.0);
    EXPECT_EQ(requests.closes, Closes{ 1 });

    auto const before = files.userText();
    // The dialog opens for a factory uuid too. Its submit writes nothing but still asks for one
    // level to close, hence the second 1 in the list.
    openAs<juce::WMKPresetUpdateModal>(request(1, "f2"))->submit();
    EXPECT_EQ(files.userText(), before) << "a factory preset stays as it is";
    EXPECT_EQ(requests.closes, (Closes{ 1, 1 }));
}

TEST_F(PresetDialogSubmitsTest, EditRenamesInAnySectionAndMayTakeAnotherPresetsName)
{
    start();
    auto const edit = openAs<juce::WMKPresetEditModal>(request(2, "b"));
    fill(*edit->mNameField, "A");
    fill(*edit->mNotesField, "twin");
    edit->submit();
    // Edit finds its preset by uuid, so two presets may share a name: B becomes a second A and
    // keeps its uuid b and its place.
    EXPECT_EQ(presetsIn(0), (Names{ "A:a", "A:b" }));
    EXPECT_EQ(presetOf(0, 1)["note"], "twin");
    EXPECT_TRUE(requests.opens.empty()) << "no Replace asked for";

    auto const second = openAs<juce::WMKPresetEditModal>(request(2, "s"));
    fill(*second->mNameField, "Solo renamed");
    second->submit();
    EXPECT_EQ(presetsIn(1), Names{ "Solo renamed:s" }) << "a preset outside the first section";
    // The notes field was not touched, so the note loaded on opening is written back unchanged.
    EXPECT_EQ(presetOf(1, 0)["note"], "alone");
    EXPECT_EQ(requests.closes, (Closes{ 1, 1 }));

    // The file is read again here because the two edits above changed it; only the refused submit
    // lies between this copy and the comparison.
    auto const before = files.userText();
    auto const emptied = openAs<juce::WMKPresetEditModal>(request(2, "a"));
    fill(*emptied->mNameField, "");
    emptied->submit();
    EXPECT_TRUE(shows(*emptied->mMessageBlock, "Preset name is required", messageStyle(), 220.0f));
    EXPECT_EQ(files.userText(), before);
    EXPECT_EQ(requests.closes, (Closes{ 1, 1 }));
}

TEST_F(PresetDialogSubmitsTest, DeleteRemovesThePresetAndClosesAlsoWhenItIsGone)
{
    start();
    auto const remove = open(request(3, "b"));
    remove->submit();
    EXPECT_EQ(presetsIn(0), Names{ "A:a" });
    EXPECT_EQ(requests.closes, Closes{ 1 });

    // The dialog is opened while the preset exists, and the preset is then deleted behind its
    // back. B is already gone, so entry 0 is A, the one this dialog refers to.
    auto const stale = open(request(3, "a"));
    files.store->deleteUserPreset(0);
    // Taken after the direct delete, so the comparison covers the stale submit alone.
    auto const before = files.userText();
    stale->submit();
    EXPECT_EQ(files.userText(), before);
    EXPECT_EQ(requests.closes, (Closes{ 1, 1 }));
    EXPECT_EQ(stale->mMessageBlock, nullptr) << "no message";
}

// After Save, Edit and Replace the box decides the default: on makes the
// preset the default; off takes the default from the preset when it had it,
// to the first factory preset (entry 0 without one); otherwise nothing moves.
TEST_F(PresetDialogSubmitsTest, TheDefaultRuleOverBoxDefaultAndFactoryPresets)
{
    struct Case
    {
        bool box;
        bool isDefault;
        bool factory;
        std::string defaultAfter;
    };
    // All eight combinations of the three flags, with B as the edited preset and S as the other
    // default. For example, box off with B the default gives F1 when factory presets exist and A,
    // entry 0, when they don't; with S the default and the box off, S stays.
    Case const cases[] = {
        { true, true, true, "B" },   { true, false, true, "B" },  { false, true, true, "F1" },
        { false, false, true, "S" }, { true, true, false, "B" },  { true, false, false, "B" },
        { false, true, false, "A" }, { false, false, false, "S" },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::string("box ") + (c.box ? "on" : "off")
                     + (c.isDefault ? ", B the default" : ", S the default")
                     + (c.factory ? ", factory presets" : ", no factory presets"));
        files.store.reset();
        // Removes the factory file of the previous case, which would otherwise still be loaded in
        // the cases without factory presets.
        files.factoryFile().deleteFile();
        std::string const favourite = c.isDefault ? "b" : "s";
        // Cuts the first ten characters, {"VN3X": {, from the standard user file and puts them
        // back with a favorite entry behind them. This holds only while kUserFile begins with
        // exactly that text, spaces included.
        files.writeUser(R"({"VN3X": {"favorite": ")" + favourite + R"(", )" + kUserFile.substr(10));
        if (c.factory)
            files.writeFactory(kFactoryFile);
        files.start();

        auto const edit = openAs<juce::WMKPresetEditModal>(request(2, "b"));
        // Proves the starting point: the box opens ticked only if B is the default. In the cases
        // where the wanted state equals this one, setting it changes nothing and the submit must
        // leave the default alone.
        ASSERT_EQ(edit->mMakeDefaultButton->mComponent->currentState(), c.isDefault ? 1u : 0u);
        edit->mMakeDefaultButton->mComponent->setState(c.box ? 1 : 0, false);
        edit->submit();
        EXPECT_EQ(defaultName(), c.defaultAfter);
    }
}

} // namespace preset_dialog_submits_test
