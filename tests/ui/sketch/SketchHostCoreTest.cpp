// The panel base without a GL context: the parameter intake and its fade,
// the frame's guards (no context, floating-point mode), the shown elements
// when no backing can be made, and the focused element's ring.

#include "definitions/ParameterValueMapping.h"
#include "plugin/state/PresetValueConversion.h"
#include "ui/sketch/WMKSketchAbstract.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace sketch_host_core_test {

namespace
{

using Pairs = std::array<std::atomic<WMKSketchAbstract::ParameterPair>, WMKSketchAbstract::kParameterCount>;

/** An element that counts what the frame does to it and reports a fixed focus ring. */
class CountingElement : public QVLSketch
{
public:
    explicit CountingElement(int id) : QVLSketch(id) {}
    void advance(float) override { ++advances; }
    FocusRing getFocusRing() override { return ring; }

    int advances = 0;
    FocusRing ring;
};

/** A panel that records its hooks' calls and the floating-point mode its update ran in. */
class Panel : public WMKSketchAbstract
{
public:
    Panel() : WMKSketchAbstract({ 826, 410, false }) {}
    void update(float seconds) override
    {
        ++updates;
        updateSeconds = seconds;
        // Read inside the hook, because the frame has put the old mode back by the time it returns
        // to the test.
        csrInUpdate = _mm_getcsr();
    }
    void postUpdate(float) override { ++postUpdates; }

    int updates = 0;
    int postUpdates = 0;
    float updateSeconds = 0.0f;
    unsigned csrInUpdate = 0;
};

class SketchHostCoreTest : public ::testing::Test
{
protected:
    void set(int index, float value, float previous)
    {
        // Value and previous value travel in one atomic, so the intake cannot see a new value
        // together with an old partner.
        pairs[static_cast<std::size_t>(index)].store({ value, previous });
    }
    WMKSketchAbstract::ParameterPair pair(int index) const { return pairs[static_cast<std::size_t>(index)].load(); }

    /** One frame of the intake and the fade step, as the host runs them. */
    void frame(bool changed)
    {
        // The intake comes first: it starts the fade and moves the smoothed values, and the step
        // then advances the ramp. Swapped, a new change would not get its first step in the same
        // frame.
        panel.updateParameters(changed, pairs.data());
        panel.stepParameterFade();
    }

    Panel panel;
    Pairs pairs{};
};

// The plain value on the parameter's grid. The smoothed values are compared with
// parameterFromNormalised instead while they move, because they are not rounded then.
float plain(int index, float normalised) { return PresetValueConversion::toPlainValue(static_cast<unsigned>(index), normalised); }

} // namespace

TEST_F(SketchHostCoreTest, theFirstIntakeCopiesEveryValueAndFlagsAllAsChangedWithoutAFade)
{
    for (int i = 0; i < WMKSketchAbstract::kParameterCount; ++i)
        set(i, 0.01f * static_cast<float>(i), 0.5f);
    // `changed` is false on purpose: the first intake has to take everything regardless. The
    // previous value of 0.5 differs from nearly every value, so an intake that looked at it would
    // raise the direction flags.
    panel.updateParameters(false, pairs.data());

    for (int i = 0; i < WMKSketchAbstract::kParameterCount; ++i)
    {
        SCOPED_TRACE(i);
        float const v = 0.01f * static_cast<float>(i);
        EXPECT_EQ(panel.mTarget[i], v);
        EXPECT_EQ(panel.mSmoothed[i], v);
        // The elements reach values and flags through pointers, so what they see is checked here
        // along with the panel's own arrays.
        EXPECT_EQ(*panel.elementParameters[static_cast<std::size_t>(i)].value, plain(i, v));
        EXPECT_EQ(*panel.smoothedElementParameters[static_cast<std::size_t>(i)].value, plain(i, v));
        EXPECT_TRUE(*panel.elementParameters[static_cast<std::size_t>(i)].changed);
        EXPECT_TRUE(*panel.smoothedElementParameters[static_cast<std::size_t>(i)].changed);
        EXPECT_FALSE(panel.mIncreased[i] || panel.mDecreased[i] || panel.mSmoothedIncreased[i]
                     || panel.mSmoothedDecreased[i]);
        // The previous value of a first intake is not looked at, and the pair is left as it is.
        EXPECT_EQ(pair(i).previous, 0.5f);
    }
    EXPECT_FALSE(panel.mFade.active.load());

    // The next intake without news clears every flag.
    panel.updateParameters(false, pairs.data());
    EXPECT_FALSE(panel.mChanged[3]);
    EXPECT_FALSE(panel.mSmoothedChanged[3]);
}

