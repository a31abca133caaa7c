/*
 * Switches the parameter manager between its A and B states and checks the letter shown, the Drive
 * value, the preset selected again and the undo history. Each switch stores the current values
 * under the letter being left and returns the new letter, 0 for A and 1 for B. A compare then
 * recalls the other side if it has been stored, while a copy writes the current values to both
 * sides and leaves Drive alone.
 */
#include "tests/plugin/state/RecordingPresetSelection.h"
#include "tests/plugin/state/TestOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace abcomparison_test {

namespace
{

constexpr uint32_t kDrive = 1;

/** An owner whose Drive the test sets, with a preset store that records re-selections. */
struct ABFixture : ::testing::Test
{
    // The body runs after both members are constructed, so store can be used here although it is
    // declared after owner.
    ABFixture() { owner.parameterManager.setPresetController(store); }

    void setDrive(float plain)
    {
        owner.parameter(kDrive).setValueNotifyingHost(plainToNormalised(kDrive, plain));
    }
    float drive() { return owner.parameter(kDrive).plainValue.load(); }
    int compare(char const* uuid) { return owner.parameterManager.switchABState(uuid, false); }
    int copy(char const* uuid) { return owner.parameterManager.switchABState(uuid, true); }

    TestOwner owner;
    std::shared_ptr<RecordingPresetSelection> store = std::make_shared<RecordingPresetSelection>();
};

TEST_F(ABFixture, CompareAndCopyFollowTheirStateTable)
{
    // Each step: the command, the uuid it gets, Drive before the command, then
    // the letter shown and Drive after it.
    struct Step
    {
        bool copy;
        char const* uuid;
        float driveBefore;
        int letter;
        float driveAfter;
    };
    struct Case
    {
        char const* what;
        std::vector<Step> steps;
    };
    // In the second case A holds 10; the compare at 20 stores B and recalls 10, and the next one
    // brings 20 back. In the last, the copy puts 20 into both sides, so the compare at 40 returns
    // to 20.
    std::vector<Case> const cases = {
        {"first compare stores A and changes nothing", {{false, "p1", 10.0f, 1, 10.0f}}},
        {"second compare recalls A",
         {{false, "p1", 10.0f, 1, 10.0f}, {false, "p2", 20.0f, 0, 10.0f}, {false, "p1", 10.0f, 1, 20.0f}}},
        {"copy stores both without recalling", {{true, "p1", 10.0f, 1, 10.0f}, {false, "p1", 30.0f, 0, 10.0f}}},
        {"copy after compare switches letter too",
         {{false, "p1", 10.0f, 1, 10.0f}, {true, "p2", 20.0f, 0, 20.0f}, {false, "p2", 40.0f, 1, 20.0f}}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new owner for each case, because letter and stored sides carry over from step to step.
        TestOwner o;
        for (auto const& s : c.steps)
        {
            o.parameter(kDrive).setValueNotifyingHost(plainToNormalised(kDrive, s.driveBefore));
            EXPECT_EQ(o.parameterManager.switchABState(s.uuid, s.copy), s.letter);
            EXPECT_EQ(o.parameter(kDrive).plainValue.load(), s.driveAfter);
        }
        EXPECT_TRUE(o.undoManager.mActionSets.empty()) << "A/B never makes an undo step";
    }
}

TEST_F(ABFixture, RecallRestoresPresetAndModifiedFlag)
{
    setDrive(10.0f);
    store->modified = true;
    compare("first");
    setDrive(20.0f);
    store->modified = false;
    compare("second");
    EXPECT_EQ(drive(), 10.0f);
    // Just one call: the first compare had no other side to recall. The preset returns with the
    // flag it had when A was stored, not the current one.
    EXPECT_EQ(store->calls, (std::vector<std::string>{"select first modified"}));
    compare("first");
    EXPECT_EQ(drive(), 20.0f);
    EXPECT_EQ(store->calls.back(), "select second");
}

TEST_F(ABFixture, UndoAfterACompareAppliesTheLastRecordedChange)
{
    owner.userChange(kDrive, plainToNormalised(kDrive, 10.0f));
    compare("p");
    setDrive(30.0f);
    compare("p");
    EXPECT_EQ(drive(), 10.0f);
    ASSERT_TRUE(owner.undoManager.undo());
    // Undo goes back to the default, the value before userChange, and not to 30: neither setDrive
    // nor the compares recorded a step.
    EXPECT_EQ(drive(), parameterDefinitions[kDrive].defaultValue);
}

TEST_F(ABFixture, RecallWithoutALiveStoreStillSetsTheValues)
{
    setDrive(10.0f);
    compare("p");
    // Dropped between storing and recalling, so A still names a preset that can no longer be
    // selected.
    store.reset();
    setDrive(20.0f);
    compare("p");
    EXPECT_EQ(drive(), 10.0f);
}

} // namespace

} // namespace abcomparison_test
