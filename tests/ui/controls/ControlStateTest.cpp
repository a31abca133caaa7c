// The control base's states: lock, inactivity, displayed value, display
// settings and the per-tick update, over the real processor's parameters.

#include "tests/support/AllocationCounter.h"
#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace control_state_test {

namespace
{
// Calls a control's state methods directly and checks both its atomics and publishedData(), the
// record the painter would read next. A ControlRig has already run two forced ticks and advanced
// its seven animations, so a pending restart found later comes from the test's own calls. Tests
// that edit definitions create ScopedDefinitionTables before the rig, because the control reads
// them while it is built; the rig is then also destroyed first. googletest owns the environment
// registered here, and this static initialiser runs before the tests start.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);
} // namespace

TEST(ControlState, MasterOnOffIsNeverLockableWhileDriveIs)
{
    ControlRig master(parameterNamed("Master On/Off"));
    // Lockability outranks the request: the call is made, yet the published record keeps locked
    // false.
    master.control->setLocked(true);
    EXPECT_FALSE(master.control->publishedData().lockable);
    EXPECT_FALSE(master.control->publishedData().locked);

    ControlRig drive(parameterNamed("Drive"));
    drive.control->setLocked(true);
    EXPECT_TRUE(drive.control->publishedData().lockable);
    EXPECT_TRUE(drive.control->publishedData().locked);
    EXPECT_TRUE(drive.control->mNeedsRepaint.load());
}

TEST(ControlState, FollowingControlsAreActiveOnlyThroughAnActiveRelatedParameter)
{
    // Parameter 16 follows the parameters that list it as a dependant, and "Master On/Off" always blocks it.
    std::uint32_t const follower = 16;
    // The index is fixed, so this guard stops the test if the table no longer marks parameter 16
    // as a follower.
    ASSERT_EQ(parameterDefinitions[follower].followsInactivity, 1);
    {
        ControlRig rig(follower);
        ASSERT_FALSE(rig.control->mRelatedActive.empty());
        rig.control->updateInactiveState();
        EXPECT_FALSE(rig.control->mInactive.load());

        auto const related = rig.control->mRelatedActive.begin()->first;
        // One inactive related parameter is enough only when it is the sole one. With two entries
        // the other still counts as active, so size() == 1 is false and the control must stay
        // active.
        rig.control->mInactiveFlags[related] = true;
        rig.control->updateInactiveState();
        EXPECT_EQ(rig.control->mInactive.load(), rig.control->mRelatedActive.size() == 1);
        rig.control->mInactiveFlags[related] = false;

        rig.control->mInactiveFlags[0] = true;
        rig.control->updateInactiveState();
        EXPECT_TRUE(rig.control->mInactive.load()) << "a blocker's flag alone makes it inactive";
        EXPECT_TRUE(rig.control->animation(juce::WMKControl::inactiveAnimation).restartPending.load());
    }
    ScopedDefinitionTables tables;
    // Removing 16 from all 48 dependant lists leaves the follower without a related parameter.
    // This precedes the new rig because mRelatedActive is already filled when its constructor
    // returns.
    for (std::size_t i = 0; i < 48; ++i)
        std::erase(tables.definition(i).dependants, static_cast<std::int32_t>(follower));
    ControlRig rig(follower);
    EXPECT_TRUE(rig.control->mRelatedActive.empty());
    // The test sets no flag here: for a following control, an empty list alone means inactive.
    rig.control->updateInactiveState();
    EXPECT_TRUE(rig.control->mInactive.load()) << "no related parameter can make it active";
}

TEST(ControlState, AnyInactiveFlagMakesAPlainControlInactive)
{
    ControlRig rig(parameterNamed("Drive"));
    rig.control->mInactiveFlags[0] = true;
    rig.control->updateInactiveState();
    EXPECT_TRUE(rig.control->mInactive.load());

    // A disabled parameter disables the control and sets its own flag.
    rig.control->mInactiveFlags[0] = false;
    rig.parameter->layoutEnabled = false;
    rig.control->updateFromParameterState();
    EXPECT_FALSE(rig.control->isEnabled());
    EXPECT_FALSE(rig.control->mLinkFree.load());
    EXPECT_TRUE(rig.control->mInactiveFlags[rig.control->getParameterIndex()].load());
    EXPECT_TRUE(rig.control->mInactive.load());

    rig.parameter->layoutEnabled = true;
    // With the layout allowed again, linkEnabled alone now keeps the control disabled: both must
    // be true to enable it.
    rig.parameter->linkEnabled = false;
    rig.control->updateFromParameterState();
    EXPECT_FALSE(rig.control->isEnabled());
    rig.parameter->linkEnabled = true;
    rig.control->updateFromParameterState();
    EXPECT_TRUE(rig.control->isEnabled());
    // updateFromParameterState also clears the control's own flag and recomputes inactivity, so no
    // separate updateInactiveState call is needed.
    EXPECT_FALSE(rig.control->mInactive.load());
}

