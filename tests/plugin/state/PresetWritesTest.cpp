/*
 * Checks what the store's writing operations (save, replace, update, delete, move, edit, make
 * default) do to the user preset file, and what they leave alone. Most tests write a small user or
 * factory file, call start(), run an operation, then parse the file from disk again and compare it
 * with the store's entries and signals. Entry indices count user presets first and factory presets
 * after them. The last part makes the file impossible to write and expects an exception, with
 * entries and signals unchanged.
 */
#include "tests/plugin/state/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace preset_writes_test {

namespace
{

using nlohmann::json;
using Values = WMKPresetController::PresetValues;

std::string const kFactory = R"({"VN3X": {"favorite": "f1", "sections": [
    {"section": "Factory", "presets": [{"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2"}]}]}})";

// Wraps a section array in the file's outer structure. It adds no "favorite" key, so a factory
// favourite stays in force.
std::string user(std::string const& sections)
{
    return R"({"VN3X": {"sections": )" + sections + "}}";
}

// Reads the file from disk on each call, so a document fetched earlier does not show later writes.
json userDocument(PresetStoreFixture const& fixture)
{
    return PresetFileFormat::parse(fixture.userText());
}

/** name (and uuid where present) of each preset of section s of the user file. */
std::vector<std::string> presetsOf(json const& document, std::size_t s)
{
    std::vector<std::string> names;
    for (auto const& preset : document.at("VN3X").at("sections").at(s).at("presets"))
    {
        // Entries that are not objects are listed as their JSON text, so null and 7 stay visible
        // in comparisons instead of throwing in value().
        if (!preset.is_object())
        {
            names.push_back(preset.dump());
            continue;
        }
        std::string text = preset.value("name", std::string("<no name>"));
        if (preset.contains("uuid"))
            text += ":" + (preset["uuid"].is_string() ? preset["uuid"].get<std::string>() : preset["uuid"].dump());
        names.push_back(text);
    }
    return names;
}

// Every parameter other than the given one is 0, not unset, so saving the result stores zeros for
// them.
Values valuesWith(unsigned index, float value)
{
    Values values{};
    values[index] = value;
    return values;
}

TEST(PresetWrittenForm, FirstSaveWritesTheTemplateSectionByteForByte)
{
    // No file is written first, so the store starts without presets and has to build the whole
    // document around this one.
    PresetStoreFixture fixture;
    auto& store = fixture.start();
    Values values{};
    values[0] = 100.0f;
    values[1] = 0.1f;
    // The uuid matches no existing preset, so it is added under exactly that uuid. The name goes
    // through fromUTF8 because juce::String does not take plain char literals beyond ASCII as
    // UTF-8.
    store.replacePreset("0b6c3f9e-1111-2222-3333-444455556666", juce::String::fromUTF8("Über"), "warm", "https://example.com/p", values);

    // Object keys are sorted as text, not as numbers, so "10" comes before "2" and "9" is last.
    char const* const keyOrder[] = {"0",  "1",  "10", "11", "12", "13", "14", "15", "16", "17", "18", "19",
                                    "2",  "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "3",
                                    "30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "4",  "40",
                                    "41", "42", "43", "44", "45", "46", "47", "5",  "6",  "7",  "8",  "9"};
    std::string valueLines;
    for (auto const* key : keyOrder)
    {
        // The float 0.1 is widened to double before printing, which exposes its rounding error;
        // whole numbers keep a ".0".
        std::string const number = std::string(key) == "0" ? "100.0" : std::string(key) == "1" ? "0.10000000149011612" : "0.0";
        // 28 spaces are seven levels of four. The last key, "9", takes no comma.
        valueLines += std::string(28, ' ') + "\"" + key + "\": " + number + (std::string(key) == "9" ? "\r\n" : ",\r\n");
    }
    // Lines end in CR LF, and nothing follows the closing brace.
    std::string const expected = "{\r\n"
                                 "    \"VN3X\": {\r\n"
                                 "        \"sections\": [\r\n"
                                 "            {\r\n"
                                 "                \"about\": \"User presets. Hooray!\\n\",\r\n"
                                 "                \"presets\": [\r\n"
                                 "                    {\r\n"
                                 "                        \"name\": \"Über\",\r\n"
                                 "                        \"note\": \"warm\",\r\n"
                                 "                        \"url\": \"https://example.com/p\",\r\n"
                                 "                        \"uuid\": \"0b6c3f9e-1111-2222-3333-444455556666\",\r\n"
                                 "                        \"values\": {\r\n"
                                 + valueLines
                                 + "                        }\r\n"
                                   "                    }\r\n"
                                   "                ],\r\n"
                                   "                \"section\": \"User\"\r\n"
                                   "            }\r\n"
                                   "        ]\r\n"
                                   "    }\r\n"
                                   "}";
    EXPECT_EQ(fixture.userText(), expected);
}

