/*
 * Checks the link text that carries a preset: how values are written, how number texts and keys
 * are read, and what a link does to a running editor. The writer and reader tests call
 * WMKPresetLink directly, without an editor, while the fixture tests go through the editor and
 * look at the parameters, their listeners and the undo history. Links hold only differences from
 * the defaults, so reading one sets the named parameters and returns the others to their defaults.
 * Number texts must not depend on the process locale, which is why the writer's table runs a
 * second time under a locale with a decimal comma.
 */
#include "ui/editor/PresetLink.h"

#include "tests/ui/editor/EditorTestSupport.h"

#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/state/ChangeAction.h"
#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/WMKPresetController.h"
#include "plugin/state/WMKUndoManager.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace preset_link_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

// The starting point of each link case: written unchanged, these values give the bare address
// without a query.
juce::WMKPresetLink::Values defaults()
{
    juce::WMKPresetLink::Values values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = parameterDefinitions[i].defaultValue;
    return values;
}

struct LinkCase
{
    const char* name;
    // Parameter index and plain value, applied over the defaults in the order listed.
    std::vector<std::pair<int, float>> changes;
    /** What follows the product page address. */
    std::string expected;
};

// Parameter 0 is left out even when changed. Negative zero equals 0 and so counts as the default,
// whereas NaN equals nothing and is written. The row that changes 47, 23 and 3 comes out as 3, 23,
// 47: the order follows the parameter index, not the order of the changes. Parameter 23 also
// answers to "tl", but is written with its first key, "ftl".
std::vector<LinkCase> const linkCases = {
    {"all defaults", {}, "/3.15.0"},
    {"only Master On/Off changed", {{0, 0.0f}}, "/3.15.0"},
    {"Drive and Tube Amount", {{1, 25.0f}, {2, 150.0f}}, "/3.15.0?drv=25&tb=150"},
    {"Calibration Trim at its default", {{32, -6.0f}}, "/3.15.0"},
    {"Calibration Trim away from its default", {{32, -5.5f}}, "/3.15.0?cal=-5.5"},
    {"negative zero where the default is 0", {{1, -0.0f}}, "/3.15.0"},
    {"six significant digits", {{24, 1234567.0f}, {25, 0.1f}}, "/3.15.0?ffl=1.23457e+06&frsl=0.1"},
    {"index order and first key", {{47, 50.0f}, {23, 3.0f}, {3, 2.0f}}, "/3.15.0?tbm=2&ftl=3&acpf=50"},
    {"a NaN is never a default", {{1, std::numeric_limits<float>::quiet_NaN()}}, "/3.15.0?drv=nan"},
};

std::string linkOf(LinkCase const& c)
{
    auto values = defaults();
    for (auto const& [index, value] : c.changes)
        values[static_cast<std::size_t>(index)] = value;
    return juce::WMKPresetLink::toUrlQuery(values.data()).toStdString();
}

// Shared by the plain test and the comma locale test, so both hold the writer to the same texts.
void expectLinkTable()
{
    for (auto const& c : linkCases)
        EXPECT_EQ(linkOf(c), productPageAddress + c.expected) << c.name;
}

/** printf's %g in the C locale: the reference the value texts follow. */
std::string printfG(float value)
{
    char text[64];
    // snprintf takes its decimal sign from the current locale, so this is a reference only while
    // the C locale is in effect. The comma test uses the same dependence to prove that its locale
    // is active.
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

/** Switches LC_ALL to a comma-decimal locale built into a temporary folder; restores the previous locale at the end. */
class CommaLocale
{
public:
    // setlocale returns a pointer to storage that a later setlocale call may overwrite, so the
    // name is copied into a string before the switch.
    CommaLocale() : mPrevious(std::setlocale(LC_ALL, nullptr))
    {
        // Given a path, localedef writes the compiled locale there; LOCPATH then makes the C
        // library look for "de_DE" in that folder.
        auto const target = (mFolder.path() / "de_DE").string();
        auto const command = "localedef -i de_DE -f ISO-8859-1 '" + target + "' >/dev/null 2>&1";
        // On failure `active` stays false, which the test asserts on; the destructor then merely
        // sets the unchanged locale again.
        if (std::system(command.c_str()) != 0)
            return;
        ::setenv("LOCPATH", mFolder.path().c_str(), 1);
        active = std::setlocale(LC_ALL, "de_DE") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, mPrevious.c_str());
        ::unsetenv("LOCPATH");
    }

    bool active = false;

private:
    std::string const mPrevious;
    // Members are destroyed after the destructor's body, so the folder outlives the restoring of
    // the previous locale.
    TemporaryFolder mFolder{"varn-locale"};
};
} // namespace