TEST(ControlState, DisplayedValueCountsOnlyChangesAndNaN)
{
    ControlRig rig(parameterNamed("Drive"));
    auto& valueRun = rig.control->animation(juce::WMKControl::valueAnimation);
    float const current = rig.control->mValue.load();

    EXPECT_FALSE(rig.control->setDisplayedValue(current));
    EXPECT_FALSE(valueRun.restartPending.load());
    EXPECT_EQ(rig.control->valueChanges, 0);

    EXPECT_TRUE(rig.control->setDisplayedValue(0.25f));
    EXPECT_TRUE(valueRun.restartPending.load());
    EXPECT_EQ(rig.control->publishedData().value, 0.25f);
    EXPECT_TRUE(rig.control->mPainterDataDirty.load());

    // NaN compares unequal even to itself, so the second identical call is a change too.
    float const nan = std::nanf("");
    EXPECT_TRUE(rig.control->setDisplayedValue(nan));
    EXPECT_TRUE(rig.control->setDisplayedValue(nan)) << "NaN always counts as a change";
    // One for 0.25 and one for each NaN call; restating the first value added nothing: 1 + 2 = 3.
    EXPECT_EQ(rig.control->valueChanges, 3);
}

TEST(ControlState, ALanguageWithoutAnOffsetKeepsThePreviousTranslation)
{
    std::uint32_t const drive = parameterNamed("Drive");
    ScopedDefinitionTables tables;
    // Only "ko", selected below as language 1, has an offset, so language 0 has no entry to apply.
    tables.definition(drive).languageOffsets = {{"ko", {5.0f, 7.0f}}};
    ControlRig rig(drive);

    rig.control->applyDisplaySettings({1, 0}, true);
    EXPECT_EQ(rig.control->getTransform().getTranslationX(), 5.0f);
    EXPECT_EQ(rig.control->getTransform().getTranslationY(), 7.0f);

    // Language 0 finds no offset and leaves (5, 7) in place instead of returning to zero, while
    // the language and theme themselves are still taken over.
    rig.control->applyDisplaySettings({0, 1}, true);
    EXPECT_EQ(rig.control->getTransform().getTranslationX(), 5.0f);
    EXPECT_EQ(rig.control->getTransform().getTranslationY(), 7.0f);
    auto const& data = rig.control->publishedData();
    EXPECT_EQ(data.language, 0);
    EXPECT_EQ(data.theme, 1);
    EXPECT_TRUE(rig.control->mNeedsRepaint.load());
}

TEST(ControlState, SwitchingHoverMarkersOffClearsAHoveredMarkAtOnce)
{
    ControlRig rig(parameterNamed("Drive"));
    rig.mouse(rig.centre(), 0);
    ASSERT_TRUE(rig.control->publishedData().hovered);
    EXPECT_TRUE(rig.control->animation(juce::WMKControl::hoverAnimation).restartPending.load());

    rig.control->applyDisplaySettings({0, 0}, false);
    EXPECT_FALSE(rig.control->publishedData().hovered);
    EXPECT_FALSE(rig.control->publishedData().hoverMarkers);

    // With the markers off, entering marks nothing.
    rig.mouse({2.0f, 2.0f}, 0);
    // The move to (2, 2) left the control, whose bounds start at (10, 10) in the window, so this
    // one is a fresh entry.
    rig.mouse(rig.centre(), 0);
    EXPECT_FALSE(rig.control->publishedData().hovered);
}

TEST(ControlState, AHiddenControlSkipsItsTickAndKeepsItsRepaintRequest)
{
    ControlRig rig(parameterNamed("Drive"));
    rig.control->setVisible(false);
    rig.control->mNeedsRepaint = true;
    // A skipped tick must not consume the request, or the control would miss its repaint once it
    // is shown.
    EXPECT_FALSE(rig.control->updateAnimations(false));
    EXPECT_TRUE(rig.control->mNeedsRepaint.load());

    // Forced, it runs and takes the request.
    EXPECT_TRUE(rig.control->updateAnimations(true));
    EXPECT_FALSE(rig.control->mNeedsRepaint.load());

    // A hidden parameter keeps its control hidden whatever the editor asks.
    rig.parameter->hidden = true;
    rig.control->setVisible(true);
    EXPECT_TRUE(rig.control->mRequestedVisible);
    EXPECT_FALSE(rig.control->isVisible());
}