TEST(PresetWrites, SavingIntoAMissingFileCreatesItAndSelectsTheNewPresetAsOneChange)
{
    PresetStoreFixture fixture;
    fixture.writeFactory(kFactory);
    auto& store = fixture.start();
    fixture.log->lines.clear();

    auto const uuid = store.saveNewPreset("Mine", "", "", valuesWith(2, 150.0f));

    // The store makes the uuid itself, in the 36-character form with hyphens and in lower case.
    EXPECT_EQ(uuid.length(), 36);
    EXPECT_EQ(uuid, uuid.toLowerCase());
    EXPECT_EQ(presetsOf(userDocument(fixture), 0), std::vector<std::string>{"Mine:" + uuid.toStdString()});
    // User presets come before factory presets, so the new one takes index 0 and pushes F1 to 1.
    ASSERT_EQ(store.getCurrentPreset().get(), 0u);
    EXPECT_EQ(store.getPresets()[0].uuid, uuid);
    // 150 % on the 0 to 200 % range is 0.75 normalised, so the saved values were applied as well.
    EXPECT_EQ(fixture.owner.parameter(2).getValue(), 0.75f);
    auto const& lines = fixture.log->lines;
    // The change starts from F1, the favourite selected by the load, and ends at the new uuid.
    // Searching for the lines leaves room for the reload signals around them.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "begins f1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ends " + uuid.toStdString()), lines.end());
    EXPECT_EQ(lines.back(), "modified false");
    EXPECT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), uuid);
}

TEST(PresetWrites, SavingUnderAnExistingNameReplacesOnlyInTheFirstSection)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "X", "uuid": "x1", "channels": [[2, 2]]}, {"name": "Y", "uuid": "y1"}]},
                               {"section": "B", "presets": [{"name": "Y", "uuid": "y2"}]}])"));
    auto& store = fixture.start();

    // Three saves: "X" replaces x1, the first "Y" replaces y1, and the second "Y" replaces the
    // entry just saved. That is why section A ends with x and z, while y2 in section B keeps its
    // place despite the equal name.
    auto const x = store.saveNewPreset("X", "", "", Values{}).toStdString();
    auto const y = store.saveNewPreset("Y", "", "", Values{}).toStdString();
    auto const z = store.saveNewPreset("Y", "", "", Values{}).toStdString();

    auto const document = userDocument(fixture);
    EXPECT_EQ(presetsOf(document, 0), (std::vector<std::string>{"X:" + x, "Y:" + z}));
    // Replacing writes a fresh preset, so extra keys of the old one are gone. Editing the name or
    // note, in contrast, keeps them.
    EXPECT_FALSE(document["VN3X"]["sections"][0]["presets"][0].contains("channels"));
    EXPECT_EQ(presetsOf(document, 1), std::vector<std::string>{"Y:y2"});
    (void) y;
}

TEST(PresetWrites, UpdatingAPresetRewritesTheOneCarryingItsUuidWhereItLies)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "X", "uuid": "x1", "values": {"2": 10}},
                                                            {"name": "X", "uuid": "x2", "values": {"2": 20}}]},
                               {"section": "B", "presets": [{"name": "W", "uuid": "w1", "note": "kept"}]}])"));
    auto& store = fixture.start();

    // x1 and x2 share the name "X", so a match by name would hit the wrong one. w1 lies in the
    // second section, which saving by name does not search.
    store.updatePresetValues("x2", "", valuesWith(2, 50.0f));
    store.updatePresetValues("w1", "", valuesWith(2, 60.0f));

    auto const document = userDocument(fixture);
    auto const& first = document["VN3X"]["sections"][0]["presets"];
    EXPECT_EQ(presetsOf(document, 0), (std::vector<std::string>{"X:x1", "X:x2"}));
    // x1 keeps its integer 10, while the updated presets hold floating-point numbers.
    EXPECT_EQ(first[0]["values"]["2"], 10);
    EXPECT_EQ(first[1]["values"]["2"], 50.0);
    EXPECT_EQ(presetsOf(document, 1), std::vector<std::string>{"W:w1"});
    EXPECT_EQ(document["VN3X"]["sections"][1]["presets"][0]["values"]["2"], 60.0);
    EXPECT_EQ(document["VN3X"]["sections"][1]["presets"][0]["note"], "kept");
}

