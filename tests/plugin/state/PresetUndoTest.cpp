#include "tests/plugin/state/PresetTestSupport.h"

#include "definitions/ParameterValueMapping.h"

#include <gtest/gtest.h>

namespace preset_undo_test {

namespace
{

constexpr uint32_t kDrive = 1;

// A selection through the real preset store is announced to the parameter
// manager, so it must come back as exactly one undo step that restores both
// the values and which preset is selected.
TEST(PresetUndo, SelectionIsOneStepThatRestoresValuesAndSelection)
{
    PresetStoreFixture fixture;
    fixture.writeFactory(R"({"VN3X": {"favorite": "aaaaaaaa-0000-0000-0000-000000000001", "sections": [
        {"section": "Basics", "presets": [
            {"name": "Plain", "uuid": "aaaaaaaa-0000-0000-0000-000000000001", "values": {"1": 0}},
            {"name": "Hot", "uuid": "aaaaaaaa-0000-0000-0000-000000000002", "values": {"1": 60, "2": 150}}]}]}})");
    WMKPresetController& store = fixture.start();
    TestOwner& owner = fixture.owner;
    ASSERT_EQ(store.getPresets().size(), 2u);

    owner.userChange(kDrive, plainToNormalised(kDrive, 10.0f));
    ASSERT_EQ(owner.undoManager.mActionSets.size(), 1u);
    float const amountBefore = owner.parameter(2).plainValue.load();

    owner.clockMilliseconds += 100; // well inside the gesture's step: the selection still opens its own
    ASSERT_TRUE(store.selectPreset(1, true, true));
    EXPECT_EQ(owner.undoManager.mActionSets.size(), 2u);
    EXPECT_EQ(owner.parameter(kDrive).plainValue.load(), 60.0f);
    EXPECT_EQ(owner.parameter(2).plainValue.load(), 150.0f);
    EXPECT_EQ(owner.pluginState.getLastPresetRecorded(), "aaaaaaaa-0000-0000-0000-000000000002");

    ASSERT_TRUE(owner.undoManager.undo());
    EXPECT_EQ(owner.parameter(kDrive).plainValue.load(), 10.0f);
    EXPECT_EQ(owner.parameter(2).plainValue.load(), amountBefore);
    EXPECT_EQ(owner.pluginState.getLastPresetRecorded(), "aaaaaaaa-0000-0000-0000-000000000001");
    EXPECT_EQ(store.getCurrentPreset().get(), 0u);

    ASSERT_TRUE(owner.undoManager.redo());
    EXPECT_EQ(owner.parameter(kDrive).plainValue.load(), 60.0f);
    EXPECT_EQ(owner.pluginState.getLastPresetRecorded(), "aaaaaaaa-0000-0000-0000-000000000002");
    EXPECT_EQ(store.getCurrentPreset().get(), 1u);
    EXPECT_FALSE(store.isPresetModified());
    EXPECT_EQ(owner.undoManager.mActionSets.size(), 2u) << "undo and redo record nothing";
}

} // namespace

} // namespace preset_undo_test
