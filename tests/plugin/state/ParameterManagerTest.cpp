/*
 * Drives the parameter manager through gestures, whole-state changes and direct listener calls,
 * then inspects the undo manager's steps. A gesture becomes an action once the last open gesture
 * ends, and actions close together in time share one step. Whole-state changes bracket their edits
 * with beginStateChange and endStateChange, and also record the preset selection, which undo and
 * redo hand back to the store. Time comes from the owner's clockMilliseconds, so the tests move it
 * by hand. The link tests at the end look at the rules that tie one parameter's value to
 * another's.
 */
#include "tests/plugin/state/RecordingPresetSelection.h"
#include "tests/plugin/state/TestOwner.h"

#include "definitions/ParameterValueMapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace parameter_manager_test {

namespace
{

constexpr uint32_t kDrive = 1;
constexpr uint32_t kTubeAmount = 2;
constexpr uint32_t kFilterScale = 30;

/** An owner with a preset store that records what undo asks of it. */
struct ManagerFixture : ::testing::Test
{
    // The members are declared below, but they are already built when the constructor body runs,
    // so the store can be handed over here.
    ManagerFixture() { owner.parameterManager.setPresetController(store); }

    float drive() { return owner.parameter(kDrive).plainValue.load(); }
    // Counts undone steps too, since these stay in the list for redo until a new step replaces
    // them.
    std::size_t steps() const { return owner.undoManager.mActionSets.size(); }