TEST(PresetWrites, UpdatingAFactoryOrUnknownPresetWritesNothing)
{
    PresetStoreFixture fixture;
    fixture.writeFactory(kFactory);
    auto& store = fixture.start();
    // f2 is known to the store but lies in the factory file, and "nobody" is in neither file.
    // Neither call throws, and neither may create a user file.
    store.updatePresetValues("f2", "", Values{});
    store.updatePresetValues("nobody", "", Values{});
    EXPECT_FALSE(fixture.userFile().exists());
}

TEST(PresetWrites, MakeDefaultOnAFactoryPresetMovesTheDefaultThere)
{
    PresetStoreFixture fixture;
    fixture.writeFactory(kFactory);
    auto& store = fixture.start();
    ASSERT_EQ(fixture.favouriteName(), "F1");

    store.setFavouritePreset(1);

    // The default is kept in the user file even when it names a factory preset. The new file holds
    // nothing but that key, without a "sections" array.
    EXPECT_EQ(userDocument(fixture), json::parse(R"({"VN3X": {"favorite": "f2"}})"));
    EXPECT_EQ(fixture.favouriteName(), "F2");
    EXPECT_EQ(fixture.log->lines.back(), "default");
    EXPECT_EQ(fixture.owner.favouriteChanges, 1);

    // Saving afterwards has to add the missing sections and keep the favourite that is already
    // there.
    auto const uuid = store.saveNewPreset("Mine", "", "", Values{});
    auto const document = userDocument(fixture);
    EXPECT_EQ(document["VN3X"]["favorite"], "f2");
    EXPECT_EQ(presetsOf(document, 0), std::vector<std::string>{"Mine:" + uuid.toStdString()});
}

TEST(PresetWrites, DeletingRemovesEveryCarrierAndLeavesOtherEntriesAsTheyWere)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "NoUuid"}, {"name": "D1", "uuid": "d"},
                                                            {"name": "D2", "uuid": "d"}, {"name": "K", "uuid": "k"}]},
                               {"section": "B", "presets": [{"name": "D3", "uuid": "d"}, {"name": "L", "uuid": "l"}]}])"));
    fixture.writeFactory(kFactory);
    auto& store = fixture.start();
    // The index merely picks the uuid "d". Deletion then removes all carriers of it, D2 beside it
    // and D3 in the other section.
    store.deleteUserPreset(1); // D1

    EXPECT_EQ(fixture.entryNames(), (std::vector<std::string>{"A/NoUuid", "A/K", "B/L", "Factory/F1", "Factory/F2"}));
    // Rewriting the file must not give a uuid to a preset that had none.
    EXPECT_FALSE(userDocument(fixture)["VN3X"]["sections"][0]["presets"][0].contains("uuid"));

    // After the first deletion, indices 0 to 2 are the user presets, so 3 is F1.
    store.deleteUserPreset(3); // factory F1: nothing carries it in the user file
    EXPECT_EQ(fixture.entryNames().size(), 5u);
}

TEST(PresetWrites, WalksLeaveNullEntriesAndPresetsWithoutUuidUntouched)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "M", "uuid": "m"}, {"name": "K", "uuid": "k"}]},
                               {"section": "B", "presets": [{"name": "NoUuid"}, null, {"name": "D", "uuid": "d"}]}])"));
    auto& store = fixture.start();

    // Both operations walk all sections looking for a uuid, so they meet the null and the preset
    // without one in section B and have to pass over them.
    store.moveUserPreset(0, 1);
    auto document = userDocument(fixture);
    EXPECT_EQ(presetsOf(document, 0), (std::vector<std::string>{"K:k", "M:m"}));
    EXPECT_EQ(presetsOf(document, 1), (std::vector<std::string>{"NoUuid", "null", "D:d"}));

    // The move put K first, so index 0 now deletes K, not M.
    store.deleteUserPreset(0);
    document = userDocument(fixture);
    EXPECT_EQ(presetsOf(document, 0), std::vector<std::string>{"M:m"});
    EXPECT_EQ(presetsOf(document, 1), (std::vector<std::string>{"NoUuid", "null", "D:d"}));
}

