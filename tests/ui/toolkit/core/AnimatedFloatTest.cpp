/*
 * Checks an animation record frame by frame: start() opens a run, advance() moves progress on by
 * step, and justFinished reports an end. The timing tests compare the step and factor that
 * setDuration() derives. A table of runs then lists progress, running and justFinished after the
 * start and after each advance, and the last test starts runs on one thread while another advances
 * them. widgetTick() stands in for the widget that takes the record's flags between frames.
 */
#include "ui/toolkit/core/WMKAnimatedFloat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace animated_float_test {

namespace
{
/** Distance in units in the last place between two finite floats of one sign. */
std::int64_t ulpsBetween(float a, float b)
{
    // Neighbouring floats of one sign have neighbouring bit patterns, so 1.0f (0x3f800000) and the
    // next float (0x3f800001) are 1 apart. Widening one operand makes the whole subtraction
    // 64-bit, which keeps it from overflowing.
    return std::llabs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(a)) - std::bit_cast<std::int32_t>(b));
}

/** What the owning widget's animation step does each tick, short of emitting finished. */
bool widgetTick(juce::WMKAnimatedFloat& record)
{
    // Reading and clearing in one step means an end raised by a concurrent advance() is either
    // returned here or left for the next tick, not lost between a load and a store.
    bool const ended = record.justFinished.exchange(false);
    record.skipNextStart = false;
    record.restartPending.store(false);
    return ended;
}

/** The record after a start or an advance; justFinished is taken (exchanged to false) when read. */
struct Frame
{
    float progress;
    bool running;
    bool justFinished;
};

struct RunCase
{
    char const* name;
    // Runs before start(), so it sets what the start itself looks at; afterStart runs before the
    // first frame is read.
    std::function<void(juce::WMKAnimatedFloat&)> beforeStart;
    std::function<void(juce::WMKAnimatedFloat&)> afterStart;
    /** The first after start, then one per advance. */
    std::vector<Frame> frames;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the object's
// raw bytes.
void PrintTo(RunCase const& run, std::ostream* os)
{
    *os << run.name;
}

class AnimatedFloatRun : public testing::TestWithParam<RunCase>
{
};

// Fills the unused hooks of a case: the test calls both without a check, and an empty
// std::function would throw.
void noAction(juce::WMKAnimatedFloat&)
{
}

/** Half a pass per frame: 2 frames per second, 1000 ms. */
void halfPassPerFrame(juce::WMKAnimatedFloat& record)
{
    record.skipNextStart = false;
    // The rate has to be in place before setDuration(), which derives the step from it: 1000 /
    // (1000 ms x 2) = 0.5. The duration must also differ from the default 150, or the step would
    // stay as it was.
    record.framesPerSecond = 2.0f;
    record.setDuration(1000.0f);
}
} // namespace

TEST(AnimatedFloat, StartsStoppedWithTheConstantsOf150Ms)
{
    juce::WMKAnimatedFloat const record;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(record.targetRatio.load()), 0x3bdcca01u);
    EXPECT_FLOAT_EQ(record.targetRatio.load(), 0.006737948f);
    // 150 ms at the default 60 frames per second is 9 frames, hence a step of 1/9. The factor is
    // targetRatio raised to the step, so nine multiplications by 0.5737534 arrive at 0.006737948.
    EXPECT_LE(ulpsBetween(record.step.load(), 1.0f / 9.0f), 1);
    EXPECT_LE(ulpsBetween(record.factor.load(), 0.5737534f), 1);
    EXPECT_EQ(record.durationMs.load(), 150.0f);
    EXPECT_EQ(record.progress.load(), 1.0f);
    EXPECT_FALSE(record.running.load());
    EXPECT_TRUE(record.skipNextStart);
    EXPECT_TRUE(record.enabled);
}

struct DurationCase
{
    float durationMs;
    float step;
    float factor;
};

class AnimatedFloatDuration : public testing::TestWithParam<DurationCase>
{
};

TEST_P(AnimatedFloatDuration, SetsStepAndFactor)
{
    juce::WMKAnimatedFloat record;
    record.setDuration(GetParam().durationMs);
    EXPECT_EQ(record.durationMs.load(), GetParam().durationMs);
    EXPECT_LE(ulpsBetween(record.step.load(), GetParam().step), 1) << record.step.load();
    EXPECT_LE(ulpsBetween(record.factor.load(), GetParam().factor), 1) << record.factor.load();
}

INSTANTIATE_TEST_SUITE_P(Durations, AnimatedFloatDuration,
                         testing::Values(DurationCase{125.0f, 2.0f / 15.0f, 0.5134171f},
                                         DurationCase{500.0f, 1.0f / 30.0f, 0.8464817f}));

// The new rate alone changes nothing: recomputing for 150 ms at 30 frames per second would give
// 2/9, yet the step stays 1/9. Only the different duration picks the rate up, and 500 ms then
// gives 1/15 rather than the 1/30 of the default rate.
TEST(AnimatedFloat, ADurationThatDoesNotChangeLeavesStepAndFactorAlone)
{
    juce::WMKAnimatedFloat record;
    record.framesPerSecond = 30.0f;
    record.setDuration(150.0f);
    EXPECT_LE(ulpsBetween(record.step.load(), 1.0f / 9.0f), 1);
    record.setDuration(500.0f);
    EXPECT_LE(ulpsBetween(record.step.load(), 1.0f / 15.0f), 1);
}

