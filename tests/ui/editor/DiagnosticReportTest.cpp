// The diagnostics report from a map alone, without an editor: its lines in
// both forms, what a missing key or an unmeasured load shows, the load and
// latency texts, and the three styles of its runs.

#include "ui/editor/WMKDiagnostic.h"

#include "tests/ui/editor/DiagnosticsText.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace diagnostic_report_test {

namespace
{
// Registering at namespace scope runs before main(), which puts the environment in place before
// the first test starts. The framework takes ownership of the object, so nothing here deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using diagnostics_text::joined;
using diagnostics_text::lineStarting;
using diagnostics_text::linesOf;

using Diagnostic = juce::WMKDiagnostic;

Diagnostic::Data fullData()
{
    return {
        {"architecture", "x86_64"},
        {"version", "3.15.0"},
        {"format", "VST3"},
        {"sampleRate", "44.1"},
        {"bufferSize", "512"},
        {"channels", "Mono -> Stereo"},
        {"latency", "32"},
        {"scale", "1.25"},
        {"numFactoryPresets", "42"},
        {"numUserPresets", "0"},
        {"prefsTest", "Passed"},
        {"daw", "Some Host"},
        {"setting", "https://example.com/varn/3.15.0?drv=25"},
        {"model", "Desk 3"},
        {"os", "Debian GNU/Linux 12 (bookworm)"},
        {"processor", "Some CPU @ 3.0GHz"},
        {"cores", "8"},
        {"preferences", "Advanced Pane: Closed in New Instances\nDark Mode: Auto\n"},
    };
}

// Wraps a percentage in the shared record that buildReport() takes for a load. Tests pass nullptr
// instead of a record to stand for a load that has none.
std::shared_ptr<CPUUsage> usage(float percent)
{
    auto record = std::make_shared<CPUUsage>();
    record->value.store(percent);
    return record;
}

/** The build line's revision, checked and put back as a fixed text so that whole reports can be compared. */
std::vector<std::string> withFixedRevision(std::vector<std::string> lines)
{
    // Works on a by-value copy, so the caller's lines stay as they were. The loop variable has to
    // be a reference for the replacement to reach the returned vector.
    for (auto& line : lines)
        if (line.rfind("Build: ", 0) == 0)
        {
            // regex_match() has to match the whole line, so a longer or shorter revision fails, as
            // do capital letters. The expectation does not stop the test: the line is replaced
            // either way, and the comparison that follows can still show other differences.
            EXPECT_TRUE(std::regex_match(line, std::regex("Build: [0-9a-f]{7}"))) << line;
            line = "Build: abcdef0";
        }
    return lines;
}

class DiagnosticReportTest : public ::testing::Test
{
protected:
    // The styles' fonts come from the toolkit settings, which an editor would install.
    void SetUp() override { juce::installProductToolkitSettings(); }
};

TEST_F(DiagnosticReportTest, CopiedReportReadsLineByLine)
{
    auto const text = joined(Diagnostic::buildReport(fullData(), usage(12.34f), usage(3.2f), false));
    std::vector<std::string> const expected = {
        "# Varn Info",
        "Architecture: x86_64",
        "Build: abcdef0",
        "Channels: Mono -> Stereo",
        "DSP Usage: 12.3%",
        "GPU Usage: 3%",
        "DAW: Some Host",
        "Format: VST3",
        "HiDPI: 1.25x",
        "Latency: 32 (0.7 ms)",
        "Max Buffer Size: 512",
        "Presets: 42 (Factory), 0 (User)",
        "Version: 3.15.0",
        "Sample Rate: 44.1 kHz",
        "Settings: https://example.com/varn/3.15.0?drv=25",
        "",
        "### System Info",
        "Model: Desk 3",
        "OS: Debian GNU/Linux 12 (bookworm)",
        "Processor: Some CPU @ 3.0GHz",
        "Processor Cores: 8",
        "",
        "### Preferences",
        "Advanced Pane: Closed in New Instances",
        "Dark Mode: Auto",
        "",
        "### Tests",
        "Prefs Test: Passed",
        "", // the text ends with a newline
    };
    EXPECT_EQ(withFixedRevision(linesOf(text)), expected);
}

TEST_F(DiagnosticReportTest, MenuReportIsTheShortFormEndingInTheClickHint)
{
    // The last argument picks the form. The short one drops the "# " of the heading, the DAW,
    // presets, sample rate and settings lines and the three sections after them, and it ends
    // without a newline, so no empty line follows the hint.
    auto const runs = Diagnostic::buildReport(fullData(), nullptr, nullptr, true);
    std::vector<std::string> const expected = {
        "Varn Info",
        "Architecture: x86_64",
        "Build: abcdef0",
        "Channels: Mono -> Stereo",
        "DSP Usage: Loading...",
        "GPU Usage: Loading...",
        "Format: VST3",
        "HiDPI: 1.25x",
        "Latency: 32 (0.7 ms)",
        "Max Buffer Size: 512",
        "Version: 3.15.0",
        "Click to Copy to Clipboard",
    };
    EXPECT_EQ(withFixedRevision(linesOf(joined(runs))), expected);
    // back() on an empty vector is undefined, so the test has to stop here if there are no runs.
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().text, "Click to Copy to Clipboard");
    EXPECT_EQ(runs.back().style.fontId, 1);
    EXPECT_EQ(runs.back().style.justification, 1);
}