TEST_F(SketchHostCoreTest, aValueThatMovedTwiceBetweenFramesPassesThroughBothAndTheNewsIsTaken)
{
    constexpr int kMoved = 5;
    set(kMoved, 0.2f, 0.2f);
    set(9, 0.3f, 0.3f);
    // Takes the starting values. Without this first intake the next one would copy everything and
    // raise no direction flag.
    panel.updateParameters(false, pairs.data());

    // 0.2 -> 0.6 -> 0.4 since the last frame: the pair holds (0.4, 0.6).
    set(kMoved, 0.4f, 0.6f);
    panel.updateParameters(true, pairs.data());

    EXPECT_EQ(panel.mTarget[kMoved], 0.4f);
    EXPECT_EQ(panel.mPlainTarget[kMoved], plain(kMoved, 0.4f));
    EXPECT_TRUE(panel.mChanged[kMoved]);
    // From 0.2 up to 0.6 raises one flag, from 0.6 down to 0.4 the other. Comparing only the ends,
    // 0.2 and 0.4, would miss the fall.
    EXPECT_TRUE(panel.mIncreased[kMoved]);
    EXPECT_TRUE(panel.mDecreased[kMoved]);
    EXPECT_TRUE(panel.mSmoothedIncreased[kMoved]);
    EXPECT_TRUE(panel.mSmoothedDecreased[kMoved]);
    EXPECT_EQ(pair(kMoved).value, 0.4f);
    // The intake writes the value over the previous one. Otherwise the peak of 0.6 would count as
    // a movement again at the next change.
    EXPECT_EQ(pair(kMoved).previous, 0.4f);
    // An unmoved parameter raises nothing.
    EXPECT_FALSE(panel.mChanged[9] || panel.mIncreased[9] || panel.mDecreased[9]);
    EXPECT_TRUE(panel.mFade.active.load());
    // The intake only starts the ramp. It stays at 0 here because stepParameterFade() has not run.
    EXPECT_EQ(panel.mFade.ramp.load(), 0.0f);

    // A plain rise sets only the increased flags.
    set(kMoved, 0.9f, 0.9f);
    panel.updateParameters(true, pairs.data());
    EXPECT_TRUE(panel.mIncreased[kMoved]);
    EXPECT_FALSE(panel.mDecreased[kMoved]);
}

TEST_F(SketchHostCoreTest, theFadeSmoothsForSixFramesCopiesInTheSeventhAndThenReportsSettled)
{
    // Six steps of 1/6 make the ramp. The coefficient is exp(-5/6), so after six steps exp(-5),
    // about 0.0067, of the distance is left, which is the base ratio.
    EXPECT_EQ(panel.mFade.increment.load(), 0.16666667f);
    EXPECT_NEAR(panel.mFade.coefficient.load(), 0.4345982f, 1e-7f);
    EXPECT_NEAR(panel.mFade.baseRatio.load(), 0.006737947f, 1e-8f);

    // Drive: -100 to 100 in whole steps, so a value between grid points shows whether it was snapped.
    constexpr int kDrive = 1;
    set(kDrive, 0.5f, 0.5f);
    frame(false);
    int settled = 0;
    // Connected after the first intake, so the count covers only the fade that follows.
    panel.parametersSettled.connect([&] { ++settled; }, &panel);

    set(kDrive, 0.7f, 0.7f);
    // This is frame one of the fade. Each pass of the loop checks the state left by the frame
    // before and then runs the next, so the sixth frame ends the loop.
    frame(true);
    float const c = panel.mFade.coefficient.load();
    for (int f = 2; f <= 6; ++f)
    {
        SCOPED_TRACE(f);
        // The smoothed values are unrounded while they move.
        EXPECT_EQ(panel.mPlainSmoothed[kDrive], parameterFromNormalised(kDrive, panel.mSmoothed[kDrive]));
        EXPECT_NE(panel.mPlainSmoothed[kDrive], std::round(panel.mPlainSmoothed[kDrive]));
        EXPECT_TRUE(panel.mSmoothedChanged[kDrive]);
        frame(false);
    }
    EXPECT_EQ(panel.mFade.ramp.load(), 1.0f) << "six steps of the increment reach the end exactly";
    // The share of the way from 0.5 to 0.7 that has been covered: 1 - 0.4345982^6, about 0.9933.
    // The ramp is complete, yet the value is still short of its target.
    double const reached = (panel.mSmoothed[kDrive] - 0.5) / 0.2;
    EXPECT_NEAR(reached, 1.0 - std::pow(0.4345982, 6.0), 1e-6);
    EXPECT_NEAR(reached, 1.0 - std::pow(static_cast<double>(c), 6.0), 1e-6);
    EXPECT_TRUE(panel.mFade.active.load());

    // The seventh frame copies the target, on the grid, and the fade ends with its step.
    frame(false);
    // Compared exactly, because smoothing alone would only come near 0.7. This copy is why the
    // fade needs one frame more than the ramp has steps.
    EXPECT_EQ(panel.mSmoothed[kDrive], 0.7f);
    EXPECT_EQ(panel.mPlainSmoothed[kDrive], plain(kDrive, 0.7f));
    EXPECT_FALSE(panel.mFade.active.load());
    EXPECT_EQ(settled, 0);

    // The next intake reports it, once.
    frame(false);
    // The signal comes from the intake that finds the fade ended, one frame after the last value
    // was copied, so listeners hear it when the values no longer move.
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(panel.mSmoothedChanged[kDrive]);
    frame(false);
    EXPECT_EQ(settled, 1);
}