TEST(PresetWrites, MovingPastTheEndPutsThePresetLast)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}, {"name": "Q", "uuid": "q"}, {"name": "R", "uuid": "r"}]}])"));
    auto& store = fixture.start();
    // The target is the position after the preset has been taken out: P leaves [Q, R] and goes in
    // at 2, the end. A target of 99 is limited to the end too, so Q, now at index 0, lands behind
    // P.
    store.moveUserPreset(0, 2);
    EXPECT_EQ(presetsOf(userDocument(fixture), 0), (std::vector<std::string>{"Q:q", "R:r", "P:p"}));
    store.moveUserPreset(0, 99);
    EXPECT_EQ(presetsOf(userDocument(fixture), 0), (std::vector<std::string>{"R:r", "P:p", "Q:q"}));
}

// Loading accepts the file, but changing it does not. P lies in section A, yet the walk goes on
// into section B and fails at the 7 before anything is written, so the text stays identical and no
// signal is emitted.
TEST(PresetWrites, AnEntryThatIsNotAPresetFailsTheWalkAndNothingIsWritten)
{
    PresetStoreFixture fixture;
    std::string const text = user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}]},
                                      {"section": "B", "presets": [{"name": "Q", "uuid": "q"}, 7]}])");
    fixture.writeUser(text);
    auto& store = fixture.start();
    fixture.log->lines.clear();

    EXPECT_THROW(store.deleteUserPreset(0), json::type_error);
    EXPECT_THROW(store.moveUserPreset(0, 0), json::type_error);
    EXPECT_EQ(fixture.userText(), text);
    EXPECT_TRUE(fixture.log->lines.empty());
}

// Saving looks for the new preset's uuid in every section, but a malformed entry outside
// the first section must not stop it; inside the first section the search by name still fails.
TEST(PresetWrites, SavingPassesOverEntriesThatAreNotPresetsOutsideTheFirstSection)
{
    // A number, a string and an array, each standing where a preset object belongs.
    for (std::string const malformed : {"7", R"("text")", "[1, 2]"})
    {
        SCOPED_TRACE(malformed);
        PresetStoreFixture fixture;
        fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}]},
                                   {"section": "B", "presets": [{"name": "Q", "uuid": "q"}, )" + malformed + "]}]"));
        auto& store = fixture.start();

        auto const uuid = store.saveNewPreset("New", "", "", valuesWith(2, 150.0f)).toStdString();

        auto const document = userDocument(fixture);
        EXPECT_EQ(presetsOf(document, 0), (std::vector<std::string>{"P:p", "New:" + uuid}));
        // The malformed entry must survive the rewrite. Both sides are dumped by the same library,
        // so spacing does not matter.
        EXPECT_EQ(presetsOf(document, 1), (std::vector<std::string>{"Q:q", json::parse(malformed).dump()}));
        EXPECT_EQ(store.getPresets()[store.getCurrentPreset().get()].uuid.toStdString(), uuid);
    }

    // In the first section, the search for a preset of the same name has to look into each entry,
    // so the 7 makes saving throw and the file keeps its text.
    PresetStoreFixture fixture;
    std::string const text = user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}, 7]}])");
    fixture.writeUser(text);
    auto& store = fixture.start();
    EXPECT_THROW(store.saveNewPreset("New", "", "", Values{}), json::type_error);
    EXPECT_EQ(fixture.userText(), text);
}