TEST_F(DiagnosticReportTest, MissingKeysShowAQuestionMarkAndDropTheLatencyLine)
{
    // The latency value stays in the map, so the missing latency line below comes from the erased
    // sample rate and not from an absent latency.
    auto data = fullData();
    for (char const* key : {"channels", "bufferSize", "sampleRate", "format"})
        data.erase(key);
    auto const lines = linesOf(joined(Diagnostic::buildReport(data, nullptr, nullptr, false)));
    // An optional without a value compares unequal to a string, so a line that is missing
    // altogether fails here without being dereferenced.
    EXPECT_EQ(lineStarting(lines, "Channels: "), "Channels: ?");
    EXPECT_EQ(lineStarting(lines, "Max Buffer Size: "), "Max Buffer Size: ?");
    EXPECT_EQ(lineStarting(lines, "Sample Rate: "), "Sample Rate: ? kHz");
    EXPECT_EQ(lineStarting(lines, "Format: "), "Format: ?");
    EXPECT_FALSE(lineStarting(lines, "Latency").has_value()) << "no sample rate, no latency line";
}

// One pair of load records, either of which may be null, with the text expected after each label.
struct LoadCase
{
    std::shared_ptr<CPUUsage> dsp;
    std::shared_ptr<CPUUsage> gpu;
    char const* dspText;
    char const* gpuText;
};

TEST_F(DiagnosticReportTest, LoadTexts)
{
    // The DSP load is rounded to one decimal (99.96 gives "100.0%"), while the GPU load is cut to
    // a whole number (12.9 gives "12%") and shows "< 1%" below one. A measured 0.0 is a real DSP
    // reading; -1 reads the same as having no record.
    LoadCase const cases[] = {
        {usage(0.04f), usage(0.6f), "0.0%", "< 1%"},
        {usage(12.34f), usage(12.9f), "12.3%", "12%"},
        {usage(0.0f), usage(1.0f), "0.0%", "1%"},
        {usage(99.96f), usage(0.999f), "100.0%", "< 1%"},
        {usage(-1.0f), usage(-1.0f), "Loading...", "Loading..."},
        {nullptr, nullptr, "Loading...", "Loading..."},
    };
    for (auto const& c : cases)
    {
        auto const lines = linesOf(joined(Diagnostic::buildReport(fullData(), c.dsp, c.gpu, true)));
        // Guards the fixed indexes below. In the short form the heading, architecture, build and
        // channels lines take 0 to 3, which puts DSP at 4 and GPU at 5.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[4], std::string("DSP Usage: ") + c.dspText);
        EXPECT_EQ(lines[5], std::string("GPU Usage: ") + c.gpuText);
    }
}

TEST_F(DiagnosticReportTest, RunsTakeTheHeadingLabelAndValueStyles)
{
    auto const runs = Diagnostic::buildReport(fullData(), nullptr, nullptr, false);
    auto const base = Diagnostic::baseStyle();
    EXPECT_EQ(base.fontId, 0);
    EXPECT_EQ(base.colour, 0xff000000u);
    EXPECT_EQ(base.justification, 0);
    EXPECT_EQ(base.outlineColour, 0xff111111u);
    EXPECT_EQ(base.outlineWidth, 0);
    EXPECT_EQ(base.size, 14.0f);

    struct Expected
    {
        char const* text;
        int fontId;
        int justification;
    };
    // The heading, a label, its value, the newline, and the latency line's four runs.
    Expected const expected[] = {
        {"# Varn Info\n", 1, 1}, {"Architecture: ", 0, 0}, {"x86_64", 2, 0}, {"\n", 0, 0},
        {"Latency: ", 0, 0},     {"32", 2, 0},             {" (0.7 ms)", 1, 0}, {"\n", 0, 0},
    };
    // Finds the latency line by its label, so lines added before it do not shift the test. If the
    // label is absent the result is runs.size(), which makes the assertion below fail before
    // anything is indexed.
    std::size_t const latency = [&runs] {
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].text == "Latency: ")
                return i;
        return runs.size();
    }();
    ASSERT_LT(latency + 3, runs.size());
    // Pairs with `expected` entry by entry, so both arrays need the same length and order; the
    // loop takes its bound from `expected`.
    std::size_t const at[] = {0, 1, 2, 3, latency, latency + 1, latency + 2, latency + 3};
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        auto const& run = runs[at[i]];
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(run.text, expected[i].text);
        EXPECT_EQ(run.style.fontId, expected[i].fontId);
        EXPECT_EQ(run.style.justification, expected[i].justification);
        EXPECT_EQ(run.style.size, 14.0f);
        EXPECT_EQ(run.style.colour, 0xff000000u);
    }
}

} // namespace

} // namespace diagnostic_report_test
