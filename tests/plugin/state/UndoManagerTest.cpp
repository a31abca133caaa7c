/*
 * Drives the undo manager through scripted adds, undos and redos and compares the steps it keeps,
 * its current index, the actions it ran and the states it announced. Test actions append to a
 * shared text log, so the order of perform and undo calls can be checked exactly. Announcements
 * arrive through a connected signal, and time comes from a plain integer, except in the tests that
 * build a manager without a clock.
 */
#include "plugin/state/WMKUndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace undo_manager_test {

namespace
{

/** An action that writes "+name" when performed and "-name" when undone to a shared log. */
class LoggedAction : public WMKUndoableAction
{
public:
    // The log is held by reference, so it must outlive the action. With undoResult false, undo()
    // still writes its entry and then reports refusal.
    LoggedAction(std::string n, std::vector<std::string>& l, bool undoResult = true)
        : name(std::move(n)), log(l), undoSucceeds(undoResult)
    {
    }

    bool perform() override
    {
        log.push_back("+" + name);
        return true;
    }

    bool undo() override
    {
        log.push_back("-" + name);
        return undoSucceeds;
    }

    std::string name;
    std::vector<std::string>& log;
    bool undoSucceeds;
};

/** Receives the undo/redo announcements. */
struct StateLog : WMKSignals::Trackable
{
    void onState(bool canUndo, bool canRedo) { states.emplace_back(canUndo, canRedo); }
    std::vector<std::pair<bool, bool>> states;
};

/** A manager on a clock the test moves, with its announcements recorded. */
struct UndoHistory
{
    UndoHistory() { undo.mUndoRedoStateChanged.connect(&announced, &StateLog::onState); }

    // Only raises the new-step flag and never lowers it, so newStep false still opens a step if
    // the manager had the flag up already. The action is added without being performed, so a "+"
    // entry in the log can only come from a redo.
    void add(std::string const& name, bool newStep)
    {
        if (newStep)
            undo.mStartNewSet = true;
        undo.addAction(new LoggedAction(name, log), false);
    }

    /** The names of each step's actions, oldest step first. */
    std::vector<std::vector<std::string>> steps() const
    {
        // The downcast is unchecked: call this only while the history holds nothing but
        // LoggedAction objects.
        std::vector<std::vector<std::string>> result;
        for (auto const& set : undo.mActionSets)
        {
            result.emplace_back();
            for (auto const& action : set->actions)
                result.back().push_back(static_cast<LoggedAction&>(*action).name);
        }
        return result;
    }

