/*
 * Exercises one host parameter at a time, from the normalised value a host sends to the plain
 * value that is stored. A change travels through setValue, which snaps and stores it and raises a
 * pending flag that the editor side takes once. Gestures are counted per source, so that the host
 * hears one begin and one end however many sources overlap. Tests of values build a bare
 * parameter, while those of gestures and attributes need a TestOwner, since listeners are attached
 * to the processor.
 */
#include "tests/plugin/state/TestOwner.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/ParameterValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_parameter_test {

namespace
{

// Positions in the parameter table. The same number serves as index and, written as text, as
// parameter id, so reordering the table breaks these tests.
constexpr uint32_t kDrive = 1;
constexpr uint32_t kTubeMode = 3;
constexpr uint32_t kTubeBias = 4;
constexpr uint32_t kOptoPosition = 14; 
constexpr uint32_t kMasterMix = 15;
constexpr uint32_t kFilterFreqLow = 24;
constexpr uint32_t kFilterScale = 30;
constexpr uint32_t kCalibrationTrim = 32;

/** Counts the gestures the host and the processor's listeners are told about. */
struct GestureCounter : juce::AudioProcessorListener
{
    // Both overrides are pure virtual in the JUCE listener and have to exist, even though only
    // gestures matter here.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, ChangeDetails const&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0;
    int ends = 0;
};

// Normalised input is clamped, mapped to the plain range, then snapped. Drive runs from -100 to
// 100, so 0.5263 maps to 5.26 and is stored as 5, while Master Mix turns 0.0526 into 5.26 and
// keeps 5.3. NaN ends at the lower bound, 20 for the low filter frequency. A disabled layout or
// link leaves both the value and the pending flag alone.
TEST(HostParameter, SetValueStoresTheSnappedPlainValueUnlessDisabled)
{
    struct Case
    {
        const char* what;
        uint32_t index;
        float initial;
        bool layoutEnabled;
        bool linkEnabled;
        float normalised;
        float expectedPlain;
        bool expectPending;
    };
    std::vector<Case> const cases = {
        {"Drive centre", kDrive, 20.0f, true, true, 0.5f, 0.0f, true},
        {"Drive beyond the top clamps", kDrive, 0.0f, true, true, 1.3f, 100.0f, true},
        {"Drive snaps to whole percent", kDrive, 0.0f, true, true, 0.5263f, 5.0f, true},
        {"Master Mix keeps a tenth below 10", kMasterMix, 0.0f, true, true, 0.0526f, 5.3f, true},
        {"Filter Freq Low top is exactly 20000", kFilterFreqLow, 125.0f, true, true, 1.0f, 20000.0f, true},
        {"NaN gives the lower bound", kFilterFreqLow, 125.0f, true, true, std::nanf(""), 20.0f, true},
        {"layout disabled changes nothing", kDrive, 20.0f, false, true, 0.5f, 20.0f, false},
        {"link disabled changes nothing", kDrive, 20.0f, true, false, 0.5f, 20.0f, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::WMKAudioParameter p(juce::String(c.index), c.index, c.initial);
        p.layoutEnabled = c.layoutEnabled;
        p.linkEnabled = c.linkEnabled;
        p.setValue(c.normalised);
        EXPECT_EQ(p.plainValue.load(), c.expectedPlain);
        EXPECT_EQ(p.pendingUIChange.load(), c.expectPending);
        bool const changed = c.expectedPlain != c.initial;
        // setValue leaves the audio side's last seen value alone, so it still holds the initial
        // one.
        EXPECT_EQ(p.audioSeenValue.load(), c.initial);
        // The editor's previous value is written only when a set goes through; in the disabled
        // rows it keeps its starting 0.
        EXPECT_EQ(p.uiPreviousValue.load(), changed ? c.initial : 0.0f);
        // The host reads back the snapped value, not what it sent: Drive set to 0.5263 holds 5 and
        // reports 105/200 = 0.525.
        EXPECT_EQ(p.getValue(), plainToNormalised(c.index, p.plainValue.load()));
    }
}

TEST(HostParameter, RepeatedValueFlagsTheEditorAgainButKeepsThePreviousValue)
{
    // The first call moves Drive from 20 to 0 and taking the change clears the flag. The second
    // call stores the same 0, yet has to raise the flag again.
    juce::WMKAudioParameter p("1", kDrive, 20.0f);
    p.setValue(0.5f);
    float current = -1.0f, previous = -1.0f;
    ASSERT_TRUE(p.takePendingUIChange(&current, &previous));
    p.setValue(0.5f);
    EXPECT_TRUE(p.pendingUIChange.load());
    EXPECT_EQ(p.audioSeenValue.load(), 20.0f);
}

TEST(HostParameter, PendingUIChangeIsTakenOnceWithCurrentAndPreviousValues)
{
    juce::WMKAudioParameter p("4", kTubeBias, 0.0f);
    // The -1 markers reveal whether a call wrote to its outputs. With nothing pending, the call
    // returns false and leaves them untouched.
    float current = -1.0f, previous = -1.0f;
    EXPECT_FALSE(p.takePendingUIChange(&current, &previous));
    EXPECT_EQ(current, -1.0f);

    p.setValue(0.5f);
    ASSERT_TRUE(p.takePendingUIChange(&current, &previous));
    EXPECT_EQ(current, 0.5f);
    EXPECT_EQ(previous, 0.0f);
    EXPECT_FALSE(p.takePendingUIChange(&current, &previous));
}

// The host is told of a begin when the first source opens and of an end when the last one closes.
// With sources 0 and 2 overlapping, the end of source 0 stays silent and that of source 2 is
// reported. Ends without a matching begin are ignored and must not push a count below zero, or a
// later gesture would go unreported.
TEST(HostParameter, GesturesAreCountedPerSourceAndReachTheHostOnce)
{
    struct Step
    {
        bool begin;
        int32_t source;
    };
    struct Case
    {
        const char* what;
        uint32_t index;
        std::vector<Step> steps;
        int begins;
        int ends;
    };
    std::vector<Case> const cases = {
        {"overlapping sources", kDrive, {{true, 0}, {true, 2}, {false, 0}, {false, 2}}, 1, 1},
        {"an end with nothing open", kDrive, {{false, 1}}, 0, 0},
        {"a stray end of another source", kDrive, {{true, 0}, {false, 1}, {false, 0}}, 1, 1},
        {"one source twice", kDrive, {{true, 1}, {true, 1}, {false, 1}, {false, 1}, {false, 1}}, 1, 1},
        {"a new source is counted too", kDrive, {{true, 7}, {false, 7}}, 1, 1},
        {"not automatable", kFilterScale, {{true, 0}, {false, 0}}, 0, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestOwner owner;
        GestureCounter counter;
        owner.addListener(&counter);
        for (auto const& step : c.steps)
        {
            if (step.begin)
                owner.parameter(c.index).beginGestureForSource(step.source);
            else
                owner.parameter(c.index).endGestureForSource(step.source);
        }
        // The counter is destroyed before the owner, so it has to be detached first or the owner
        // would keep a dangling pointer.
        owner.removeListener(&counter);
        EXPECT_EQ(counter.begins, c.begins);
        EXPECT_EQ(counter.ends, c.ends);
    }
}

TEST(HostParameter, NotAutomatableParameterStillCountsItsGestures)
{
    TestOwner owner;
    auto& p = owner.parameter(kFilterScale);
    p.beginGestureForSource(0);
    // Counting goes on even though the host is told nothing. The entry must also outlive the
    // gesture, because at() throws for a missing one and the count is read again after the end.
    EXPECT_EQ(p.gestureCounts.at(0), 1);
    p.endGestureForSource(0);
    EXPECT_EQ(p.gestureCounts.at(0), 0);
}

TEST(HostParameter, ValueFromLinkIsSetInsideAProgrammaticGestureAndNotified)
{
    TestOwner owner;
    GestureCounter counter;
    owner.addListener(&counter);
    // 0.75 of Drive's range is -100 + 0.75 * 200 = 50. The call brings its own begin and end, so
    // the caller opens no gesture.
    owner.parameter(kDrive).setValueFromLink(true, 0.75f);
    owner.removeListener(&counter);
    EXPECT_EQ(owner.parameter(kDrive).plainValue.load(), 50.0f);
    EXPECT_EQ(counter.begins, 1);
    EXPECT_EQ(counter.ends, 1);
}

TEST(HostParameter, AllowedValuesRespectHiddenChoicesExclusionsAndRange)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        uint32_t index;
        float value;
        bool allowed;
    };
    std::vector<Case> const cases = {
        {kTubeMode, 8.0f, true},     {kTubeMode, 9.0f, false},    {kTubeMode, 31.0f, false},
        {kTubeMode, 8.4f, true},     {kTubeMode, 8.5f, false},    {kTubeMode, 0.0f, true},
        {kTubeMode, -0.4f, false},   {kTubeMode, -1.0f, false},   {kTubeMode, -3.0e9f, false},
        {kTubeMode, nan, false},     {kTubeMode, 1.0e30f, false}, {kTubeMode, inf, false},
        {kTubeMode, 32.0f, false},   {kDrive, -100.0f, true},     {kDrive, 100.5f, false},
        {kOptoPosition, 3.6f, false}, {kOptoPosition, 3.0f, true},  {kFilterFreqLow, 20000.0f, true},
        {kFilterFreqLow, 19.9f, false},
    };
    for (auto const& c : cases)
    {
        juce::WMKAudioParameter p(juce::String(c.index), c.index, 0.0f);
        EXPECT_EQ(p.isValueAllowed(c.value), c.allowed) << "index " << c.index << " value " << c.value;
    }

    juce::WMKAudioParameter drive("1", kDrive, 0.0f);
    // Negative and positive zero compare equal, so excluding one excludes the other.
    drive.excludedValues.insert(-0.0f);
    EXPECT_FALSE(drive.isValueAllowed(0.0f));
}

TEST(HostParameter, DefaultValueFollowsTheReferenceValue)
{
    // The value given at construction is the first reference. Trim spans 36 units from -18, so -6
    // becomes 12/36 and, after the change below, -3 becomes 15/36. A reference of 40 is clamped to
    // the top and NaN gives 0.
    juce::WMKAudioParameter trim("32", kCalibrationTrim, -6.0f);
    EXPECT_FLOAT_EQ(trim.getDefaultValue(), 12.0f / 36.0f);
    trim.referenceValue = -3.0f;
    EXPECT_FLOAT_EQ(trim.getDefaultValue(), 15.0f / 36.0f);
    trim.referenceValue = 40.0f;
    EXPECT_EQ(trim.getDefaultValue(), 1.0f);
    trim.referenceValue = std::nanf("");
    EXPECT_EQ(trim.getDefaultValue(), 0.0f);
}

TEST(HostParameter, AttributesComeFromTheDefinitionAndTheGivenIndex)
{
    TestOwner owner;
    for (uint32_t i = 0; i < TestOwner::kNumParameters; ++i)
    {
        auto const& d = parameterDefinitions[i];
        auto& p = owner.parameter(i);
        SCOPED_TRACE(d.name);
        EXPECT_EQ(p.index, i);
        EXPECT_EQ(p.getParameterIndex(), static_cast<int>(i));
        EXPECT_EQ(p.getName(100), juce::String::fromUTF8(d.name));
        EXPECT_EQ(p.getParameterID(), juce::String(i));
        EXPECT_EQ(p.getVersionHint(), d.versionHint);
        int const steps = static_cast<int>(d.steps);
        // A parameter with fewer than two steps in its definition reports 1 to the host.
        EXPECT_EQ(p.getNumSteps(), steps < 2 ? 1 : steps);
        EXPECT_EQ(p.isAutomatable(), d.automationKind != AutomationKind::notAutomatable);
        EXPECT_EQ(p.isDiscrete(), d.automationKind == AutomationKind::discrete);
        EXPECT_FALSE(p.isMetaParameter());
        EXPECT_EQ(p.plainValue.load(), d.defaultValue);
    }

    // The index is the one given, not one read from the id.
    juce::WMKAudioParameter prefixed("p24", kFilterFreqLow, 125.0f);
    EXPECT_EQ(prefixed.index, kFilterFreqLow);
    // Text conversion is forwarded to the free functions of the same name, which take the index;
    // the id "p24" plays no part in it.
    EXPECT_EQ(prefixed.getText(1.0f, 1024), juce::String::fromUTF8(getText(kFilterFreqLow, 1.0f).c_str()));
    EXPECT_EQ(prefixed.getValueForText("4.00 kHz"), getValueForText(kFilterFreqLow, "4.00 kHz"));
    EXPECT_EQ(prefixed.getDisplayText(0, 4000.0f),
              juce::String::fromUTF8(getDisplayText(kFilterFreqLow, 0, 4000.0f).c_str()));
}

TEST(HostParameter, IndexBeyondTheTableIsRefused)
{
    try
    {
        // With 48 parameters, 48 is the first invalid index. The constructor itself has to throw,
        // so no half-built parameter exists; FAIL is reached only if it does not.
        juce::WMKAudioParameter p("48", 48, 0.0f);
        FAIL() << "no exception";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

} // namespace

} // namespace host_parameter_test
