/*
 * Checks the state that an engine keeps between its host and its processing code: parameters,
 * transport flags, UI attachment, latency, rates and child engines. Setters compare a new value
 * with the stored one and raise edge marks, which stay up until endBlock() closes the block. A
 * fresh engine reports its values as changed, so tests that look for a change call endBlock()
 * before making it. The engines here are driven directly, without a QVLPublicDSP around them.
 */
#include "tests/engine/host/TestEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace engine_interface_test {

namespace
{

// Each call creates its own options, so engines made here share no settings or records. Factor 0
// builds at the host rate.
std::shared_ptr<TestEngine> makeEngine(uint32_t factor = 0)
{
    return std::make_shared<TestEngine>(testConfig(), factor, std::make_shared<TestEngineOptions>());
}

TEST(EngineInterface, FreshEngineReportsEveryValueChangedUntilEndBlock)
{
    auto engine = makeEngine();
    // Fatal on purpose: the loop below indexes up to 47.
    ASSERT_EQ(engine->parameterStates.size(), 48u);
    for (uint32_t i = 0; i < 48; ++i)
    {
        auto const& s = engine->parameterStates[i];
        EXPECT_EQ(s.value, dspParameterDescriptors[i].defaultValue) << i;
        // Changed without a transition: previous already equals value, so a first block sees new
        // values but nothing to ramp from and no edge.
        EXPECT_EQ(s.previous, s.value) << i;
        EXPECT_TRUE(s.changed) << i;
        EXPECT_FALSE(s.rose || s.fell || s.takeNextAsInitial) << i;
    }
    EXPECT_TRUE(engine->bpmChanged);
    EXPECT_TRUE(engine->playing.changed);
    EXPECT_TRUE(engine->uiAttached.changed);
    EXPECT_EQ(engine->hostMeterValues, std::vector<float>{0.0f});

    engine->endBlock();
    for (auto const& s : engine->parameterStates)
        EXPECT_FALSE(s.changed);
    EXPECT_FALSE(engine->bpmChanged || engine->playing.changed || engine->uiAttached.changed);
}

struct ParameterCase
{
    char const* name;
    bool takeNextAsInitial;
    std::vector<std::pair<float, bool>> assignments; // value, snap
    // Initializers below follow the order value, previous, changed, takeNextAsInitial, rose, fell.
    QVLAbstractDSP::ParameterState expected;
};

class ParameterTracking : public ::testing::TestWithParam<ParameterCase>
{
};

// Parameter 1 starts at 0; the engine snaps to whole numbers.
TEST_P(ParameterTracking, FollowsTheChangesOfOneBlock)
{
    auto const& tc = GetParam();
    auto engine = makeEngine();
    // Clears the changed marks of construction, which would otherwise hide whether setParameter()
    // raised them.
    engine->endBlock();
    engine->parameterStates[1].takeNextAsInitial = tc.takeNextAsInitial;
    for (auto [value, snap] : tc.assignments)
        engine->setParameter(1, value, snap);
    // A reference, so the checks after the second endBlock() read the updated state and not a copy
    // from before it.
    auto const& s = engine->parameterStates[1];
    EXPECT_EQ(s.value, tc.expected.value);
    EXPECT_EQ(s.previous, tc.expected.previous);
    EXPECT_EQ(s.changed, tc.expected.changed);
    EXPECT_EQ(s.takeNextAsInitial, tc.expected.takeNextAsInitial);
    EXPECT_EQ(s.rose, tc.expected.rose);
    EXPECT_EQ(s.fell, tc.expected.fell);

    engine->endBlock();
    EXPECT_FALSE(s.changed || s.rose || s.fell);
    EXPECT_EQ(s.previous, s.value);
}

// The edge marks add up over a block, while previous holds the value before the latest change: 0
// to 5 and back to 0 ends with previous 5 and both rose and fell set. Snapping comes before the
// comparison, so 0.3 rounds to the stored 0 and counts as no change, while 2.6 is stored as 3.
// With takeNextAsInitial, -7 lands in both value and previous, is marked changed without an edge,
// and uses up the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterTracking,
    ::testing::Values(ParameterCase{"same", false, {{0.0f, false}}, {0.0f, 0.0f, false, false, false, false}},
                      ParameterCase{"up", false, {{5.0f, false}}, {5.0f, 0.0f, true, false, true, false}},
                      ParameterCase{"down", false, {{-5.0f, false}}, {-5.0f, 0.0f, true, false, false, true}},
                      ParameterCase{"upAndBack", false, {{5.0f, false}, {0.0f, false}}, {0.0f, 5.0f, true, false, true, true}},
                      ParameterCase{"snapsOntoStored", false, {{0.3f, true}}, {0.0f, 0.0f, false, false, false, false}},
                      ParameterCase{"snapped", false, {{2.6f, true}}, {3.0f, 0.0f, true, false, true, false}},
                      ParameterCase{"initial", true, {{-7.0f, false}}, {-7.0f, -7.0f, true, false, false, false}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(EngineInterface, FlagStateFollowsPlayingWithItsTransitions)
{
    struct Case
    {
        bool initialTake;
        std::vector<bool> values;
        QVLAbstractDSP::FlagState expected;
    };
    // Same rules as for parameters: true then false within one block leaves previous true with
    // both edges set, and an initial take of true sets changed but not rose.
    std::vector<Case> const cases{
        {false, {false}, {false, false, false, false, false, false}},
        {false, {true}, {true, false, true, false, true, false}},
        {false, {true, false}, {false, true, true, false, true, true}},
        {true, {true}, {true, true, true, false, false, false}},
    };
    for (auto const& tc : cases)
    {
        auto engine = makeEngine();
        engine->endBlock();
        engine->playing.takeNextAsInitial = tc.initialTake;
        for (bool v : tc.values)
            engine->setPlaying(v);
        auto const& f = engine->playing;
        EXPECT_EQ(f.value, tc.expected.value);
        EXPECT_EQ(f.previous, tc.expected.previous);
        EXPECT_EQ(f.changed, tc.expected.changed);
        EXPECT_EQ(f.takeNextAsInitial, tc.expected.takeNextAsInitial);
        EXPECT_EQ(f.rose, tc.expected.rose);
        EXPECT_EQ(f.fell, tc.expected.fell);
    }
}

TEST(EngineInterface, RealTimePlaybackStartMarksForReset)
{
    struct Case
    {
        bool wasPlaying;
        bool nowPlaying;
        bool nonRealtime;
        int marks;
    };
    // Only a start in real time marks for reset; a start while rendering offline and a stop do
    // not.
    for (auto tc : {Case{false, true, false, 1}, Case{false, true, true, 0}, Case{true, false, false, 0}})
    {
        auto engine = makeEngine();
        engine->setPlaying(tc.wasPlaying);
        engine->endBlock();
        engine->setPlaying(tc.nowPlaying);
        engine->setNonRealtime(tc.nonRealtime);
        // Zeroed after the setters, so that the count covers updateUiAttached() alone, which is
        // where the mark is made.
        engine->resetMarks = 0;
        engine->updateUiAttached();
        EXPECT_EQ(engine->resetMarks, tc.marks) << tc.wasPlaying << tc.nonRealtime;
    }
}

TEST(EngineInterface, UiAttachedFollowsTheMeterTransport)
{
    auto engine = makeEngine();
    engine->endBlock();
    // A registered consumer is what makes the UI count as attached; the flag moves only when
    // updateUiAttached() polls for it.
    engine->meterMessaging->addDataArrayConsumer(8, [](MeterData const&) {}, 2);
    engine->updateUiAttached();
    EXPECT_TRUE(engine->uiAttached.value);
    EXPECT_TRUE(engine->uiAttached.rose);

    engine->endBlock();
    // Dropping the engine's transport altogether also reads as detached, so the poll must cope
    // with a null pointer.
    engine->meterMessaging.reset();
    engine->updateUiAttached();
    EXPECT_FALSE(engine->uiAttached.value);
    EXPECT_TRUE(engine->uiAttached.fell);
}

TEST(EngineInterface, ChildrenAddLatencyAndReceiveEverySetter)
{
    auto options = std::make_shared<TestEngineOptions>();
    // Parent and child share these options, so each has 5 samples of its own and the chain reports
    // 5 + 5 = 10.
    options->hostRateLatency = 5;
    auto parent = std::make_shared<TestEngine>(testConfig(), 0, options);
    auto child = std::make_shared<TestEngine>(testConfig(), 0, options);
    parent->children.push_back(child);
    EXPECT_EQ(parent->getLatencySamples(), 10);
    EXPECT_EQ(parent->getTotalLatencySamples(), 10);

    // Reaches the child too, so the child's marks checked below come from the parent's setters and
    // not from construction.
    parent->endBlock();
    // The position comes first and the tempo second, the reverse of the order in the method's
    // name.
    parent->setTempoAndPpqPosition(4.0, 120.0);
    parent->setPlaying(true);
    parent->setTimeInSeconds(2.5);
    parent->setNonRealtime(true);
    parent->setFrameRate(3);
    EXPECT_TRUE(child->bpmChanged);
    EXPECT_EQ(child->ppqPosition, 4.0);
    EXPECT_TRUE(child->playing.rose);
    EXPECT_EQ(child->timeInSeconds, 2.5);
    EXPECT_TRUE(child->nonRealtime);
    EXPECT_EQ(child->frameRate, 3);

    parent->endBlock();
    EXPECT_FALSE(child->bpmChanged || child->playing.changed);
    parent->setTempoAndPpqPosition(5.0, 120.0);
    EXPECT_FALSE(child->bpmChanged) << "the same tempo is no change";
}

TEST(EngineInterface, OversamplingFactorScalesTheEngineRate)
{
    auto engine = makeEngine(2);
    // Factor 2 doubles both block and rate, 64 to 128 samples and 48000 to 96000 Hz, while the
    // host fields keep the configured values.
    EXPECT_EQ(engine->blockSize, 128u);
    EXPECT_EQ(engine->sampleRate, 96000.0);
    EXPECT_EQ(engine->hostBlockSize, 64u);
    EXPECT_EQ(engine->hostSampleRate, 48000.0);
    EXPECT_TRUE(engine->oversampled);
    EXPECT_FALSE(makeEngine(0)->oversampled);
}

TEST(EngineInterface, Failures)
{
    auto engine = makeEngine();
    QVLAudioBuffer<double> buffer(2, 16);
    try
    {
        engine->process64(&buffer, &buffer, nullptr, 16, false);
        // FAIL() returns from the test rather than throwing, so the handler below cannot swallow
        // it.
        FAIL() << "process64 returned";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "Unimplemented 64-bit process function!");
    }

    // An empty std::function throws when called. Only the snapping path calls it, so the same
    // assignment without snapping still succeeds.
    engine->snapValue = nullptr;
    EXPECT_THROW(engine->setParameter(1, 3.0f, true), std::bad_function_call);
    EXPECT_NO_THROW(engine->setParameter(1, 3.0f, false));
}

} // namespace

} // namespace engine_interface_test