    // Member order matters: the manager comes last and is destroyed first, while the log and the
    // listener it announces to still exist. Its clock reads this field on each call, so changing
    // the field moves time.
    int64_t now = 5000;
    std::vector<std::string> log;
    StateLog announced;
    WMKUndoManager undo{[this] { return now; }};
};

struct UndoFixture : ::testing::Test, UndoHistory
{
};

TEST_F(UndoFixture, NewManagerHasNothingToUndoOrRedo)
{
    EXPECT_EQ(undo.mActionSets.capacity(), 1000u);
    EXPECT_FALSE(undo.undo());
    EXPECT_FALSE(undo.redo());
    EXPECT_TRUE(announced.states.empty());
    undo.emitUndoRedoState();
    EXPECT_EQ(announced.states, (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST_F(UndoFixture, SequencesOfAddUndoAndRedo)
{
    // 'a' adds to the newest step, 'A' adds with the new-step flag raised, 'u' undoes, 'r' redoes.
    struct Case
    {
        const char* script;
        std::vector<std::vector<std::string>> steps;
        // Number of steps currently applied, which is also the position of the next step to redo.
        // In "aAua" it goes 1, 2, 1, 2: the undo takes back step 2, and action 3 then replaces
        // that step instead of following it.
        uint32_t currentIndex;
        std::vector<std::string> log;
        std::pair<bool, bool> lastState;
    };
    std::vector<Case> const cases = {
        {"a", {{"1"}}, 1, {}, {true, false}},
        {"aa", {{"1", "2"}}, 1, {}, {true, false}},
        {"aau", {{"1", "2"}}, 0, {"-2", "-1"}, {false, true}},
        {"aaur", {{"1", "2"}}, 1, {"-2", "-1", "+1", "+2"}, {true, false}},
        {"aAu", {{"1"}, {"2"}}, 1, {"-2"}, {true, true}},
        {"aAua", {{"1"}, {"3"}}, 2, {"-2"}, {true, false}},
        {"aAuua", {{"3"}}, 1, {"-2", "-1"}, {true, false}},
        {"aAuur", {{"1"}, {"2"}}, 1, {"-2", "-1", "+1"}, {true, true}},
        {"aua", {{"2"}}, 1, {"-1"}, {true, false}},
        {"aura", {{"1"}, {"2"}}, 2, {"-1", "+1"}, {true, false}},
        {"uar", {{"1"}}, 1, {}, {true, false}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Each script gets its own history, so nothing carries over between cases. Names count the
        // adds and aren't reused after an undo, which is why "aua" ends with action 2.
        UndoHistory f;
        int added = 0;
        for (char const* op = c.script; *op != 0; ++op)
        {
            if (*op == 'a' || *op == 'A')
                f.add(std::to_string(++added), *op == 'A');
            else if (*op == 'u')
                f.undo.undo();
            else
                f.undo.redo();
        }
        EXPECT_EQ(f.steps(), c.steps);
        EXPECT_EQ(f.undo.mCurrentIndex, c.currentIndex);
        EXPECT_EQ(f.log, c.log);
        ASSERT_FALSE(f.announced.states.empty());
        EXPECT_EQ(f.announced.states.back(), c.lastState);
    }
}

TEST_F(UndoFixture, ActionAfterUndoOrRedoOpensANewStepAtOnce)
{
    add("1", false);
    add("2", true);
    undo.undo();
    undo.redo();
    // The redo has left nothing to redo, yet this add doesn't join step 2 even though it asks for
    // no new step.
    add("3", false);
    EXPECT_EQ(steps(), (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
}

TEST_F(UndoFixture, StepKeepsItsCreationTime)
{
    add("1", false);
    now += 700;
    // Joins the first step at 5700, but the step keeps the 5000 of its first action.
    add("2", false);
    ASSERT_EQ(undo.mActionSets.size(), 1u);
    EXPECT_EQ(undo.mActionSets[0]->creationTime, 5000);
    add("3", true);
    EXPECT_EQ(undo.mActionSets[1]->creationTime, 5700);
}

TEST_F(UndoFixture, RefusedUndoStopsTheStepWhereItIs)
{
    undo.addAction(new LoggedAction("1", log), false);
    undo.addAction(new LoggedAction("2", log, false), false);
    undo.addAction(new LoggedAction("3", log), false);
    announced.states.clear();

    // Undo runs from the newest action back, so the refusal by 2 means 1 is never reached. The
    // call still returns true and announces once, but the index stays at 1. The next undo
    // therefore starts again from 3, which is undone twice.
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(log, (std::vector<std::string>{"-3", "-2"}));
    EXPECT_EQ(undo.mCurrentIndex, 1u);
    EXPECT_EQ(announced.states, (std::vector<std::pair<bool, bool>>{{true, false}}));

    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(log, (std::vector<std::string>{"-3", "-2", "-3", "-2"}));
}

TEST_F(UndoFixture, PerformNowRunsTheActionFirst)
{
    undo.addAction(new LoggedAction("1", log), true);
    EXPECT_EQ(log, (std::vector<std::string>{"+1"}));
}

TEST_F(UndoFixture, FailingUndoLeavesTheHistoryAndStaysSilent)
{
    struct Throwing : WMKUndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { throw std::runtime_error("Throwing: undo"); }
    };
    undo.addAction(new Throwing, false);
    // Lowered by hand so the check below can tell that an undo which throws doesn't raise it.
    undo.mStartNewSet = false;
    announced.states.clear();
    EXPECT_THROW(undo.undo(), std::runtime_error);
    EXPECT_EQ(undo.mCurrentIndex, 1u);
    EXPECT_FALSE(undo.mStartNewSet);
    EXPECT_TRUE(announced.states.empty());
}

TEST_F(UndoFixture, HistoryGrowsBeyondItsReservation)
{
    // One step more than the 1000 reserved; the oldest must not be dropped to make room.
    for (int i = 1; i <= 1001; ++i)
        add(std::to_string(i), true);
    EXPECT_EQ(undo.mActionSets.size(), 1001u);
    EXPECT_EQ(undo.mCurrentIndex, 1001u);
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(log.back(), "-1001");
}

TEST(UndoManager, DestructionAnnouncesNothingLeftOnce)
{
    // Declared outside the block to outlive the manager, and connected after the add, so the only
    // entry recorded comes from destruction.
    StateLog announced;
    std::vector<std::string> log;
    {
        WMKUndoManager undo;
        undo.addAction(new LoggedAction("1", log), false);
        undo.mUndoRedoStateChanged.connect(&announced, &StateLog::onState);
    }
    EXPECT_EQ(announced.states, (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST(UndoManager, StepsAreStampedWithTheWallClock)
{
    std::vector<std::string> log;
    WMKUndoManager undo;
    // Readings on both sides bracket the stamp; equality is allowed because all three can fall in
    // the same millisecond.
    int64_t const before = systemWallClockMilliseconds();
    undo.addAction(new LoggedAction("1", log), false);
    int64_t const after = systemWallClockMilliseconds();
    EXPECT_GE(undo.mActionSets[0]->creationTime, before);
    EXPECT_LE(undo.mActionSets[0]->creationTime, after);
}

} // namespace

} // namespace undo_manager_test
