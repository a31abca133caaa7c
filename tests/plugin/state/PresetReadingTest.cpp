/*
 * Feeds hand-written user and factory files to the preset store and compares the entries, sections
 * and favourite that come out. The user file is read before the factory file, and a fault in one
 * ends the reading of that file alone, keeping what was already taken. The favourite is settled
 * after both, since a user file may name a factory preset. Later tests cover the conversion of
 * stored values, the older product key, and what a second load keeps from the first. Files have to
 * be written before the fixture is started, because starting loads them.
 */
#include "tests/plugin/state/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace preset_reading_test {

namespace
{

using Names = std::vector<std::string>;

// The favourite is the second preset on purpose: a result of F2 shows that the favourite was read,
// whereas F1 would also be the fallback.
std::string const kFactory = R"({"VN3X": {"favorite": "f2", "sections": [
    {"section": "Factory", "presets": [{"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2"}]}]}})";
// The same entries without a favourite, for the fallback to the first factory preset.
std::string const kFactoryWithoutFavourite = R"({"VN3X": {"sections": [
    {"section": "Factory", "presets": [{"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2"}]}]}})";

/** A user file with the given product members. */
std::string user(std::string const& productMembers)
{
    // The members are pasted in as raw JSON, so callers pass them without outer braces and
    // separate them with commas themselves.
    return R"({"VN3X": {)" + productMembers + "}}";
}

struct ReadingCase
{
    char const* what;
    std::string userText; // empty: no user file
    // Empty means that no factory file is written either.
    std::string factoryText;
    // Written as "section/preset" in loading order. A number in parentheses stands for a section
    // that was never added: "(1)/U2" is a preset taken from section 1 before that section failed.
    Names entries;
    // Counts the sections the store added, so those without presets and those broken off are not
    // included.
    std::size_t sectionCount;
    // Name of the preset that the favourite index points to, or empty when there are no presets at
    // all.
    std::string favourite;
};

class PresetReading : public testing::TestWithParam<ReadingCase>
{
};

// Runs one row: writes the files it asks for, starts the store and compares the outcome. Rows with
// broken input go through the same checks, so a fault must surface as missing entries and not as
// an exception from the load.
TEST_P(PresetReading, FilesYieldTheseEntries)
{
    auto const& c = GetParam();
    PresetStoreFixture fixture;
    if (!c.userText.empty())
        fixture.writeUser(c.userText);
    // Writing has to be finished before start(), which performs the load.
    if (!c.factoryText.empty())
        fixture.writeFactory(c.factoryText);
    fixture.start();

    EXPECT_EQ(fixture.entryNames(), c.entries);
    EXPECT_EQ(fixture.store->getSections().size(), c.sectionCount);
    EXPECT_EQ(fixture.favouriteName(), c.favourite);
    // The reload message has to come last, after the entries and the favourite are settled, and it
    // is sent even when nothing could be loaded.
    EXPECT_EQ(fixture.log->lines.back(), "reloaded");
}

// What remains when the user file contributes no entries.
Names const kFactoryEntries = {"Factory/F1", "Factory/F2"};