TEST_P(AnimatedFloatRun, FollowsTheseFrames)
{
    juce::WMKAnimatedFloat record;
    GetParam().beforeStart(record);
    record.start();
    GetParam().afterStart(record);
    auto const& frames = GetParam().frames;
    // Frame 0 is read straight after the start, without an advance. Exact comparison is fine
    // because 0, 0.5 and 1 have exact float values.
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i == 0 ? "after start" : "after advance " + std::to_string(i));
        if (i != 0)
            record.advance();
        EXPECT_EQ(record.progress.load(), frames[i].progress);
        EXPECT_EQ(record.running.load(), frames[i].running);
        // Taking the flag each time means that true in two successive frames shows it was raised
        // twice, not left standing.
        EXPECT_EQ(record.justFinished.exchange(false), frames[i].justFinished);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AnimatedFloatRun,
    testing::Values(
        // A start while skipNextStart is set shows no run; restartPending keeps it one frame longer.
        RunCase{"SkipNextStart", noAction, noAction,
                {{1.0f, true, false}, {1.0f, true, true}, {1.0f, false, true}, {1.0f, false, false}}},
        RunCase{"Disabled",
                [](juce::WMKAnimatedFloat& r) {
                    // With skipNextStart out of the way, enabled alone has to produce the same
                    // four frames as the skipped start.
                    r.skipNextStart = false;
                    r.enabled = false;
                },
                noAction, {{1.0f, true, false}, {1.0f, true, true}, {1.0f, false, true}, {1.0f, false, false}}},
        RunCase{"Plain", halfPassPerFrame, noAction,
                {{0.0f, true, false}, {0.5f, true, false}, {1.0f, true, true}, {1.0f, false, true}, {1.0f, false, false}}},
        // finishNow: one advance reaches 1 and ends the run, the next ends it for good.
        RunCase{"FinishNow", halfPassPerFrame, [](juce::WMKAnimatedFloat& r) { r.finish(); },
                {{0.0f, true, false}, {1.0f, true, true}, {1.0f, false, true}, {1.0f, false, false}}},
        // Two extra passes: three times at 1, the widget having taken restartPending after the start.
        RunCase{"RepeatLimit2",
                [](juce::WMKAnimatedFloat& r) {
                    halfPassPerFrame(r);
                    // Three passes of two frames take six advances. Where a pass with repeats left
                    // would reach 1, progress shows 0 instead, and justFinished stays false until
                    // the sixth advance.
                    r.repeatLimit = 2;
                },
                [](juce::WMKAnimatedFloat& r) { widgetTick(r); },
                {{0.0f, true, false},
                 {0.5f, true, false},
                 {0.0f, true, false},
                 {0.5f, true, false},
                 {0.0f, true, false},
                 {0.5f, true, false},
                 {1.0f, false, true},
                 {1.0f, false, false}}}),
    [](testing::TestParamInfo<RunCase> const& info) { return std::string(info.param.name); });

// Guards both sides of the end check: without a tolerance the nth frame could stay just below 1,
// and with too wide a one the frame before would already end. For n = 90, frame 89 is at about
// 0.989 and must still count as running.
TEST(AnimatedFloat, NStepsOfOneNthReachTheEndInNFrames)
{
    // Summed in float, the steps fall a hair short of 1 for most n.
    for (int n : { 3, 9, 15, 30, 60, 90 })
    {
        SCOPED_TRACE(n);
        juce::WMKAnimatedFloat record;
        record.skipNextStart = false;
        record.step.store(1.0f / static_cast<float>(n));
        record.start();
        for (int frame = 1; frame < n; ++frame)
        {
            record.advance();
            ASSERT_LT(record.progress.load(), 1.0f) << "frame " << frame;
        }
        record.advance();
        EXPECT_EQ(record.progress.load(), 1.0f);
    }
}

TEST(AnimatedFloat, FinishNowIsClearedWhenTheRunEnds)
{
    juce::WMKAnimatedFloat record;
    halfPassPerFrame(record);
    record.start();
    record.finish();
    record.advance();
    EXPECT_FALSE(record.finishNow.load());
    // Takes restartPending and justFinished as the widget would, so the second run begins without
    // leftovers. A finishNow still set would carry its first advance to 1 instead of 0.5.
    widgetTick(record);
    record.start();
    record.advance();
    EXPECT_EQ(record.progress.load(), 0.5f);
}

TEST(AnimatedFloat, RunsStartedOnOneThreadEndWhileAdvancedOnAnother)
{
    juce::WMKAnimatedFloat record;
    record.skipNextStart = false;
    std::atomic<bool> done{false};
    std::atomic<bool> progressInRange{true};
    std::thread renderThread([&] {
        while (!done.load())
        {
            record.advance();
            float const progress = record.progress.load();
            // Written as a negated range test so that NaN, which fails both comparisons, is caught
            // as well.
            if (!(progress >= 0.0f && progress <= 1.0f))
                progressInRange.store(false);
            std::this_thread::yield();
        }
    });

    // A run that never ends fails the test instead of hanging it.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int runsEnded = 0;
    for (int run = 0; run < 300 && std::chrono::steady_clock::now() < deadline; ++run)
    {
        // Short runs, runs that only finish() ends, and runs that show nothing.
        record.setDuration(run % 2 == 0 ? 50.0f : 20.0f);
        // The cases overlap by remainder: run 4 is a skipped start, run 2 lasts 60 s unless
        // finish() ends it, and run 14 is both.
        record.skipNextStart = run % 5 == 4;
        if (run % 3 == 2)
            record.setDuration(60000.0f);
        record.start();
        if (run % 3 == 2)
            record.finish();
        bool ended = false;
        // The tick comes first in the condition, so each run is polled at least once even when the
        // deadline has passed.
        while (!(ended = widgetTick(record)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        runsEnded += ended ? 1 : 0;
    }
    // Must precede join(), since the render loop leaves only on this flag.
    done.store(true);
    renderThread.join();

    EXPECT_EQ(runsEnded, 300);
    EXPECT_TRUE(progressInRange.load());
}

} // namespace animated_float_test