TEST(PresetWrites, EditingRenamesThePresetAndTellsWhenItIsTheRecordedOne)
{
    PresetStoreFixture fixture;
    std::string const text = user(R"([{"section": "A", "presets": [{"name": "P", "note": "n", "uuid": "p", "channels": []}]}])");
    fixture.writeUser(text);
    auto& store = fixture.start();
    ASSERT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), "p");
    fixture.log->lines.clear();

    // Comparing the raw text is what proves that nothing was written, since a rewrite would change
    // the layout even with equal content.
    store.editPresetInfo("p", "P", "n");
    EXPECT_EQ(fixture.userText(), text) << "same name and note: nothing written";
    EXPECT_TRUE(fixture.log->lines.empty());

    store.editPresetInfo("p", "Renamed", "new note");
    auto const preset = userDocument(fixture)["VN3X"]["sections"][0]["presets"][0];
    EXPECT_EQ(preset["name"], "Renamed");
    EXPECT_EQ(preset["note"], "new note");
    EXPECT_TRUE(preset.contains("channels"));
    ASSERT_FALSE(fixture.log->lines.empty());
    // The edited preset is the recorded one, so its new name is told first, marked as restored
    // because no selection took place.
    EXPECT_EQ(fixture.log->lines.front(), "name Renamed restored");

    // The inner handler checks the message and throws again, so that EXPECT_THROW can still check
    // the type.
    EXPECT_THROW(
        {
            try
            {
                store.editPresetInfo("nobody", "X", "");
            }
            catch (std::runtime_error const& e)
            {
                EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
                throw;
            }
        },
        std::runtime_error);

    // The file is changed behind the store's back. The parse error shows that an edit reads it
    // afresh instead of writing from the entries in memory.
    fixture.writeUser("");
    EXPECT_THROW(store.editPresetInfo("p", "Again", ""), json::parse_error);
}

TEST(PresetWrites, EditingReachesThePresetInWhicheverSectionItLies)
{
    PresetStoreFixture fixture;
    // The uuid "r" occurs in sections B and C. An edit stops at the first carrier, unlike a
    // deletion, which removes them all.
    fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}]},
                               {"section": "B", "presets": [{"name": "Q", "uuid": "q"}, {"name": "R", "note": "r", "uuid": "r"}]},
                               {"section": "C", "presets": [{"name": "R2", "uuid": "r"}]}])"));
    auto& store = fixture.start();
    fixture.log->lines.clear();

    store.editPresetInfo("r", "Renamed", "new note");

    auto const document = userDocument(fixture);
    EXPECT_EQ(presetsOf(document, 0), std::vector<std::string>{"P:p"});
    EXPECT_EQ(presetsOf(document, 1), (std::vector<std::string>{"Q:q", "Renamed:r"}));
    EXPECT_EQ(document["VN3X"]["sections"][1]["presets"][1]["note"], "new note");
    EXPECT_EQ(presetsOf(document, 2), std::vector<std::string>{"R2:r"}) << "only the first carrier";
    EXPECT_EQ(fixture.entryNames(), (std::vector<std::string>{"A/P", "B/Q", "B/Renamed", "C/R2"}));
    EXPECT_EQ(fixture.log->lines.back(), "reloaded");
}

TEST(PresetWrites, AFailedMakeDefaultKeepsTheDefaultAndCanBeRetried)
{
    PresetStoreFixture fixture;
    fixture.writeFactory(kFactory);
    std::string const text = user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}, {"name": "Q", "uuid": "q"}]}])");
    fixture.writeUser(text);
    auto& store = fixture.start();
    // The user file names no favourite, so F1 is the default, at index 2 behind P and Q.
    ASSERT_EQ(fixture.favouriteName(), "F1");

    fixture.userFile().deleteFile();
    // Creating a child turns the file's path into a folder with content, which a file cannot
    // replace.
    fixture.userFile().getChildFile("keep").create();
    EXPECT_THROW(store.setFavouritePreset(1), std::runtime_error);
    EXPECT_EQ(fixture.favouriteName(), "F1");
    // The default must still be F1 in memory, because the write failed.
    EXPECT_EQ(store.getFavouritePreset(), 2u);

    // The folder has to go before the file can be written again; the same request then succeeds,
    // with Q at index 1.
    fixture.userFile().deleteRecursively();
    fixture.writeUser(text);
    store.setFavouritePreset(1);
    EXPECT_EQ(fixture.favouriteName(), "Q");
    EXPECT_EQ(userDocument(fixture)["VN3X"]["favorite"], "q");
    EXPECT_EQ(fixture.log->lines.back(), "default");
}

/** How the user file is made impossible to write, also for root. */
enum class Breakage
{
    // A folder with content takes the file's place after the store has loaded, so user presets are
    // there to operate on.
    folderAtTheFilesPath,
    // A plain file stands where the parent folder belongs, so no user file can exist and the store
    // starts with factory presets alone.
    fileAtTheFoldersPath,
};

// One operation under one kind of breakage. The text becomes part of the test's name, and the
// operation runs against the store once the breakage is in place.
struct UnwritableCase
{
    char const* what;
    Breakage breakage;
    std::function<void(WMKPresetController&)> operation;
};

// Holds no state; it ties the parameter type to the test, which builds its own fixture so that the
// breakage can be timed around start().
class PresetWriteFailure : public testing::TestWithParam<UnwritableCase>
{
};

