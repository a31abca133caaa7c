/*
 * Exercises preset selection in the store: which values reach the parameters, which signals are
 * emitted and in what order, what undo takes back, and when the state counts as modified. The
 * tests drive a real store built by the fixture from an inline factory file, then compare the
 * log's text lines, the owner's parameters and the recorded uuid. Log comparisons are exact, so a
 * test has to clear the log after its own preparation. Files have to be written before start(),
 * which loads them.
 */
#include "tests/plugin/state/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace preset_selection_test {

namespace
{

using Lines = std::vector<std::string>;

// Two factory presets: "Low" (Tube Amount 50 %, Filter Freq Low 1000 Hz) and "High"
// (Tube Amount 150 %, no frequency); the favourite is "Low".
std::string const kFactory = R"({"VN3X": {"favorite": "low", "sections": [
    {"section": "Factory", "presets": [
        {"name": "Low", "uuid": "low", "values": {"2": 50, "24": 1000}},
        {"name": "High", "uuid": "high", "values": {"2": 150}},
        {"name": "", "uuid": "blank", "values": {"24": -40, "27": 0}}]}]}})";

class PresetSelection : public testing::Test
{
protected:
    PresetSelection()
    {
        // The file has to exist before start(), because start() reads it while loading the
        // presets.
        fixture.writeFactory(kFactory);
        fixture.start();
        // The parameters start at the definitions' defaults; the favourite's own values come first.
        store().selectPreset(0, false, true);
        // Drops the lines logged by loading and by the selection above, so a test sees just the
        // signals it causes itself.
        fixture.log->lines.clear();
    }

    WMKPresetController& store() { return *fixture.store; }
    float plain(uint32_t i) { return fixture.owner.parameter(i).plainValue.load(); }

    PresetStoreFixture fixture;
};

// Uses a fixture of its own, because the PresetSelection constructor already applies the
// favourite's values. Here the load makes "Low" current and records it, yet parameter 2 stays at
// its definition default, which is why the state counts as modified.
TEST(PresetLoading, SelectsTheFavouriteWithoutTouchingParameters)
{
    PresetStoreFixture fixture;
    fixture.writeFactory(kFactory);
    auto& store = fixture.start();
    EXPECT_EQ(store.getCurrentPreset().get(), 0u);
    EXPECT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), "low");
    EXPECT_EQ(fixture.owner.parameter(2).plainValue.load(), parameterDefinitions[2].defaultValue);
    EXPECT_TRUE(store.isPresetModified()) << "the defaults differ from the favourite's values";
}

TEST_F(PresetSelection, AnnouncedSelectionAppliesValuesAndIsOneUndoStep)
{
    // The constructor left "Low" applied, so parameter 24 holds 1000 Hz. "High" stores no value
    // for 24 and must leave that alone.
    ASSERT_TRUE(store().selectPreset(1, true, true));
    EXPECT_EQ(plain(2), 150.0f);
    EXPECT_EQ(plain(24), 1000.0f) << "no stored value: unchanged";
    // "begins" carries the uuid being left and "ends" the one arrived at; the other signals have
    // to fall between the two.
    EXPECT_EQ(fixture.log->lines,
              (Lines{"begins low", "modified false", "name High selected", "uuid high", "index 1", "ends high"}));
    EXPECT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), "high");

    // A single undo has to bring back both the value (150 to 50) and the recorded uuid, which
    // proves that they share one step.
    fixture.owner.undoManager.undo();
    EXPECT_EQ(plain(2), 50.0f);
    EXPECT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), "low");
}