// The favourite is tried in turn: the user file's, the factory file's, the first factory entry,
// then entry 0. A name that matches no preset passes to the next, and an empty one matches a
// preset without uuid. For channels, a pair has to come out as 2 and 2: 2.9 is truncated and fits,
// true counts as 1 and does not, and an empty or null list sets no limit. Tests are named by row
// number, because the descriptions contain characters that GoogleTest does not allow in names;
// inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetReading,
    testing::Values(
        ReadingCase{"user file and factory file in that order",
                    user(R"("sections": [{"section": "Mine", "presets": [{"name": "U1", "uuid": "u1"}]}])"), kFactory,
                    {"Mine/U1", "Factory/F1", "Factory/F2"}, 2, "F2"},
        ReadingCase{"comments make the file yield nothing",
                    "// mine\n" + user(R"("sections": [{"section": "Mine", "presets": [{"name": "U1"}]}])"), kFactory,
                    kFactoryEntries, 1, "F2"},
        ReadingCase{"malformed JSON yields nothing", R"({"VN3X": {"sections": [)", kFactory, kFactoryEntries, 1, "F2"},
        ReadingCase{"a null root yields nothing", "null", kFactory, kFactoryEntries, 1, "F2"},
        ReadingCase{"a byte-order mark is accepted",
                    "\xEF\xBB\xBF" + user(R"("sections": [{"section": "Mine", "presets": [{"name": "U1"}]}])"),
                    kFactory, {"Mine/U1", "Factory/F1", "Factory/F2"}, 2, "F2"},
        ReadingCase{"a null uuid stops the file; complete sections and the presets taken before it stay, "
                    "the broken section is not added",
                    user(R"("sections": [
                        {"section": "S1", "presets": [{"name": "U1", "uuid": "u1"}]},
                        {"section": "S2", "presets": [{"name": "U2"}, {"name": "U3", "uuid": null}, {"name": "U4"}]},
                        {"section": "S3", "presets": [{"name": "U5"}]}])"),
                    kFactory, {"S1/U1", "(1)/U2", "Factory/F1", "Factory/F2"}, 2, "F2"},
        ReadingCase{"a preset without a name: the one before it stays outside every section, carrying the "
                    "index that the next file's first section takes",
                    user(R"("sections": [{"section": "S1", "presets": [{"name": "U1"}, {"uuid": "u2"}]},
                                         {"section": "S2", "presets": [{"name": "U3"}]}])"),
                    kFactory, {"(0)/U1", "Factory/F1", "Factory/F2"}, 1, "F2"},
        ReadingCase{"a favourite read before the failure stays and may name a preset taken before it",
                    user(R"("favorite": "u1", "sections": [
                        {"section": "S1", "presets": [{"name": "U1", "uuid": "u1"}, {"name": 7}]}])"),
                    kFactory, {"(0)/U1", "Factory/F1", "Factory/F2"}, 1, "U1"},
        ReadingCase{"missing uuid and null note load, sections without presets do not appear",
                    user(R"("sections": [{"section": "Empty"}, {"section": "None", "presets": []},
                                         {"section": "Mine", "presets": [{"name": "U1", "note": null}]}])"),
                    kFactory, {"Mine/U1", "Factory/F1", "Factory/F2"}, 2, "F2"},
        ReadingCase{"a number as note stops the file",
                    user(R"("sections": [{"section": "Mine", "presets": [{"name": "U1", "note": 3}]}])"), kFactory,
                    kFactoryEntries, 1, "F2"},
        ReadingCase{"channel pairs offer a preset on the stereo instance only when one matches",
                    user(R"("sections": [{"section": "Mine", "presets": [
                        {"name": "mono only", "channels": [[1, 1], [1, 2]]},
                        {"name": "stereo", "channels": [[1, 1], [2, 2]]},
                        {"name": "truncated", "channels": [[2.9, 2]]},
                        {"name": "flat list", "channels": [2, 2]},
                        {"name": "empty list", "channels": []},
                        {"name": "null list", "channels": null},
                        {"name": "one-member object skipped", "channels": [{"a": 1}, [3]]},
                        {"name": "booleans", "channels": [[true, true]]}]},
                      {"section": "Broken", "presets": [{"name": "taken"}, {"name": "object pair", "channels": [{"a": 2, "b": 2}]},
                                                        {"name": "never read"}]}])"),
                    kFactory,
                    {"Mine/stereo", "Mine/truncated", "Mine/flat list", "Mine/empty list", "Mine/null list",
                     "Mine/one-member object skipped", "(1)/taken", "Factory/F1", "Factory/F2"},
                    2, "F2"},
        ReadingCase{"a pair holding a string stops the file",
                    user(R"("sections": [{"section": "Mine", "presets": [{"name": "U1", "channels": [[2, "2"]]}]}])"),
                    kFactory, kFactoryEntries, 1, "F2"},
        ReadingCase{"a user favourite naming a user preset wins",
                    user(R"("favorite": "u1", "sections": [{"section": "Mine", "presets": [{"name": "U1", "uuid": "u1"}]}])"),
                    kFactory, {"Mine/U1", "Factory/F1", "Factory/F2"}, 2, "U1"},
        ReadingCase{"a user favourite naming a factory preset wins over the factory file's",
                    user(R"("favorite": "f1")"), kFactory, kFactoryEntries, 1, "F1"},
        ReadingCase{"a favourite naming nothing falls through to the next file's",
                    user(R"("favorite": "gone")"), kFactory, kFactoryEntries, 1, "F2"},
        ReadingCase{"no usable favourite: the first factory entry",
                    user(R"("favorite": null, "sections": [{"section": "Mine", "presets": [{"name": "U1"}]}])"),
                    kFactoryWithoutFavourite, {"Mine/U1", "Factory/F1", "Factory/F2"}, 2, "F1"},
        ReadingCase{"an empty favourite names the first preset without uuid",
                    user(R"("favorite": "", "sections": [{"section": "Mine", "presets": [{"name": "U1", "uuid": "u1"}, {"name": "U2"}]}])"),
                    kFactory, {"Mine/U1", "Mine/U2", "Factory/F1", "Factory/F2"}, 2, "U2"},
        ReadingCase{"a number as favourite stops the file",
                    user(R"("favorite": 5, "sections": [{"section": "Mine", "presets": [{"name": "U1"}]}])"), kFactory,
                    kFactoryEntries, 1, "F2"},
        ReadingCase{"sections of one name stay separate",
                    user(R"("sections": [{"section": "Factory", "presets": [{"name": "U1"}]}])"), kFactory,
                    {"Factory/U1", "Factory/F1", "Factory/F2"}, 2, "F2"},
        ReadingCase{"no user file and no factory file", "", "", {}, 0, ""},
        ReadingCase{"no factory entry: favourite 0",
                    user(R"("sections": [{"section": "Mine", "presets": [{"name": "U1"}, {"name": "U2"}]}])"), "",
                    {"Mine/U1", "Mine/U2"}, 1, "U1"}),
    [](testing::TestParamInfo<ReadingCase> const& info) { return "case" + std::to_string(info.index); });