TEST(PresetLinkWriter, WritesOnlyValuesAwayFromTheirDefaults)
{
    expectLinkTable();
}

TEST(PresetLinkWriter, ValueTextsArePrintfGeneralFormatAtPrecisionSix)
{
    // Includes both edges of %g's switch to exponents: 999999 stays as it is while 1.0e6 becomes
    // 1e+06, and 0.0001 stays while 0.00001 becomes 1e-05.
    float const values[] = {25.0f, -6.5f, 4000.0f, 0.1f, 1234567.0f, -0.0f, 0.0f, 100000.0f, 999999.0f,
                            1.0e6f, 0.0001f, 0.00001f, 1.0f / 3.0f, -2.0f / 3.0f, 123.4567f, 20000.0f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float value : values)
        EXPECT_EQ(juce::WMKPresetLink::formatValue(value), printfG(value)) << value;
    EXPECT_EQ(juce::WMKPresetLink::formatValue(-0.0f), "-0");
    EXPECT_EQ(juce::WMKPresetLink::formatValue(0.1f), "0.1");
}

TEST(PresetLinkWriter, AHostLocaleWithADecimalCommaChangesNothing)
{
    CommaLocale locale;
    ASSERT_TRUE(locale.active) << "localedef could not build de_DE (Debian package locales)";
    // Guards against a hollow pass: if printf still wrote a point, the checks below would prove
    // nothing about the locale.
    ASSERT_EQ(printfG(0.1f), "0,1") << "the comma locale is not in effect";
    expectLinkTable();
    EXPECT_EQ(juce::WMKPresetLink::formatValue(-5.5f), "-5.5");
    EXPECT_EQ(juce::WMKPresetLink::readNumber("-5.5"), -5.5) << "the reader ignores the locale too";
}