TEST_F(PresetSelection, SelectingTheCurrentPresetAgainOnlyWhenModified)
{
    // Preset 0 is already current and unmodified, so the request is refused and emits nothing.
    EXPECT_FALSE(store().selectPreset(0, true, true));
    EXPECT_TRUE(fixture.log->lines.empty());

    // 0.9 is normalised and means 180 % on this 0 to 200 % parameter, away from the preset's 50 %,
    // so the same selection now has something to restore.
    fixture.owner.userChange(2, 0.9f);
    store().updateModifiedState(2u, 0.9f);
    ASSERT_TRUE(store().isPresetModified());
    // Removes the "modified true" line, so that front() and back() below belong to the selection.
    fixture.log->lines.clear();

    ASSERT_TRUE(store().selectPreset(0, true, true));
    EXPECT_EQ(plain(2), 50.0f);
    EXPECT_EQ(fixture.log->lines.front(), "begins low");
    EXPECT_EQ(fixture.log->lines.back(), "ends low");
    EXPECT_FALSE(store().isPresetModified());
}

TEST_F(PresetSelection, ASelectionWhileNothingIsCurrentIsNeverAnnounced)
{
    // Reloading re-selects "Low" but emits no "begins" or "ends", although the same preset was
    // selected before the reload.
    fixture.log->lines.clear();
    store().loadPresets();
    EXPECT_EQ(fixture.log->lines, (Lines{"name Low selected", "uuid low", "index 0", "reloaded"}));
}

TEST(PresetSelectionWhileNothingIsCurrent, ASelectionAskedToBeAnnouncedIsNotAnnounced)
{
    // The nameless preset stops the file inside "Broken": its favourite "lost" stays an entry that
    // no section covers, so the load re-selects nothing and no preset is current.
    PresetStoreFixture fixture;
    fixture.writeFactory(R"({"VN3X": {"favorite": "lost", "sections": [
        {"section": "Factory", "presets": [
            {"name": "Low", "uuid": "low", "values": {"2": 50}},
            {"name": "High", "uuid": "high", "values": {"2": 150}}]},
        {"section": "Broken", "presets": [{"name": "Lost", "uuid": "lost"}, {"uuid": "nameless"}]}]}})");
    auto& store = fixture.start();
    // The favourite still resolves to an entry, but that entry lies outside its section's range
    // and so cannot be selected by the load.
    ASSERT_EQ(store.getPresets().at(store.getFavouritePreset()).uuid, "lost");
    ASSERT_FALSE(store.getCurrentPreset().isValid());
    EXPECT_EQ(fixture.log->lines, Lines{"reloaded"});
    fixture.log->lines.clear();

    ASSERT_TRUE(store.selectPreset(1, true, true));
    // Without a preset to leave there is no "begins"/"ends" pair, even though announcing was
    // requested. The values and the recorded uuid are applied all the same.
    EXPECT_EQ(fixture.log->lines,
              (Lines{"section 0", "modified false", "name High selected", "uuid high", "index 1"}));
    EXPECT_EQ(fixture.owner.parameter(2).plainValue.load(), 150.0f);
    EXPECT_EQ(fixture.owner.pluginState.getLastPresetRecorded(), "high");
    EXPECT_FALSE(fixture.owner.undoManager.undo()) << "no undo step was made";

    // Now that a preset is current, the same request is announced.
    fixture.log->lines.clear();
    ASSERT_TRUE(store.selectPreset(0, true, true));
    EXPECT_EQ(fixture.log->lines,
              (Lines{"begins high", "modified false", "name Low selected", "uuid low", "index 0", "ends low"}));
}

TEST_F(PresetSelection, LockedParametersKeepTheirValues)
{
    // The braces set every lock to false, so parameter 2 is the only one locked.
    juce::WMKPluginState::LockStates locks{};
    locks[2] = true;
    fixture.owner.pluginState.setParameterLockStates(locks);

    store().selectPreset(1, true, true);
    EXPECT_EQ(plain(2), 50.0f);
    EXPECT_FALSE(store().isPresetModified()) << "cleared all the same";

    // No single parameter is named here, yet the kept 50 % is found to differ from the 150 % of
    // "High". Selecting alone had cleared the flag without that comparison.
    store().updateModifiedState({}, {});
    EXPECT_TRUE(store().isPresetModified()) << "the locked value differs from the preset's";
}