TEST_F(SketchHostCoreTest, aChangeDuringAFadeStartsItAgain)
{
    set(2, 0.0f, 0.0f);
    frame(false);
    set(2, 1.0f, 1.0f);
    for (int f = 0; f < 4; ++f)
        frame(f == 0);
    // After four steps the value has covered about 1 - 0.4345982^4 = 0.964 of the way, with the
    // ramp at four sixths.
    float const midway = panel.mSmoothed[2];
    set(2, 0.0f, 0.0f);
    frame(true);
    // The ramp began again at 0 and took one step, instead of going on from four sixths. The value
    // itself continues from `midway`, so there is no jump.
    EXPECT_EQ(panel.mFade.ramp.load(), panel.mFade.increment.load());
    EXPECT_LT(panel.mSmoothed[2], midway);
    EXPECT_GT(panel.mSmoothed[2], 0.0f);
}

TEST_F(SketchHostCoreTest, aSetTimeRecomputesTheStepOnlyForANewTime)
{
    panel.mFade.setTime(200.0f);
    // 200 ms are twelve frames of a sixtieth of a second, twice the six of the default, so both
    // the step and the exponent are halved.
    EXPECT_EQ(panel.mFade.increment.load(), static_cast<float>(1.0 / 12.0));
    EXPECT_NEAR(panel.mFade.coefficient.load(), std::exp(-5.0 / 12.0), 1e-6);
    // A marker that no calculation for this time would give. If it survives the second call, the
    // same time was recognised and nothing was recomputed.
    panel.mFade.increment.store(0.5f);
    panel.mFade.setTime(200.0f);
    EXPECT_EQ(panel.mFade.increment.load(), 0.5f);
}

TEST_F(SketchHostCoreTest, aFrameWithoutAnActiveContextDoesNothing)
{
    panel.addElement(std::make_shared<CountingElement>(4));
    // A frame that ran would find the last refresh far in the past and raise the flag lowered
    // below, so the flag staying down shows that the frame stopped early.
    auto const longAgo = std::chrono::steady_clock::time_point{};
    panel.mLastRefresh = longAgo;
    panel.mFullRefresh = false;
    unsigned const csr = _mm_getcsr();

    // Never attached to a component, so this context is not the active one; the null pointer is
    // the other way to have none.
    juce::OpenGLContext detached;
    panel.renderFrame(nullptr, 2.0f, true);
    panel.renderFrame(&detached, 2.0f, false);

    EXPECT_EQ(panel.updates, 0);
    EXPECT_EQ(panel.postUpdates, 0);
    EXPECT_EQ(dynamic_cast<CountingElement&>(*panel.mElements[0]).advances, 0);
    EXPECT_FALSE(panel.mFullRefresh);
    EXPECT_EQ(panel.mLastRefresh, longAgo);
    EXPECT_EQ(panel.mLastDisplayScale.load(), 0.0f);
    EXPECT_EQ(panel.mRenderContext, nullptr);
    EXPECT_EQ(_mm_getcsr(), csr);
}