// Plain values are converted to the normalised scale on loading, without clamping. Index 1 spans
// -100 to 100, so 500 becomes 600/200 = 3. Index 3 has 32 choices, so choice 2 becomes 2/31. A
// value that cannot be converted is left unset instead of replaced by a default, and the rest of
// the preset still loads.
TEST(PresetReadingValues, StoredValuesAreNormalisedUnclampedOrUnset)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"("sections": [{"section": "Mine", "presets": [
        {"name": "values", "values": {"1": 500, "3": 2, "13": "text", "24": -5, "27": 0, "07": 1, "48": 1, "15": 1e300}},
        {"name": "array", "values": [1, 2, 3]}]}])"));
    fixture.start();

    auto const& values = fixture.store->getPresets().at(0).values;
    // The list always has one slot per parameter, so the stray key "48" must not lengthen it.
    // ASSERT stops here on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(values.size(), 48u);
    EXPECT_EQ(values[1].get(), 3.0f);
    EXPECT_EQ(values[3].get(), 2.0f / 31.0f);
    EXPECT_FALSE(values[12].isValid()) << "missing key";
    EXPECT_FALSE(values[13].isValid()) << "text value";
    EXPECT_FALSE(values[24].isValid()) << "a negative frequency would be NaN";
    // Frequencies are mapped through a logarithm, so 0 gives minus infinity, which still counts as
    // a set value, unlike the NaN of a negative frequency.
    EXPECT_EQ(values[27].get(), -std::numeric_limits<float>::infinity()) << "0 Hz";
    // Keys must match the decimal index exactly, so "07" does not stand for 7.
    EXPECT_FALSE(values[7].isValid()) << "leading zero";
    EXPECT_EQ(values[15].get(), std::numeric_limits<float>::infinity()) << "beyond float's range";

    // An array has no keys to look up; the preset itself loads, with each of its values unset.
    for (auto const& value : fixture.store->getPresets().at(1).values)
        EXPECT_FALSE(value.isValid());
}

