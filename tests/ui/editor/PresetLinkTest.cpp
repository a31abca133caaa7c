#include "ui/editor/PresetLink.h"

#include "tests/ui/editor/EditorTestSupport.h"

#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace preset_link_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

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
    std::vector<std::pair<int, float>> changes;
    /** What follows the product page address. */
    std::string expected;
};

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

void expectLinkTable()
{
    for (auto const& c : linkCases)
        EXPECT_EQ(linkOf(c), productPageAddress + c.expected) << c.name;
}

/** printf's %g in the C locale: the reference the value texts follow. */
std::string printfG(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

/** Switches LC_ALL to a comma-decimal locale built into a temporary folder; restores the previous locale at the end. */
class CommaLocale
{
public:
    CommaLocale() : mPrevious(std::setlocale(LC_ALL, nullptr))
    {
        auto const target = (mFolder.path() / "de_DE").string();
        auto const command = "localedef -i de_DE -f ISO-8859-1 '" + target + "' >/dev/null 2>&1";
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
    TemporaryFolder mFolder{"varn-locale"};
};
} // namespace

TEST(PresetLinkWriter, WritesOnlyValuesAwayFromTheirDefaults)
{
    expectLinkTable();
}

TEST(PresetLinkWriter, ValueTextsArePrintfGeneralFormatAtPrecisionSix)
{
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
    ASSERT_EQ(printfG(0.1f), "0,1") << "the comma locale is not in effect";
    expectLinkTable();
    EXPECT_EQ(juce::WMKPresetLink::formatValue(-5.5f), "-5.5");
}

using PresetLinkOfTheEditor = editor_test::EditorTest;

TEST_F(PresetLinkOfTheEditor, GathersEachParametersSnappedValue)
{
    openEditor(false);
    EXPECT_EQ(editor->presetToUrlQuery(editor->gatherCurrentValues().data()).toStdString(),
              productPageAddress + "/3.15.0");

    setPlainValue(1, 25.0f);
    setPlainValue(2, 150.0f);
    // A plain value off the step grid is written as the grid value it snaps to.
    parameter(11).plainValue.store(2.26f);
    EXPECT_EQ(editor->presetToUrlQuery(editor->gatherCurrentValues().data()).toStdString(),
              productPageAddress + "/3.15.0?drv=25&tb=150&og=2.3");
}

} // namespace preset_link_test