TEST(PresetLinkReader, ReadsTheNumberAValueTextStartsWith)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Reading stops at the first character that cannot continue the number: "1e+" has no exponent
    // digits and gives 1, "0x10" stops at the x and gives 0. The words nan and inf are no numbers
    // here and read as 0, but a number too large for a double becomes infinity. Leading zeros do
    // not hide that: "00012e308" is 1.2e309. A zero mantissa stays 0 whatever its exponent.
    std::pair<char const*, double> const cases[] = {
        {"25", 25.0},          {"  \t25", 25.0},      {"+3", 3.0},           {"-6.5", -6.5},
        {"25/tb:150", 25.0},   {"2.5e1x", 25.0},       {"1E-2", 0.01},        {".5", 0.5},
        {"5.", 5.0},           {"1e", 1.0},            {"1e+", 1.0},          {"0x10", 0.0},
        {"1,5", 1.0},          {"", 0.0},              {".", 0.0},            {"-", 0.0},
        {"abc", 0.0},          {"nan", 0.0},           {"NaN", 0.0},          {"inf", 0.0},
        {"-inf", 0.0},         {"Infinity", 0.0},      {"1e400", inf},        {"-1e400", -inf},
        {".5e400", inf},       {"00012e308", inf},     {"1e-400", 0.0},       {"0.0001e-320", 0.0},
        {"0.000e999", 0.0},    {"1e99999999999", inf},
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(juce::WMKPresetLink::readNumber(text), expected) << '"' << text << '"';
    // -0.0 and 0.0 compare equal, so the sign of an underflowed negative number needs its own
    // check.
    EXPECT_TRUE(std::signbit(juce::WMKPresetLink::readNumber("-1e-400")));

    // 1e39 is finite as a double but lies beyond the largest float, about 3.4e38, so it becomes
    // infinite on narrowing; 3e38 still fits.
    EXPECT_EQ(juce::WMKPresetLink::readValue("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(juce::WMKPresetLink::readValue("-1e39"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(juce::WMKPresetLink::readValue("3e38"), 3e38f);
}

TEST(PresetLinkReader, EveryDspIdIsAKeyAndTheLaterDefinitionWinsAShared)
{
    auto const keys = juce::WMKPresetLink::keyTable();
    // The loop takes each parameter's first id, which must lead back to that parameter even where
    // ids are shared; at() throws if a key is missing. The lines after it check further ids.
    for (std::size_t i = 0; i < parameterDefinitions.size(); ++i)
        EXPECT_EQ(keys.at(parameterDefinitions[i].dspIds.front()), i) << parameterDefinitions[i].name;
    EXPECT_EQ(keys.at("tl"), 23u);
    EXPECT_EQ(keys.at("fcl"), 26u);
    EXPECT_EQ(keys.at("frl"), 27u) << "listed by parameters 24 and 27";
}

using PresetLinkOfTheEditor = editor_test::EditorTest;

TEST_F(PresetLinkOfTheEditor, GathersEachParametersSnappedValue)
{
    openEditor(false);
    // The gathered values are a temporary that lives to the end of this full expression, so the
    // pointer from data() stays valid during the call.
    EXPECT_EQ(editor->presetToUrlQuery(editor->gatherCurrentValues().data()).toStdString(),
              productPageAddress + "/3.15.0");

    setPlainValue(1, 25.0f);
    setPlainValue(2, 150.0f);
    // A plain value off the step grid is written as the grid value it snaps to.
    parameter(11).plainValue.store(2.26f);
    EXPECT_EQ(editor->presetToUrlQuery(editor->gatherCurrentValues().data()).toStdString(),
              productPageAddress + "/3.15.0?drv=25&tb=150&og=2.3");
}

namespace
{
/** The last value each parameter told its listeners (the host among them), by index. */
struct ToldValues : juce::AudioProcessorParameter::Listener
{
    explicit ToldValues(juce::WMKAudioProcessor& p) : processor(p)
    {
        for (auto* parameter : processor.getHostParameters())
            parameter->addListener(this);
    }
    // The listener is a local of the test while the parameters live on with the processor, so it
    // has to unregister or they would call a destroyed object.
    ~ToldValues() override
    {
        for (auto* parameter : processor.getHostParameters())
            parameter->removeListener(this);
    }
    void parameterValueChanged(int index, float value) override { told[index] = value; }
    void parameterGestureChanged(int, bool) override {}

    juce::WMKAudioProcessor& processor;
    // Holds normalised values. An index is absent until its parameter notifies, which tells "never
    // told" apart from a told 0.
    std::map<int, float> told;
};

struct ReadCase
{
    char const* query;
    /** Plain values the link sets; every other parameter ends at its default. */
    std::map<int, float> set;
    /** Normalised values the host must be told for some parameters. */
    std::map<int, float> told = {};
};

// Items are split at "&" or "/", and keys end at "=" or ":", also mixed within one link. Keys are
// case-sensitive, so the upper-case row sets nothing. An empty or unreadable value counts as 0,
// not as the default, and the last of two equal keys wins. Values are clamped to the parameter's
// range: drv=500 ends at 100, told to the host as 1.0, and ffl=-5 ends at 20, told as 0.0. power=0
// is obeyed although the writer leaves parameter 0 out.
std::vector<ReadCase> const readCases = {
    {"drv=25&tb=150", {{1, 25.0f}, {2, 150.0f}}},
    {"drv:25/tb:150", {{1, 25.0f}, {2, 150.0f}}},
    {"drv=25/tb:150", {{1, 25.0f}, {2, 150.0f}}},
    {"DRV=25&TB=150", {}},
    {"tb=", {{2, 0.0f}}},
    {"tb=abc", {{2, 0.0f}}},
    {"drv=&tb=abc", {{1, 0.0f}, {2, 0.0f}}},
    {"tb=nan&drv=inf", {{1, 0.0f}, {2, 0.0f}}},
    {"tl=3", {{23, 3.0f}}},
    {"ftl=3", {{23, 3.0f}}},
    {"power=0", {{0, 0.0f}}},
    {"frl=1000", {{27, 1000.0f}}},
    {"drv=25&drv=40", {{1, 40.0f}}},
    {"drv=500", {{1, 100.0f}}, {{1, 1.0f}}},
    {"drv=1e999", {{1, 100.0f}}, {{1, 1.0f}}},
    {"ffl=-5", {{24, 20.0f}}, {{24, 0.0f}}},
    // A quoted stretch is not split: the "&" inside the quotes starts no item of its own.
    {"tb=150&q=\"&drv=25\"", {{2, 150.0f}}},
    // Only the text up to a second "?" is read.
    {"drv=25?tb=150", {{1, 25.0f}}},
    // Empty items and items without a key are skipped; a key without "=" reads as 0.
    {"&&drv=25&=5&tb", {{1, 25.0f}, {2, 0.0f}}},
};
} // namespace

class PresetLinkReading : public editor_test::EditorTest
{
protected:
    void SetUp() override
    {
        editor_test::EditorTest::SetUp();
        openEditor(false);
    }

    std::array<float, 48> plainValues()
    {
        std::array<float, 48> values{};
        for (std::uint32_t i = 0; i < 48; ++i)
            values[i] = parameter(i).plainValue.load();
        return values;
    }

    // Taken before a link is read and compared exactly after the undo, so a step that restored a
    // value only approximately would fail.
    std::array<float, 48> normalisedValues()
    {
        std::array<float, 48> values{};
        for (std::uint32_t i = 0; i < 48; ++i)
            values[i] = parameter(i).getValue();
        return values;
    }

    /** Moves a few parameters away from their defaults, so that a return to them shows. */
    void leaveDefaults()
    {
        // These are parameters that the read cases name; a link that leaves one of them out must
        // visibly move it back.
        setPlainValue(0, 0.0f);
        setPlainValue(1, 60.0f);
        setPlainValue(2, 50.0f);
        setPlainValue(23, -2.0f);
        setPlainValue(24, 300.0f);
        setPlainValue(27, 8000.0f);
    }
};

TEST_F(PresetLinkReading, SetsTheNamedValuesAndReturnsEveryOtherToItsDefaultInOneUndoStep)
{
    auto& undo = processor->getUndoManager();
    for (auto const& c : readCases)
    {
        SCOPED_TRACE(c.query);
        leaveDefaults();
        // Both snapshots follow leaveDefaults, so only what the link itself changes is counted and
        // undone.
        auto const before = normalisedValues();
        auto const steps = undo.mCurrentIndex;
        // Created after leaveDefaults so that it hears the link alone, and anew in each round so
        // that nothing told earlier can satisfy a check.
        ToldValues listener(*processor);

        editor->presetFromUrl(juce::String(productPageAddress + "/3.15.0?" + c.query));

        auto const now = plainValues();
        for (std::uint32_t i = 0; i < 48; ++i)
        {
            auto const named = c.set.find(static_cast<int>(i));
            float const expected = named != c.set.end() ? named->second : parameterDefinitions[i].defaultValue;
            EXPECT_FLOAT_EQ(now[i], expected) << parameterDefinitions[i].name;
            // Every parameter is told the value it took, never the one it was asked for.
            ASSERT_EQ(listener.told.count(static_cast<int>(i)), 1u) << parameterDefinitions[i].name;
            EXPECT_EQ(listener.told[static_cast<int>(i)], parameter(i).getValue()) << parameterDefinitions[i].name;
        }
        // Fixed numbers for the clamped rows, since the comparison with getValue above would also
        // accept a wrong value that was told and stored alike.
        for (auto const& [index, value] : c.told)
            EXPECT_EQ(listener.told[index], value) << parameterDefinitions[index].name;

        // Holds in every round: the step undone at the end of the previous round must not remain
        // beside the new one.
        ASSERT_EQ(undo.mCurrentIndex, steps + 1);
        ASSERT_EQ(undo.mActionSets.size(), steps + 1);
        // All changed parameters share a single action, which is why the one undo below brings
        // them all back.
        EXPECT_EQ(undo.mActionSets.back()->actions.size(), 1u);
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(normalisedValues(), before);
    }
}

TEST_F(PresetLinkReading, ATextThatIsNoLinkResetsEveryParameterAndUndoRestoresThePresetBefore)
{
    auto& presets = *Access::presetController(*editor);
    // A user preset of the test's own is the current one; the link's step remembers it.
    WMKPresetController::PresetValues values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = parameterDefinitions[i].defaultValue;
    // Differs from the default in one value, which makes this a preset distinct from the state the
    // link leaves.
    values[1] = 30.0f;
    auto const uuid = presets.saveNewPreset("Mine", "", "", values);
    // Saving also makes the preset the current one; the checks on the recorded identifiers depend
    // on it.
    ASSERT_EQ(presets.getLastPresetUuid(), uuid);

    auto& undo = processor->getUndoManager();
    // Neither text contains a key, so nothing is named and all parameters fall back to their
    // defaults, as with a link that has no query.
    for (char const* text : {"not a link", ""})
    {
        SCOPED_TRACE(text);
        leaveDefaults();
        auto const before = normalisedValues();
        auto const steps = undo.mCurrentIndex;
        editor->presetFromUrl(text);
        for (std::uint32_t i = 0; i < 48; ++i)
            EXPECT_FLOAT_EQ(plainValues()[i], parameterDefinitions[i].defaultValue) << parameterDefinitions[i].name;

        ASSERT_EQ(undo.mCurrentIndex, steps + 1);
        ASSERT_EQ(undo.mActionSets.size(), steps + 1);
        auto const& step = *undo.mActionSets.back();
        ASSERT_EQ(step.actions.size(), 1u);
        // The step stores its action through a base type; the cast gives access to the states
        // recorded before and after the link.
        auto const* action = dynamic_cast<ChangeAction const*>(step.actions.front().get());
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->before.presetUuid, uuid);
        // After a link no stored preset is current, so the identifier is empty.
        EXPECT_TRUE(action->after.presetUuid.isEmpty());

        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(normalisedValues(), before);
        // The second round relies on this too: its step must again record this preset as the one
        // before.
        EXPECT_EQ(presets.getLastPresetUuid(), uuid);
    }
    // The preset was saved to the user's preset file, which would otherwise be left for later
    // tests to find.
    juce::File(PresetFileFormat::kUserPresetPath).deleteFile();
}

} // namespace preset_link_test