    TestOwner owner;
    std::shared_ptr<RecordingPresetSelection> store = std::make_shared<RecordingPresetSelection>();
};

TEST_F(ManagerFixture, GestureWithAChangeBecomesAnUndoableStep)
{
    owner.userChange(kDrive, 0.75f);
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(drive(), 50.0f);

    ASSERT_TRUE(owner.undoManager.undo());
    EXPECT_EQ(drive(), parameterDefinitions[kDrive].defaultValue);
    ASSERT_TRUE(owner.undoManager.redo());
    EXPECT_EQ(drive(), 50.0f);
    EXPECT_TRUE(store->calls.empty()) << "a gesture names no preset";
}

TEST_F(ManagerFixture, GestureWithoutAChangeLeavesNoStep)
{
    // Setting the value the parameter already has counts as no change, just like the empty gesture
    // that follows.
    owner.userChange(kDrive, owner.parameter(kDrive).getValue());
    auto& p = owner.parameter(kTubeAmount);
    p.beginGestureForSource(0);
    p.endGestureForSource(0);
    EXPECT_EQ(steps(), 0u);
}

// A change joins the latest step while that step's age is below 500 ms: 499 joins and 500 opens a
// new one. A clock that has run backwards gives a negative age, which is also below 500, so the
// change joins.
TEST_F(ManagerFixture, GesturesJoinAStepYoungerThanHalfASecond)
{
    struct Case
    {
        int64_t delay;
        std::size_t steps;
    };
    for (auto const& c : std::vector<Case>{{0, 1}, {499, 1}, {500, 2}, {501, 2}, {-5000, 1}})
    {
        SCOPED_TRACE(c.delay);
        // A fresh owner for each row keeps the steps of one row out of the next; the fixture's own
        // is not used here.
        TestOwner o;
        o.userChange(kDrive, 0.75f);
        o.clockMilliseconds += c.delay;
        o.userChange(kTubeAmount, 0.25f);
        EXPECT_EQ(o.undoManager.mActionSets.size(), c.steps);
    }
}

// The changes come at 0, 300 and 600 ms. The third is just 300 ms after the second but 600 ms
// after the step began, so it opens a new one. A window that restarted with each change would give
// a single step.
TEST_F(ManagerFixture, StepAgeCountsFromItsFirstGesture)
{
    owner.userChange(kDrive, 0.6f);
    owner.clockMilliseconds += 300;
    owner.userChange(kDrive, 0.7f);
    owner.clockMilliseconds += 300;
    owner.userChange(kDrive, 0.8f);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(ManagerFixture, FirstGestureAfterUndoOpensANewStep)
{
    owner.userChange(kDrive, 0.6f);
    owner.userChange(kTubeAmount, 0.6f);
    owner.clockMilliseconds += 2000;
    owner.userChange(kDrive, 0.7f);
    ASSERT_EQ(steps(), 2u);
    owner.undoManager.undo();
    // One millisecond is well inside the joining window, so only the undo before it can force a
    // new step. That step replaces the undone one, which is why the count stays at 2 and the step
    // holds a single action.
    owner.clockMilliseconds += 1;
    owner.userChange(kTubeAmount, 0.9f);
    ASSERT_EQ(steps(), 2u);
    EXPECT_EQ(owner.undoManager.mActionSets[1]->actions.size(), 1u);
    owner.undoManager.undo();
    EXPECT_EQ(owner.parameter(kTubeAmount).getValue(), 0.6f);
}

TEST_F(ManagerFixture, OverlappingGesturesFormOneAction)
{
    auto& drive = owner.parameter(kDrive);
    auto& amount = owner.parameter(kTubeAmount);
    drive.beginGestureForSource(0);
    amount.beginGestureForSource(1);
    drive.setValue(0.75f);
    // setValue alone does not notify listeners in JUCE; this call is what lets the manager see the
    // change.
    drive.sendValueChangedMessageToListeners(0.75f);
    drive.endGestureForSource(0);
    EXPECT_EQ(steps(), 0u) << "the second gesture is still open";
    amount.endGestureForSource(1);
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(owner.undoManager.mActionSets[0]->actions.size(), 1u);
}

// No value is set here, yet a step appears: the gesture opened last ends first, and this order
// alone counts as a change. Compare the overlapping case above, where the gestures end in the
// order they began.
TEST_F(ManagerFixture, GesturesEndingOutOfOrderCountAsAChange)
{
    auto& drive = owner.parameter(kDrive);
    auto& amount = owner.parameter(kTubeAmount);
    drive.beginGestureForSource(0);
    amount.beginGestureForSource(1);
    amount.endGestureForSource(1);
    drive.endGestureForSource(0);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(ManagerFixture, ParameterThatIsNotAutomatableMakesNoStep)
{
    owner.userChange(kFilterScale, 1.0f);
    // The value still changes, to the top choice 2; only the recording is left out.
    EXPECT_EQ(owner.parameter(kFilterScale).plainValue.load(), 2.0f);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(ManagerFixture, WholeStateChangeIsOneStepThatRestoresValuesAndSelection)
{
    // beginStateChange captures the modified flag together with the uuid, so the flag has to be
    // set first. In the same way it is cleared before endStateChange, which captures the other
    // side. Undo then asks for "old" as modified and redo for "new" as unmodified.
    store->modified = true;
    owner.parameterManager.beginStateChange("old");
    for (uint32_t i : {kDrive, kTubeAmount})
    {
        owner.parameter(i).setValue(0.9f);
        owner.parameter(i).sendValueChangedMessageToListeners(0.9f);
    }
    store->modified = false;
    owner.parameterManager.endStateChange("new");
    ASSERT_EQ(steps(), 1u);

    owner.undoManager.undo();
    EXPECT_EQ(drive(), parameterDefinitions[kDrive].defaultValue);
    EXPECT_EQ(owner.parameter(kTubeAmount).plainValue.load(), parameterDefinitions[kTubeAmount].defaultValue);
    owner.undoManager.redo();
    // 0.9 of Drive's range is -100 + 0.9 * 200 = 80.
    EXPECT_EQ(drive(), 80.0f);
    EXPECT_EQ(store->calls, (std::vector<std::string>{"select old modified", "select new"}));
    EXPECT_EQ(steps(), 1u) << "applying a snapshot records nothing";
}

TEST_F(ManagerFixture, GestureRightAfterAWholeStateChangeJoinsItsStep)
{
    owner.parameterManager.beginStateChange("old");
    owner.parameterManager.endStateChange("new");
    // The step is dated from the state change, not from the gesture that joins it. The first
    // gesture arrives at 499 ms and joins; the next, one millisecond later, finds the step 500 ms
    // old and opens another.
    owner.clockMilliseconds += 499;
    owner.userChange(kDrive, 0.75f);
    EXPECT_EQ(steps(), 1u);
    owner.clockMilliseconds += 1;
    owner.userChange(kDrive, 0.8f);
    EXPECT_EQ(steps(), 2u);
}

// An empty uuid at the end means that the change led to no new preset. Undo selects the earlier
// preset again, while redo leaves the selection alone and only sets the modified flag.
TEST_F(ManagerFixture, WholeStateChangeWithoutUuidRestoresOnlyTheModifiedFlagOnRedo)
{
    owner.parameterManager.beginStateChange("current");
    owner.parameter(kDrive).setValue(0.75f);
    store->modified = true;
    owner.parameterManager.endStateChange("");
    store->calls.clear();

    owner.undoManager.undo();
    EXPECT_EQ(store->calls, (std::vector<std::string>{"select current"}));
    owner.undoManager.redo();
    EXPECT_EQ(store->calls, (std::vector<std::string>{"select current", "modified"}));
    EXPECT_EQ(store->selected, "current");
}

TEST_F(ManagerFixture, WholeStateChangeDropsAnOpenGesture)
{
    auto& drive = owner.parameter(kDrive);
    drive.beginGestureForSource(0);
    // Starting a whole-state change discards the gesture opened above. Its later end therefore
    // adds no action, and the step holds the state change alone.
    owner.parameterManager.beginStateChange("a");
    owner.parameterManager.endStateChange("b");
    drive.setValue(0.75f);
    drive.endGestureForSource(0);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(owner.undoManager.mActionSets[0]->actions.size(), 1u);
    owner.parameterManager.endStateChange("c");
    EXPECT_EQ(steps(), 1u) << "no pending action, nothing added";
}

TEST_F(ManagerFixture, WithoutAStoreActionsStillWorkAndRecordModified)
{
    TestOwner bare;
    bare.parameterManager.beginStateChange("x");
    bare.parameterManager.endStateChange("y");
    ASSERT_EQ(bare.undoManager.mActionSets.size(), 1u);
    // The cast relies on endStateChange having recorded a ChangeAction. Without a store to ask,
    // the modified flag is recorded as true.
    auto const& action = static_cast<ChangeAction const&>(*bare.undoManager.mActionSets[0]->actions[0]);
    EXPECT_TRUE(action.before.modified);
    EXPECT_EQ(action.before.values.size(), 48u);
    EXPECT_TRUE(bare.undoManager.undo());
}

/** Receives the manager's change signal. */
struct ChangeLog : WMKSignals::Trackable
{
    void onChange(int index, float value) { changes.emplace_back(index, value); }
    std::vector<std::pair<int, float>> changes;
};

TEST_F(ManagerFixture, ChangesAreRepublishedForParametersOnly)
{
    ChangeLog log;
    owner.parameterManager.parameterChanged.connect(&log, &ChangeLog::onChange);
    owner.parameter(kDrive).setValueNotifyingHost(0.75f);
    // Index 48 is one past the last parameter and -1 is below the first. Such calls must be
    // neither republished nor recorded, so the log holds just the Drive change, with its
    // normalised value.
    owner.parameterManager.audioProcessorParameterChanged(&owner, 48, 0.5f);
    owner.parameterManager.audioProcessorParameterChanged(&owner, -1, 0.5f);
    owner.parameterManager.audioProcessorParameterChangeGestureBegin(&owner, 48);
    owner.parameterManager.audioProcessorParameterChangeGestureEnd(&owner, 48);
    EXPECT_EQ(log.changes, (std::vector<std::pair<int, float>>{{1, 0.75f}}));
    EXPECT_EQ(steps(), 0u);
}

TEST(ParameterLinks, NoParameterOfTheProductDeclaresALink)
{
    TestOwner owner;
    for (int i = 0; i < 48; ++i)
        EXPECT_TRUE(owner.parameterManager.getLinkedParameters(i).empty());
    // A negative index has to fail the same bounds check as one that is too large. ADD_FAILURE,
    // unlike FAIL, lets the loop go on to the remaining indices.
    for (int bad : {48, 1000, -1})
    {
        try
        {
            owner.parameterManager.getLinkedParameters(bad);
            ADD_FAILURE() << bad;
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_STREQ(e.what(), "array::at");
        }
    }
    try
    {
        QVLChecked<int>{}.get();
        ADD_FAILURE();
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
    }
}

// Each kind of definition has its own rule for the two values a and b. With a linkMaster the
// target is the smaller of a * ratio and b: 10 * 0.5 = 5 gives 3, while 4 * 0.5 gives 2. With a
// pairedIndex it is the larger: 1 * 2 gives 3 and 4 * 2 gives 8. With a list, b passes when a is 0
// and the target is 0 when a is 1. Without any link it is 0.
TEST(ParameterLinks, LinkRuleByDefinition)
{
    WMKParameterDefinition none;
    WMKParameterDefinition list;
    list.linkedParameters = {5};
    WMKParameterDefinition upper;
    upper.linkMaster = 7;
    upper.linkRatio = 0.5f;
    WMKParameterDefinition lower;
    lower.pairedIndex = 8;
    lower.linkRatio = 2.0f;
    struct Case
    {
        WMKParameterDefinition const* d;
        float a;
        float b;
        float target;
    };
    for (auto const& c : std::vector<Case>{{&list, 1.0f, 3.0f, 0.0f},
                                           {&list, 0.0f, 3.0f, 3.0f},
                                           {&upper, 10.0f, 3.0f, 3.0f},
                                           {&upper, 4.0f, 3.0f, 2.0f},
                                           {&lower, 1.0f, 3.0f, 3.0f},
                                           {&lower, 4.0f, 3.0f, 8.0f},
                                           {&none, 4.0f, 3.0f, 0.0f}})
        EXPECT_EQ(WMKParameterManager::linkTarget(*c.d, c.a, c.b), c.target) << c.a << " " << c.b;
}

} // namespace

} // namespace parameter_manager_test
