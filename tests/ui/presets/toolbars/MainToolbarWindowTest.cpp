// The delayed italic of a modified preset name with the message loop running
// in real time, the toolbar in a window on the test's own X server: the name
// turns italic 300 ms after the first change reported, a change back within
// that time keeps it regular throughout, and a toolbar destroyed while the
// refresh is pending leaves nothing to run. Also the deferred call itself.
// Timers may fire late on a loaded machine: nothing is italic at 250 ms, and
// a waited-for change may take up to 1.5 s.

#include "tests/support/RunMessageLoop.h"
#include "tests/ui/presets/toolbars/MainToolbarTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace main_toolbar_window_test
{

namespace
{

using namespace main_toolbar_test_support;

constexpr double kNotYetMs = 250.0;
constexpr double kLateTimerMs = 1500.0;

/** The message loop for a while, whatever happens. */
void runFor(double milliseconds)
{
    runMessageLoopUntil([] { return false; }, milliseconds);
}

/** Milliseconds since `start` on the high-resolution counter. */
double since(double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** The toolbar showing "X" in regular type, in a window as in the editor. */
class DelayedItalic : public MainToolbarTest
{
protected:
    DelayedItalic()
    {
        window.setBounds(40, 40, 466, 410);
        window.addToDesktop(0);
        window.setVisible(true);
        window.addAndMakeVisible(*toolbar);
        toolbar->setBounds(kToolbarArea);
        toolbar->setModified(false);
        toolbar->setPresetName("X", false);
    }

    ~DelayedItalic() override { window.removeFromDesktop(); }

    juce::Component window;
};

} // namespace

TEST_F(DelayedItalic, AModifiedNameTurnsItalicOnceAfterTheFirstChangeAndARepeatDoesNotDelayIt)
{
    ASSERT_TRUE(toolbar->presetShown());
    double const start = juce::Time::getMillisecondCounterHiRes();
    toolbar->setModified(true);
    EXPECT_FALSE(toolbar->shownPresetModified()) << "not at once";
    EXPECT_TRUE(toolbar->presetRefreshPending());

    runMessageLoopUntil([&] { return since(start) >= 100.0; }, kLateTimerMs);
    // Unchanged: ignored, so the wait is neither restarted nor prolonged.
    toolbar->setModified(true);
    runMessageLoopUntil([&] { return since(start) >= kNotYetMs || toolbar->shownPresetModified(); }, kLateTimerMs);
    EXPECT_FALSE(toolbar->shownPresetModified()) << "italic after " << since(start) << " ms";

    EXPECT_TRUE(runMessageLoopUntil([&] { return toolbar->shownPresetModified(); }, kLateTimerMs));
    EXPECT_EQ(toolbar->shownPresetName(), "X");
    EXPECT_FALSE(toolbar->presetRefreshPending()) << "one start, one refresh";
    EXPECT_GT(leanOf(paint(kNameButton)), 1.0) << "drawn in italics";
}

TEST_F(DelayedItalic, AChangeBackWithinTheWaitKeepsTheNameRegularAndTheRefreshDrawsNothing)
{
    double const start = juce::Time::getMillisecondCounterHiRes();
    toolbar->setModified(true);
    runMessageLoopUntil([&] { return since(start) >= 100.0; }, kLateTimerMs);
    toolbar->setModified(false);
    auto const drawn = button(kNameButton).stateData(0);

    // Past the refresh, with time for a late timer; regular all the while.
    bool italicSeen = false;
    runMessageLoopUntil(
        [&] {
            italicSeen = italicSeen || toolbar->shownPresetModified();
            return !toolbar->presetRefreshPending();
        },
        kLateTimerMs);
    EXPECT_FALSE(toolbar->presetRefreshPending());
    EXPECT_FALSE(italicSeen);
    EXPECT_FALSE(toolbar->shownPresetModified());
    EXPECT_EQ(button(kNameButton).stateData(0), drawn) << "the refresh found nothing changed";
}

TEST_F(DelayedItalic, AToolbarDestroyedWhileItsRefreshIsPendingLeavesNothingToRun)
{
    toolbar->setModified(true);
    ASSERT_TRUE(toolbar->presetRefreshPending());
    window.removeChildComponent(toolbar.get());
    toolbar.reset();
    // A refresh on the destroyed toolbar would read freed memory here.
    runFor(600.0);
    SUCCEED();
}

TEST_F(DelayedItalic, TheDeferredCallRunsOncePerStartAfterItsIntervalAndNeverAfterItsEnd)
{
    int calls = 0;
    double calledAt = 0.0;
    double const start = juce::Time::getMillisecondCounterHiRes();
    auto deferred = std::make_unique<juce::WMKHelpers::AsyncFunction>([&] {
        ++calls;
        calledAt = since(start);
    });
    deferred->startTimer(300);
    EXPECT_TRUE(runMessageLoopUntil([&] { return calls > 0; }, kLateTimerMs));
    EXPECT_GE(calledAt, 299.0);
    EXPECT_FALSE(deferred->isTimerRunning()) << "stopped before the call";
    runFor(400.0);
    EXPECT_EQ(calls, 1) << "one start, one call";

    // Destroyed while pending: the call never comes.
    deferred->startTimer(50);
    deferred.reset();
    runFor(300.0);
    EXPECT_EQ(calls, 1);

    // What the function throws stays inside the timer's callback.
    int throws = 0;
    juce::WMKHelpers::AsyncFunction failing([&] {
        ++throws;
        throw std::runtime_error("QVLChecked: value not valid");
    });
    failing.startTimer(10);
    EXPECT_TRUE(runMessageLoopUntil([&] { return throws > 0; }, kLateTimerMs));
    runFor(100.0);
    EXPECT_EQ(throws, 1);

    // Without a target the timer only stops.
    juce::WMKHelpers::AsyncFunction empty(nullptr);
    empty.startTimer(10);
    EXPECT_TRUE(runMessageLoopUntil([&] { return !empty.isTimerRunning(); }, kLateTimerMs));
}

} // namespace main_toolbar_window_test