// A user file that has only the older key "0047" is loaded and then written back with the same
// content under both keys. Finding both keys is what stops the next load from writing again.
TEST(PresetReadingMigration, LegacyUserFileIsRewrittenOnceWithBothKeys)
{
    PresetStoreFixture fixture;
    fixture.writeUser(R"({"0047": {"sections": [{"section": "Old", "presets": [{"name": "U1"}]}]}})");
    fixture.start();

    EXPECT_EQ(fixture.entryNames(), Names{"Old/U1"});
    auto const rewritten = fixture.userText();
    auto const document = PresetFileFormat::parse(rewritten);
    EXPECT_EQ(document.at("VN3X"), document.at("0047"));
    // The rewritten file uses CRLF line ends; the text written above has none, so they come from
    // the store.
    EXPECT_NE(rewritten.find("\r\n"), std::string::npos);

    // The trailing space means nothing to a JSON parser but would be lost if the store wrote the
    // file anew, so its survival shows that the file was left alone.
    fixture.writeUser(rewritten + " ");
    fixture.store->loadPresets();
    EXPECT_EQ(fixture.userText(), rewritten + " ") << "a file with both keys is not rewritten";
}

TEST(PresetReadingMigration, LegacyFactoryFileLoadsWithoutBeingWritten)
{
    PresetStoreFixture fixture;
    std::string const legacy = R"({"0047": {"sections": [{"section": "Old", "presets": [{"name": "F1"}]}]}})";
    fixture.writeFactory(legacy);
    fixture.start();

    EXPECT_EQ(fixture.entryNames(), Names{"Old/F1"});
    // The text is compared in full: the older key is accepted in the factory file, but the
    // migration must not touch it.
    EXPECT_EQ(PresetFileFormat::readText(fixture.factoryFile()), legacy);
}

// A reload builds the sections anew, so their opened flags are carried over by name, and the
// current preset is found again through the uuid recorded in the plug-in state. The entries are
// U1, U2, F1 and F2 at 0 to 3, in the sections Factory, Other and Factory.
TEST(PresetReadingReload, OpenedFlagsFollowSectionNamesAndTheRecordedPresetIsReselected)
{
    PresetStoreFixture fixture;
    fixture.writeUser(user(R"("sections": [{"section": "Factory", "presets": [{"name": "U1", "uuid": "u1"}]},
                                           {"section": "Other", "presets": [{"name": "U2", "uuid": "u2"}]}])"));
    fixture.writeFactory(R"({"VN3X": {"favorite": "f2", "sections": [{"section": "Factory", "presets": [
        {"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2", "values": {"2": 100}}]}]}})");
    auto& store = fixture.start();

    // The favourite F2 was selected by the load, which opened its section.
    EXPECT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), "f2");
    ASSERT_EQ(store.getSections().size(), 3u);
    EXPECT_FALSE(store.getSections()[0].opened);
    EXPECT_TRUE(store.getSections()[2].opened);

    // Selecting U2 opens its section and records its uuid, which gives the reload below something
    // to restore.
    store.selectPresetByUuid("u2");
    store.loadPresets();
    // Both "Factory" sections take the flag the first of them had; u2 is current again.
    EXPECT_FALSE(store.getSections()[0].opened);
    // This section was open before the reload. It closes because the flag is looked up by name and
    // the first "Factory" was closed.
    EXPECT_FALSE(store.getSections()[2].opened);
    EXPECT_TRUE(store.getSections()[1].opened);
    EXPECT_EQ(store.getCurrentPreset().get(), 1u);

    // A uuid that no entry has, as if the recorded preset had been removed from the file.
    fixture.owner.pluginState.setLastPresetRecorded("deleted");
    // Parameter 2 is the one F2 stores a value for, so moving it makes the state differ from the
    // favourite about to be selected. The load must keep this value and report it as a
    // modification.
    fixture.owner.parameter(2).setValue(0.9f);
    store.loadPresets();
    EXPECT_EQ(store.getCurrentPreset().get(), store.getFavouritePreset()) << "a missing recorded preset gives the favourite";
    EXPECT_TRUE(store.isPresetModified()) << "and the modified flag is computed afresh";
}

} // namespace

} // namespace preset_reading_test