TEST_F(SketchHostCoreTest, aFrameRunsInFlushToZeroModeStepsBySixtiethsAndRefreshesEverySecond)
{
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    panel.setClock([&] { return now; });
    // The request notes the current time and raises the flag; the fade step then lowers it. What
    // remains is a refresh interval that starts exactly at `now`.
    panel.requestFullRefresh();
    panel.stepParameterFade();
    ASSERT_FALSE(panel.mFullRefresh);
    auto element = std::make_shared<CountingElement>(4);
    panel.addElement(element);

    unsigned const csr = _mm_getcsr();
    // Both bits are cleared first, so finding them set inside update() proves that the frame set
    // them. The test's own mode is put back right after the checks.
    _mm_setcsr(csr & ~0x8040u);
    panel.frameStep(1.0f, false);
    EXPECT_EQ(panel.csrInUpdate & 0x8040u, 0x8040u) << "denormals-are-zero and flush-to-zero during the frame";
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u) << "the old mode afterwards";
    _mm_setcsr(csr);

    // The step is fixed and not measured: the test's clock stands still during this frame, and
    // update() still gets a sixtieth of a second.
    EXPECT_EQ(panel.updateSeconds, 1.0f / 60.0f);
    EXPECT_EQ(panel.postUpdates, 1);
    EXPECT_EQ(element->advances, 1);
    EXPECT_FALSE(panel.mFullRefresh) << "less than a second since the request";

    // The limit is inclusive: 999 ms after the request nothing happens, at exactly 1000 ms the
    // refresh is due and its time is noted.
    now += std::chrono::milliseconds(999);
    panel.frameStep(1.0f, false);
    EXPECT_FALSE(panel.mFullRefresh);
    now += std::chrono::milliseconds(1);
    panel.frameStep(1.0f, false);
    EXPECT_TRUE(panel.mFullRefresh);
    EXPECT_EQ(panel.mLastRefresh, now);
    // The frame's renders use it; the end of the frame lowers it.
    panel.stepParameterFade();
    EXPECT_FALSE(panel.mFullRefresh);
}

TEST_F(SketchHostCoreTest, theFocusRingIsInPanelPointsAndFollowsThePageStrip)
{
    auto sidebar = std::make_shared<CountingElement>(4);
    auto emphasis = std::make_shared<CountingElement>(10);
    // The ring is given in the element's own points; the panel has to add the element's position
    // and, on the page strip, the slide.
    for (auto* element : { sidebar.get(), emphasis.get() })
        element->ring = { 36, 0xff112233u, 5.0f, 6.0f, 10.0f, 12.0f, 3.0f };
    panel.addElement(sidebar);
    panel.addElement(emphasis);

    // With no element focused the ring has no size, which is how a caller can tell that there is
    // nothing to draw.
    auto ring = panel.focusedElementRing();
    EXPECT_EQ(ring.width, 0.0f);
    EXPECT_EQ(ring.height, 0.0f);
    EXPECT_EQ(ring.colour, 0u);

    struct Case
    {
        int element;
        float offset;
        float x;
        float y;
    };
    for (auto const c : { Case{ 0, -364.0f, 405.0f + 5.0f, 62.0f + 6.0f },   // not on the strip: no shift
                          Case{ 1, 0.0f, 830.0f + 5.0f, 62.0f + 6.0f },
                          Case{ 1, -364.0f, 830.0f - 364.0f + 5.0f, 62.0f + 6.0f } })
    {
        SCOPED_TRACE(c.x);
        // The focus is kept as an index into the panel's elements, not as an id. Both have the
        // same draw order, so 0 is element 4 and 1 is element 10, as they were added.
        panel.mFocusedElement.store(c.element);
        panel.mSlideOffset.store(c.offset);
        ring = panel.focusedElementRing();
        EXPECT_EQ(ring.x, c.x);
        EXPECT_EQ(ring.y, c.y);
        EXPECT_EQ(ring.width, 10.0f);
        EXPECT_EQ(ring.height, 12.0f);
        EXPECT_EQ(ring.cornerRadius, 3.0f);
        EXPECT_EQ(ring.colour, 0xff112233u);
        EXPECT_EQ(ring.controlId, 36);
    }
}

TEST_F(SketchHostCoreTest, elementsAreKeptInStableDrawOrder)
{
    struct Case
    {
        int id;
        int order;
    };
    for (auto const c : { Case{ 0, 10 }, Case{ 1, 0 }, Case{ 2, 10 }, Case{ 3, -1 } })
    {
        auto element = std::make_shared<CountingElement>(c.id);
        // Set before addElement(), which sorts the element in by this key. The keys 10, 0, 10 and
        // -1 put id 3 first, then 1, then 0 and 2 in the order they came.
        element->mDrawOrder = c.order;
        panel.addElement(element);
    }
    std::vector<int> ids;
    for (auto const& element : panel.mElements)
        ids.push_back(element->mElementId);
    EXPECT_EQ(ids, (std::vector<int>{ 3, 1, 0, 2 })) << "stable: equal keys keep their order";
}

} // namespace sketch_host_core_test