TEST_P(PresetWriteFailure, FailsVisiblyAndChangesNothing)
{
    auto const& c = GetParam();
    PresetStoreFixture fixture;
    fixture.writeFactory(kFactory);
    auto const userFolder = fixture.userFile().getParentDirectory();
    if (c.breakage == Breakage::folderAtTheFilesPath)
    {
        fixture.writeUser(user(R"([{"section": "A", "presets": [{"name": "P", "uuid": "p"}, {"name": "Q", "uuid": "q"}]}])"));
        // Has to come before the file is removed, otherwise P and Q would not be loaded and the
        // operations would have nothing to act on.
        fixture.start();
        fixture.userFile().deleteFile();
        fixture.userFile().getChildFile("keep").create();
    }
    else
    {
        // Creates the folder above the user folder, so that the obstacle can be written there as a
        // file.
        userFolder.getParentDirectory().createDirectory();
        PresetStoreFixture::writeText(userFolder.getParentDirectory().getChildFile("Quillfern"), "in the way");
        fixture.start();
    }
    auto& store = *fixture.store;
    // Taken after start(), so it describes the loaded state that the failed operation must keep.
    auto const entriesBefore = fixture.entryNames();
    fixture.log->lines.clear();

    EXPECT_ANY_THROW(c.operation(store));

    // The streamed front() is evaluated only when the check fails, that is, when there is a line
    // to show.
    EXPECT_TRUE(fixture.log->lines.empty()) << fixture.log->lines.front();
    EXPECT_EQ(fixture.entryNames(), entriesBefore);
    // The obstacle must still be there: a store that cleared it away to get its write through
    // would fail this check.
    if (c.breakage == Breakage::folderAtTheFilesPath)
        EXPECT_TRUE(fixture.userFile().getChildFile("keep").exists());
    else
        EXPECT_TRUE(userFolder.existsAsFile());
}

// At namespace scope, so the lambdas below can use it without capturing it.
Values const kSomeValues = valuesWith(2, 120.0f);

// With the folder in the way the entries are P, Q, F1, F2, so index 3 is F2; with the file in the
// way only F1 and F2 exist, and index 1 is F2. Delete, move, update and edit need a user preset,
// so they run only in the first setting.
INSTANTIATE_TEST_SUITE_P(
    UserFile, PresetWriteFailure,
    testing::Values(
        UnwritableCase{"save", Breakage::folderAtTheFilesPath,
                       [](WMKPresetController& s) { s.saveNewPreset("New", "", "", kSomeValues); }},
        UnwritableCase{"replace", Breakage::folderAtTheFilesPath,
                       [](WMKPresetController& s) { s.replacePreset("p", "P", "", "", kSomeValues); }},
        UnwritableCase{"update", Breakage::folderAtTheFilesPath,
                       [](WMKPresetController& s) { s.updatePresetValues("q", "", kSomeValues); }},
        UnwritableCase{"delete", Breakage::folderAtTheFilesPath, [](WMKPresetController& s) { s.deleteUserPreset(0); }},
        UnwritableCase{"move", Breakage::folderAtTheFilesPath, [](WMKPresetController& s) { s.moveUserPreset(0, 1); }},
        UnwritableCase{"make default", Breakage::folderAtTheFilesPath,
                       [](WMKPresetController& s) { s.setFavouritePreset(3); }},
        UnwritableCase{"edit", Breakage::folderAtTheFilesPath,
                       [](WMKPresetController& s) { s.editPresetInfo("p", "Renamed", ""); }},
        UnwritableCase{"save", Breakage::fileAtTheFoldersPath,
                       [](WMKPresetController& s) { s.saveNewPreset("New", "", "", kSomeValues); }},
        UnwritableCase{"make default", Breakage::fileAtTheFoldersPath,
                       [](WMKPresetController& s) { s.setFavouritePreset(1); }}),
    [](testing::TestParamInfo<UnwritableCase> const& info) {
        // Test names have to be unique and may not contain spaces. The prefix separates the two
        // "save" cases, and "make default" is spelled as one word.
        return std::string(info.param.breakage == Breakage::folderAtTheFilesPath ? "FolderAtFile_" : "FileAtFolder_")
               + (info.param.what == std::string("make default") ? "makeDefault" : info.param.what);
    });

} // namespace

} // namespace preset_writes_test