TEST(ControlState, TheTickEasesDimmingColoursTheRingAndTakesFinishedRuns)
{
    ControlRig rig(parameterNamed("Drive"));
    // Nothing changed and nothing runs once the construction runs have ended: no repaint, no publication.
    for (auto i = 0u; i < 7; ++i)
        rig.control->animation(i).advance();
    // This tick uses up what is still pending, and the second round of advance() ends what still
    // runs, so the measured tick below is idle.
    rig.control->updateAnimations(false);
    for (auto i = 0u; i < 7; ++i)
        rig.control->animation(i).advance();
    auto& mover = rig.control->getPainter()->mDataMover;
    auto const* const before = mover.read();
    {
        AllocationCounter::Scope scope;
        EXPECT_FALSE(rig.control->updateAnimations(false));
        EXPECT_EQ(scope.allocations(), 0);
    }
    // Records are told apart by address: the pointer that read() returns changes only when a new
    // record was published.
    EXPECT_EQ(mover.read(), before) << "an idle tick publishes nothing";

    rig.control->updateAnimations(true); // takes the ended construction runs
    EXPECT_NE(mover.read(), before) << "a forced tick publishes";
    int finished = 0;
    WMKSignals::Trackable receiver;
    rig.control->animation(juce::WMKControl::inactiveAnimation).finished.connect([&] { ++finished; }, &receiver);
    rig.control->mInactiveFlags[0] = true;
    rig.control->updateInactiveState();
    EXPECT_TRUE(rig.control->updateAnimations(false));
    // The inactive fade is created without animation, so the dimming is at its target at once.
    EXPECT_EQ(rig.control->publishedData().inactive, 1.0f);
    // advance() ends the run but emits nothing; the finished signal is left to updateAnimations,
    // so the count is still 0 here.
    rig.control->animation(juce::WMKControl::inactiveAnimation).advance();
    EXPECT_EQ(finished, 0);
    // The ended run is taken at the next tick that updates.
    rig.control->mNeedsRepaint = true;
    EXPECT_TRUE(rig.control->updateAnimations(false));
    EXPECT_EQ(finished, 1);

    auto const& colour = parameterDefinitions[rig.control->getParameterIndex()].accentColour[0];
    auto const ring = rig.control->getFocusRing();
    // The ring's colour is rounded to 8 bits per channel: a red of 0.5 gives 127.5, rounded to
    // 128, and so 128 / 255, about 0.502.
    EXPECT_EQ(ring->colour[0], std::nearbyint(colour.red * 255.0f) / 255.0f);
    EXPECT_EQ(ring->colour[3], 1.0f);
    EXPECT_EQ(ring->id, static_cast<std::int32_t>(rig.control->getParameterIndex()));
    EXPECT_EQ(ring->dashOn, 32.0f);
    EXPECT_EQ(ring->dashOff, 3.0f);
}

TEST(ControlState, CoveringRestartsTheCoveredFadeOnlyOnAChange)
{
    ControlRig rig(parameterNamed("Drive"));
    auto& covered = rig.control->animation(juce::WMKControl::coveredAnimation);
    rig.control->setCoveredByModal(false);
    EXPECT_FALSE(covered.restartPending.load());
    rig.control->setCoveredByModal(true);
    EXPECT_TRUE(covered.restartPending.load());
    EXPECT_TRUE(rig.control->publishedData().covered);
}

TEST(ControlState, RestatingAFlagPublishesNothingAndChangingItPublishesOnce)
{
    ControlRig rig(parameterNamed("Drive"));
    auto& mover = rig.control->getPainter()->mDataMover;
    struct Case
    {
        char const* what;
        std::function<void()> restate;
        std::function<void()> change;
    };
    Case const cases[] = {
        {"lockable", [&] { rig.control->updateFromParameterState(); }, nullptr},
        {"covered", [&] { rig.control->setCoveredByModal(false); }, [&] { rig.control->setCoveredByModal(true); }},
        {"locked", [&] { rig.control->setLocked(false); }, [&] { rig.control->setLocked(true); }},
    };
    for (Case const& c : cases)
    {
        // Restating comes before changing: the rig starts uncovered and unlocked, and after the
        // change the restated false would itself be a change.
        EXPECT_FALSE(publishes(mover, [&] {
            c.restate();
            c.restate();
        })) << c.what;
        // The lockable case has no change to make; calling its empty std::function would throw
        // std::bad_function_call.
        if (c.change)
        {
            EXPECT_TRUE(publishes(mover, c.change)) << c.what;
        }
    }
}

} // namespace control_state_test