TEST_F(PresetSelection, ModifiedMeansAnotherGridPoint)
{
    // The store compares normalised values, so frequencies are converted first.
    auto const hz = [](float f) { return WMKPresetController::toNormalisedValue(24, f); };
    struct Case
    {
        unsigned index;
        float value;
        bool modified;
    };
    // Both sides are compared after snapping to the parameter's grid: 1002 Hz falls back to 1000
    // and equals the preset, while 1006 Hz goes to 1010. For parameter 2, 0.25 is exactly 50 % and
    // 0.2525 is 50.5 %.
    Case const cases[] = {
        {24, hz(1000.0f), false},
        {24, hz(1002.0f), false}, // 10 Hz grid from 1 kHz up
        {24, hz(1006.0f), true},
        {2, 0.25f, false},
        {2, 0.2525f, true},
        {0, 0.0f, false},         // "Master On/Off" never counts
        {5, 0.7f, false},         // the preset holds no value
    };
    for (auto const& c : cases)
        EXPECT_EQ(store().isParameterModified(c.index, c.value), c.modified) << c.index << " " << c.value;

    // The first update leaves the flag as it was and emits nothing; the second flips it. Hence one
    // log line for two calls.
    store().updateModifiedState(24u, hz(1002.0f));
    EXPECT_FALSE(store().isPresetModified());
    store().updateModifiedState(24u, hz(1006.0f));
    EXPECT_TRUE(store().isPresetModified());
    EXPECT_EQ(fixture.log->lines, Lines{"modified true"});
}

TEST_F(PresetSelection, StoredFrequenciesOutsideTheRangeApplySafely)
{
    // -40 Hz was read as unset, 0 Hz as minus infinity, which applies as the lowest frequency.
    store().selectPreset(2, true, true);
    EXPECT_EQ(plain(24), 1000.0f);
    // The logarithm of a negative frequency is NaN, which must not end up in a parameter.
    EXPECT_FALSE(std::isnan(fixture.owner.parameter(24).getValue()));
    EXPECT_EQ(plain(27), 20.0f);
}

TEST_F(PresetSelection, LookupsByUuid)
{
    // An unknown uuid and a preset with a blank name both give "None" instead of failing.
    EXPECT_EQ(store().getPresetName("nobody").get(), "None");
    EXPECT_EQ(store().getPresetName("blank").get(), "None");
    EXPECT_EQ(store().getPresetName("high").get(), "High");
    EXPECT_EQ(store().findPresetIndex("high").get(), 1u);
    EXPECT_FALSE(store().findPresetIndex("nobody").isValid());
    // Unlike the name lookup, these two calls throw for an unknown uuid. Both must carry the same
    // message, and the failed selection must emit nothing.
    for (auto const& failing : std::vector<std::function<void()>>{[&] { store().getPresetNote("nobody"); },
                                                                   [&] { store().selectPresetByUuid("nobody"); }})
    {
        try
        {
            failing();
            // Reached only if the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (std::runtime_error const& e)
        {
            EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
        }
    }
    EXPECT_TRUE(fixture.log->lines.empty());

    fixture.owner.pluginState.setLastPresetRecorded("");
    EXPECT_EQ(store().getLastPresetUuid(), "96c79f01-3e46-4cae-b5b6-cebc571b86d1");
    EXPECT_EQ(store().getLastPresetName(), "");
    fixture.owner.pluginState.setLastPresetRecorded("high");
    EXPECT_EQ(store().getLastPresetName(), "High");
}

TEST_F(PresetSelection, RestoringASelectionSetsTheFlagAndAlwaysTellsIt)
{
    store().restorePresetSelection("high", false);
    // The flag was already false, yet "modified false" is emitted again. The name and uuid are
    // told twice: first for the selection, then marked as restored.
    EXPECT_EQ(fixture.log->lines, (Lines{"name High selected", "uuid high", "index 1", "modified false",
                                         "name High restored", "uuid high"}));
    EXPECT_EQ(plain(2), 50.0f) << "no values applied";

    fixture.log->lines.clear();
    // An unknown uuid is ignored here without an exception, whereas selectPresetByUuid throws.
    store().restorePresetSelection("nobody", true);
    EXPECT_TRUE(fixture.log->lines.empty());
}

} // namespace

} // namespace preset_selection_test
