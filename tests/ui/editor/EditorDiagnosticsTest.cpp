// The editor's diagnostics: what it gathers about itself (audio set-up,
// wrapper, host scale, presets, machine, preferences, the preference store's
// self-test), the report it copies to the clipboard, and the Diagnostics
// menu's row: its live loads, its picture before and after a click (saved
// under the build folder's test-images), and the click that copies and then
// closes every menu.

#include "tests/ui/editor/DiagnosticsText.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include "tests/support/MenuClicks.h"
#include "tests/support/RunMessageLoop.h"
#include "ui/editor/WMKDiagnostic.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace editor_diagnostics_test {

namespace
{
// The variable is there only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment and deletes it, so nothing here may.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using diagnostics_text::joined;
using diagnostics_text::lineStarting;
using diagnostics_text::linesOf;

using Access = juce::EditorTestAccess;
using CS = juce::AudioChannelSet;

/** The distribution's PRETTY_NAME as os-release writes it, quotes off; nullopt without one. */
std::optional<std::string> prettyName()
{
    // The first file that opens decides. If /etc/os-release is readable but has no PRETTY_NAME
    // line, the result is nullopt and the second path is not tried.
    for (char const* path : {"/etc/os-release", "/usr/lib/os-release"})
    {
        std::ifstream in(path);
        if (!in)
            continue;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("PRETTY_NAME=", 0) == 0)
            {
                // 12 is the length of "PRETTY_NAME=", so the value starts right after the equals
                // sign.
                std::string value = line.substr(12);
                // Quotes come off only as a matching pair, so PRETTY_NAME="Some Linux 1" gives
                // Some Linux 1 and an unquoted value passes unchanged. The size check keeps a lone
                // quote character from counting as both ends of a pair.
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                    value = value.substr(1, value.size() - 2);
                return value;
            }
        return std::nullopt;
    }
    return std::nullopt;
}

// Builds a layout with exactly one input bus and one output bus.
juce::AudioProcessor::BusesLayout busLayout(CS const& in, CS const& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

/** The Diagnostics menu's one row and its content, as a menu hands them out. */
struct MenuRow
{
    // The defaults describe a row that would fail the checks: no items, a submenu present, no
    // component. A menu that hands out nothing therefore can't pass by accident.
    int count = 0;
    int id = 0;
    bool hasSubMenu = true;
    juce::String text;
    // Both pointers are borrowed from the menu's item, so the menu must outlive every use of them.
    juce::WMKPopupMenu::CustomComponent* row = nullptr;
    juce::Component* content = nullptr;
};

// Each item overwrites the fields of the one before, so with several rows the result describes the
// last. Only `count` tells whether the row was the sole one.
MenuRow rowOf(juce::PopupMenu const& menu)
{
    MenuRow found;
    juce::PopupMenu::MenuItemIterator items(menu);
    while (items.next())
    {
        auto& item = items.getItem();
        ++found.count;
        found.id = item.itemID;
        found.hasSubMenu = item.subMenu != nullptr;
        found.text = item.text;
        // An item without a custom component, or with one of another type, leaves `row` null, and
        // then `content` too. Callers assert on these before they dereference.
        found.row = dynamic_cast<juce::WMKPopupMenu::CustomComponent*>(item.customComponent.get());
        found.content = found.row != nullptr ? found.row->mContent.get() : nullptr;
    }
    return found;
}

/** A directory entry that is a plain file, where the preference store needs its folder. */
class BlockedConfigFolder
{
public:
    BlockedConfigFolder()
    {
        char const* current = std::getenv("XDG_CONFIG_HOME");
        // A std::string can't be built from null, so an unset variable is kept as an empty text.
        // The XDG base directory rules treat the two alike.
        mPrevious = current != nullptr ? current : "";
        // The process id in the name keeps test programs that run at the same time from sharing,
        // or removing, each other's file.
        mBlocked = std::filesystem::temp_directory_path() / ("varn-blocked-" + std::to_string(getpid()));
        // No folder can be created beneath a plain file, whatever rights the user has. Taking away
        // write permission would not stop a test run as root.
        std::ofstream(mBlocked) << "a file";
        setenv("XDG_CONFIG_HOME", mBlocked.c_str(), 1);
    }
    ~BlockedConfigFolder()
    {
        // The variable goes back before the file is removed, so the store is never pointed at a
        // path that has become free for a new folder.
        setenv("XDG_CONFIG_HOME", mPrevious.c_str(), 1);
        // The overload with an error code does not throw when the removal fails, which matters in
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove(mBlocked, ignored);
    }

private:
    std::string mPrevious;
    std::filesystem::path mBlocked;
};

class EditorDiagnosticsTest : public editor_test::EditorTest
{
protected:
    void TearDown() override
    {
        // The type for the next processor is static state that outlives a test. Clearing it here
        // as well covers a test body that ends between setting it and resetting it.
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        editor_test::EditorTest::TearDown();
    }

    /** The clipboard after the editor's copy action; emptied first, so a copy that did nothing shows. */
    std::string copiedReport()
    {
        juce::SystemClipboard::copyTextToClipboard("-");
        editor->copyDiagnosticsToClipboard();
        return juce::SystemClipboard::getTextFromClipboard().toStdString();
    }

    /** The menu's short report of what the editor gathers now. */
    std::vector<std::string> menuLines()
    {
        // Everything is gathered anew on each call, so a test can change the editor's state and
        // call again without reopening it.
        return linesOf(joined(juce::WMKDiagnostic::buildReport(editor->collectDiagnostics(true),
                                                                Access::audioCpuUsage(*editor),
                                                                Access::renderCpuUsage(*editor), true)));
    }
};

TEST_F(EditorDiagnosticsTest, CopiedReportDescribesThisEditorLineByLine)
{
    // Set before the editor opens, and to a value other than the default, so the report's Coarse
    // can only come from the stored preference.
    editor_test::setPreferences([](juce::WMKUserPrefs& prefs) {
        prefs.mGranularity.set(juce::WMKUserPrefs::Granularity::Coarse);
    });
    setPlainValue(1, 25.0f); // Drive, so the settings link carries a value
    openEditor(false);
    auto const lines = linesOf(copiedReport());

    std::string const host = juce::PluginHostType().getHostDescription();
    // The expected link is built by the same function as the report's, which alone would prove
    // little. The check on its ending pins the text independently: drv=25 follows the question
    // mark directly, so parameters left at their defaults add no entry.
    auto const link = juce::WMKAudioProcessorEditor::presetToUrlQuery(editor->gatherCurrentValues().data());
    EXPECT_TRUE(link.endsWith("/3.15.0?drv=25")) << link;
    auto const model = lineStarting(lines, "Model: ");
    // The model is dereferenced in the list below, so a report without that line must stop the
    // test here.
    ASSERT_TRUE(model.has_value());
    // Lines that depend on the build or the machine are taken from the report itself or from the
    // system. For Build and Presets the list therefore fixes only their place, and the patterns
    // below check their content. If one is absent, its "missing" text makes the comparison fail
    // with a readable difference.
    std::vector<std::string> const expected = {
        "# Varn Info",
        "Architecture: x86_64",
        lineStarting(lines, "Build: ").value_or("Build: missing"),
        "Channels: Stereo -> Stereo",
        "DSP Usage: Loading...",
        "GPU Usage: Loading...",
        "DAW: " + host,
        "Format: Undefined",
        "HiDPI: 1.00x",
        "Latency: 0 (0 ms)",
        "Max Buffer Size: 64",
        lineStarting(lines, "Presets: ").value_or("Presets: missing"),
        "Version: 3.15.0",
        "Sample Rate: 48 kHz",
        "Settings: " + link.toStdString(),
        "",
        "### System Info",
        *model,
        "OS: " + prettyName().value_or("Linux"),
        "Processor: " + juce::SystemStats::getCpuModel().toStdString(),
        "Processor Cores: " + std::to_string(juce::SystemStats::getNumPhysicalCpus()),
        "",
        "### Preferences",
        "Advanced Pane: Closed in New Instances",
        "Control Granularity: Coarse",
        "Dark Mode: Auto",
        "Enable Hover Markers: Enabled",
        "Enable Metering: Enabled",
        "Enable Scroll Input: Enabled",
        "Enable Tooltips: Enabled",
        "GPU Acceleration: Enabled",
        "Keyboard Focus: Single-Click",
        "Language: None",
        "Window Size: Standard (1.0x)",
        "",
        "### Tests",
        "Prefs Test: Passed",
        "", // the text ends with a newline
    };
    // Comparing the whole list also catches extra, repeated and reordered lines, which single
    // lookups would miss.
    EXPECT_EQ(lines, expected);
    // Index 2 is the Build line and index 11, used below, the Presets line. A line added above
    // either of them in the list shifts these numbers.
    EXPECT_TRUE(std::regex_match(expected[2], std::regex("Build: [0-9a-f]{7}"))) << expected[2];
    // The test processor has no user preset file.
    EXPECT_TRUE(std::regex_match(expected[11], std::regex(R"(Presets: [0-9]+ \(Factory\), 0 \(User\))")))
        << expected[11];
    EXPECT_EQ(model->find("Apple"), std::string::npos);
    // In a test run the host application is the test program itself, so its path would show up if
    // the host were described by its file.
    auto const executable =
        juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName().toStdString();
    for (auto const& line : lines)
        EXPECT_EQ(line.find(executable), std::string::npos) << "no path in the report: " << line;
}

struct ChannelCase
{
    CS input;
    CS output;
    char const* line;
};

TEST_F(EditorDiagnosticsTest, ChannelLineFollowsTheBusLayouts)
{
    ChannelCase const cases[] = {
        {CS::stereo(), CS::stereo(), "Channels: Stereo -> Stereo"},
        {CS::mono(), CS::stereo(), "Channels: Mono -> Stereo"},
        {CS::mono(), CS::mono(), "Channels: Mono -> Mono"},
    };
    for (auto const& c : cases)
    {
        // The order matters: the editor goes first, then the resources are released, because JUCE
        // expects a layout change only on a processor that is not prepared. The new layout takes
        // effect with prepare(), and a fresh editor then reads it.
        SCOPED_TRACE(c.line);
        closeEditor();
        processor->releaseResources();
        ASSERT_TRUE(processor->setBusesLayout(busLayout(c.input, c.output)));
        prepare();
        openEditor(false);
        runTicks();
        EXPECT_EQ(lineStarting(menuLines(), "Channels: "), c.line);
    }
}

TEST(EditorChannelLayoutText, DescribesTheLayoutTableShortly)
{
    // The number is an index into the layout table and not a channel count: 0 is Mono and 1 is
    // Stereo, while 7.0 and 7.0 SDDS have the same number of channels but separate entries.
    std::pair<int, char const*> const cases[] = {
        {0, "Mono"}, {1, "Stereo"}, {4, "Quad"}, {6, "5.1"}, {11, "7.0"}, {12, "7.0 SDDS"}, {16, "7.1"},
    };
    for (auto const& [index, text] : cases)
        EXPECT_EQ(juce::WMKAudioProcessorEditor::channelLayoutText(index), text) << index;
}

TEST_F(EditorDiagnosticsTest, FormatNamesTheWrapperTheProcessorWasMadeFor)
{
    std::pair<juce::AudioProcessor::WrapperType, char const*> const cases[] = {
        {juce::AudioProcessor::wrapperType_LV2, "Format: LV2"},
        {juce::AudioProcessor::wrapperType_VST3, "Format: VST3"},
        {juce::AudioProcessor::wrapperType_Standalone, "Format: Standalone"},
    };
    for (auto const& [type, line] : cases)
    {
        SCOPED_TRACE(line);
        // The editor belongs to the old processor, so it must be gone before that processor is
        // replaced below.
        closeEditor();
        // A processor takes its wrapper type when it is constructed, so the type has to be set
        // before makeProcessor(). It is reset straight after, so that no later processor inherits
        // it.
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        processor = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        prepare();
        openEditor(false);
        EXPECT_EQ(lineStarting(menuLines(), "Format: "), line);
    }
}

struct LatencyCase
{
    int samples;
    double rate;
    char const* line;
};

TEST_F(EditorDiagnosticsTest, LatencyLineGivesMillisecondsToTheFirstSignificantDigit)
{
    openEditor(false);
    // The time is samples * 1000 / rate, rounded at its first significant digit: 64 at 48 kHz is
    // 1.33 and shows 1, 32 is 0.667 and shows 0.7, and 1 at 44.1 kHz is 0.0227 and shows 0.02.
    // Whole digits are kept, so 100 stays 100. A rate of zero gives infinity, shown as inf.
    LatencyCase const cases[] = {
        {0, 48000.0, "Latency: 0 (0 ms)"},
        {64, 48000.0, "Latency: 64 (1 ms)"},
        {32, 48000.0, "Latency: 32 (0.7 ms)"},
        {1, 44100.0, "Latency: 1 (0.02 ms)"},
        {4410, 44100.0, "Latency: 4410 (100 ms)"},
        {64, 0.0, "Latency: 64 (inf ms)"},
    };
    for (auto const& c : cases)
    {
        // A reference into the editor's own description, so the writes below reach the next report
        // without preparing the processor again.
        auto& description = Access::audioDescription(*editor);
        description.latencySamples = c.samples;
        description.hostSampleRate = c.rate;
        EXPECT_EQ(lineStarting(menuLines(), "Latency: "), c.line);
    }
    Access::audioDescription(*editor).hostSampleRate = 44100.0;
    // The map holds the rate in kHz as a text without its unit, and keeps the decimal: 44100
    // becomes 44.1, where 48000 shows as 48.
    EXPECT_EQ(editor->collectDiagnostics(true).at("sampleRate"), "44.1");
}

TEST_F(EditorDiagnosticsTest, HostScaleShowsWithTwoDecimals)
{
    openEditor(false);
    editor->setScaleFactor(1.25f);
    EXPECT_EQ(lineStarting(menuLines(), "HiDPI: "), "HiDPI: 1.25x");
}

TEST_F(EditorDiagnosticsTest, PreferenceStoreTestPassesOnAWorkingStoreEveryTime)
{
    openEditor(false);
    // The second round runs with the value of the first still in the store, so the self-test must
    // also pass when its key already exists.
    for (int copy = 0; copy < 2; ++copy)
    {
        auto const lines = linesOf(copiedReport());
        EXPECT_EQ(lineStarting(lines, "Prefs Test: "), "Prefs Test: Passed") << "copy " << copy;
        // The value stays in the maker's domain, the seconds since 1970 as a text.
        auto const file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Quillfern"
                          / (juce::productPreferenceDomains().maker + ".json");
        // The file is read directly, past the preference store, which shows that the value had
        // reached the disk by the time the copy returned.
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        // With exceptions turned off, broken JSON yields a discarded value. It contains no key, so
        // the assertion below reports it instead of the test ending in a throw.
        auto const stored = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(stored.contains("Diagnostic") && stored["Diagnostic"].is_string()) << stored.dump();
        long long const seconds = std::atoll(stored["Diagnostic"].get<std::string>().c_str());
        EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 5);
    }
}

TEST_F(EditorDiagnosticsTest, PreferenceStoreTestFailsWhereTheStoreCannotSave)
{
    openEditor(false);
    {
        // The editor is already open, so the self-test has to meet the blocked folder when it
        // runs. The inner scope ends the block before the last check, which shows that one failure
        // does not stick.
        BlockedConfigFolder const blocked;
        EXPECT_EQ(editor->collectDiagnostics(true).at("prefsTest"), "Failed");
        EXPECT_EQ(lineStarting(linesOf(copiedReport()), "Prefs Test: "), "Prefs Test: Failed");
    }
    EXPECT_EQ(editor->collectDiagnostics(true).at("prefsTest"), "Passed") << "the store works again";
}

/** Made before the processor published any audio description. */
class EditorDiagnosticsWithoutAudioTest : public EditorDiagnosticsTest
{
protected:
    void SetUp() override
    {
        // EditorTest::SetUp is passed over in favour of ProcessorTest's, so the preferences have
        // to be cleared by hand.
        editor_test::clearPreferences();
        ProcessorTest::SetUp();
    }
};

TEST_F(EditorDiagnosticsWithoutAudioTest, AudioLinesShowQuestionMarksAndNoLatency)
{
    openEditor(false);
    // The ticks give the editor several chances to find a description, so its absence below is not
    // merely a matter of not having looked yet.
    runTicks(3);
    ASSERT_FALSE(Access::hasAudioDescription(*editor));
    auto const menu = menuLines();
    EXPECT_EQ(lineStarting(menu, "Channels: "), "Channels: ?");
    EXPECT_EQ(lineStarting(menu, "Max Buffer Size: "), "Max Buffer Size: ?");
    // Unknown values keep their line with a question mark, but an unknown latency drops its line
    // altogether.
    EXPECT_FALSE(lineStarting(menu, "Latency").has_value());
    auto const copied = linesOf(copiedReport());
    EXPECT_EQ(lineStarting(copied, "Sample Rate: "), "Sample Rate: ? kHz");
    EXPECT_FALSE(lineStarting(copied, "Latency").has_value());
}

TEST_F(EditorDiagnosticsTest, BuildingTheMenuSwitchesBothLoadMeasurementsOnFromScratch)
{
    openEditor(false);
    auto const dsp = Access::audioCpuUsage(*editor);
    auto const gpu = Access::renderCpuUsage(*editor);
    for (auto const& usage : {dsp, gpu})
    {
        // Both measurements start switched off with an old figure in them, so each check after the
        // menu is built can only pass if building it changed that field.
        usage->enabled.store(false);
        usage->value.store(7.0f);
    }
    auto const menu = editor->buildDiagnosticsMenu();
    for (auto const& usage : {dsp, gpu})
    {
        EXPECT_TRUE(usage->enabled.load());
        // -1 marks a load as not measured yet. Without this reset the menu would open with the old
        // 7 as if it were current.
        EXPECT_EQ(usage->value.load(), -1.0f);
    }

    auto const found = rowOf(menu);
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(found.id, 351);
    EXPECT_FALSE(found.hasSubMenu);
    EXPECT_TRUE(found.text.isEmpty());
    ASSERT_NE(found.row, nullptr);
    ASSERT_NE(found.content, nullptr);
    // JUCE closes a menu by itself when a row that triggers automatically is clicked. This row has
    // to stay up after the click to show its confirmation, so it handles the click and the closing
    // itself.
    EXPECT_FALSE(found.row->isTriggeredAutomatically());
    EXPECT_EQ(found.row->mDismissDelayMs, 850);
    EXPECT_TRUE(found.row->isTimerRunning());
    EXPECT_EQ(found.row->getTimerInterval(), 1000);
    EXPECT_TRUE(found.content->isVisible());
    int width = 0, height = 0;
    // The menu sizes the row by its ideal size, so any difference from the content's own size
    // would cut the text or leave a gap.
    found.row->getIdealSize(width, height);
    EXPECT_EQ(width, found.content->getWidth());
    EXPECT_EQ(height, found.content->getHeight());
    // Eleven lines of 14-point text, the heading and the hint, side by side with no line cut.
    EXPECT_GT(width, 150);
    EXPECT_LT(width, 500);
    // Thirteen lines in all, so the height must lie between 182 and 390 pixels.
    EXPECT_GT(height, 13 * 14);
    EXPECT_LT(height, 13 * 30);
}

// -- The row as it is seen ------------------------------------------------------------------

juce::Image paintRow(juce::Component& content, juce::Colour background)
{
    // A software image keeps the pixels in memory, where getPixelAt can read them, and the drawing
    // needs neither a window nor a screen.
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // The content is painted over the menu's background colour, which gives the pixel checks a
    // known colour to compare with.
    g.fillAll(background);
    content.paintEntireComponent(g, false);
    return image;
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    // Each channel is compared on its own and alpha is left out. The channel values are promoted
    // to int before the subtraction, so a negative difference does not wrap.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/** The rows fully drawn as a separator: at least 90 % of the span between the insets in `colour`. */
std::vector<int> separatorRows(juce::Image const& image, juce::Colour colour)
{
    // Every matching pixel row gets an entry, so a separator two pixels thick would count as two.
    // The caller relies on one row for each.
    std::vector<int> rows;
    int const from = 4;
    int const to = image.getWidth() - 4;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int matching = 0;
        for (int x = from; x < to; ++x)
            matching += near(image.getPixelAt(x, y), colour, 3) ? 1 : 0;
        // Nine tenths in whole numbers: with an image 208 wide the span is 200 and 180 pixels must
        // match. A line of text falls short because of the gaps between its letters.
        if (matching * 10 >= (to - from) * 9)
            rows.push_back(y);
    }
    return rows;
}

/** The box of the pixels in rows [top, bottom) clearly away from the background. */
juce::Rectangle<int> inkBox(juce::Image const& image, juce::Colour background, int top, int bottom)
{
    // The box starts inside out, so the first pixel found sets all four sides, and `right` still
    // at -1 means there was none and gives an empty box. The tolerance of 40 also leaves
    // separators out: they are mixed at 38/255, so no channel differs from the background by more
    // than about 38.
    int left = image.getWidth(), right = -1, first = bottom, last = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, image.getHeight()); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!near(image.getPixelAt(x, y), background, 40))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                first = std::min(first, y);
                last = std::max(last, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom(left, first, right + 1, last + 1);
}

// Returns void because GoogleTest's ASSERT macros can only be used in such a function. A failure
// ends the saving but not the test that called it.
void save(juce::Image const& image, std::string const& name)
{
    auto const folder = std::filesystem::path(VARN_TEST_IMAGES_DIR);
    std::filesystem::create_directories(folder);
    juce::File const png(juce::String((folder / name).string()));
    // A JUCE file stream opens an existing file at its end, so a picture from an earlier run would
    // otherwise stay in front of the new one.
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    std::cout << "[ diagnostics ] " << png.getFullPathName() << std::endl;
}

juce::MouseEvent pressAt(juce::Component& target, juce::Point<float> at)
{
    auto const now = juce::Time::getCurrentTime();
    // The event is only an object handed to the component: no window is involved and the real
    // pointer does not move. It describes a single press with no drag, its press position equal to
    // its current one.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, at, now, 1, false);
}

TEST_F(EditorDiagnosticsTest, RowShowsTheLiveReportAndAfterAClickOnlyTheConfirmation)
{
    openEditor(false);
    for (int theme : {0, 1})
    {
        SCOPED_TRACE(theme);
        editor->setDarkMode(theme);
        // Building the menu resets both loads to unmeasured, so the second theme starts from the
        // same state although the first one stored figures. The menu stays in scope for the whole
        // round because it owns the content.
        auto const menu = editor->buildDiagnosticsMenu();
        auto* const content = rowOf(menu).content;
        ASSERT_NE(content, nullptr);
        auto const text = content->findColour(juce::PopupMenu::textColourId);
        auto const background = content->findColour(juce::PopupMenu::backgroundColourId);
        int const width = content->getWidth();
        int const height = content->getHeight();

        // Both loads unmeasured, then measured: each paint shows the figures of that moment.
        auto const loading = paintRow(*content, background);
        Access::audioCpuUsage(*editor)->value.store(0.04f);
        Access::renderCpuUsage(*editor)->value.store(12.9f);
        auto const before = paintRow(*content, background);
        save(before, theme == 0 ? "diagnostics-row-light.png" : "diagnostics-row-dark.png");

        // The separator is the text colour, made opaque, mixed into the background at 38/255.
        // Black text on white would give a grey of 217.
        auto const separatorColour = background.interpolatedWith(text.withAlpha(1.0f), 0x26 / 255.0f);
        auto const separators = separatorRows(before, separatorColour);
        // Must stop the test on failure, since both entries are indexed below to divide the
        // picture into heading, body and hint.
        ASSERT_EQ(separators.size(), 2u) << "a separator between the heading, the body and the hint";
        auto const heading = inkBox(before, background, 0, separators[0]);
        auto const body = inkBox(before, background, separators[0] + 1, separators[1]);
        auto const hint = inkBox(before, background, separators[1] + 1, height);
        // The text area begins 4 pixels in and runs to the right edge, so in a row 204 wide the
        // centre is 104 and not 102. The confirmation further down is centred on the full width
        // instead.
        float const centre = 4.0f + (static_cast<float>(width) - 4.0f) * 0.5f;
        for (auto const& box : {heading, body, hint})
        {
            ASSERT_FALSE(box.isEmpty());
            EXPECT_GE(box.getX(), 4) << "not cut on the left";
            EXPECT_LE(box.getRight(), width - 4) << "not cut on the right";
        }
        EXPECT_NEAR(heading.toFloat().getCentreX(), centre, 3.0f) << "heading centred";
        EXPECT_NEAR(hint.toFloat().getCentreX(), centre, 3.0f) << "hint centred";
        EXPECT_LE(body.getX(), 7) << "body left-aligned";
        EXPECT_GT(body.getHeight(), 8 * 14) << "the body's lines";
        EXPECT_GT(body.getWidth(), heading.getWidth());
        // Each separator sits just under its paragraph's last line: no paragraph ends in an empty line.
        EXPECT_LT(heading.getBottom(), separators[0]);
        EXPECT_LE(separators[0] - heading.getBottom(), 12);
        EXPECT_LT(body.getBottom(), separators[1]);
        EXPECT_LE(separators[1] - body.getBottom(), 12);
        EXPECT_GE(hint.getBottom(), height - 8);
        int changed = 0;
        for (int y = separators[0] + 1; y < separators[1]; ++y)
            for (int x = 0; x < width; ++x)
                changed += loading.getPixelAt(x, y) != before.getPixelAt(x, y) ? 1 : 0;
        EXPECT_GT(changed, 0) << "the body shows the loads of the moment it is painted";

        juce::SystemClipboard::copyTextToClipboard("-");
        // The press alone does the copying, before mouseDown returns, so the clipboard can be read
        // at once without a release or a message loop.
        content->mouseDown(pressAt(*content, {10.0f, 10.0f}));
        auto const copied = juce::SystemClipboard::getTextFromClipboard().toStdString();
        EXPECT_EQ(copied.rfind("# Varn Info\n", 0), 0u) << copied;
        EXPECT_NE(copied.find("\n### Tests\nPrefs Test: Passed\n"), std::string::npos) << copied;
        // The small load keeps one decimal, 0.04 showing as 0.0%, while the larger one is cut to
        // whole per cent, 12.9 showing as 12% and not 13%.
        EXPECT_NE(copied.find("\nDSP Usage: 0.0%\nGPU Usage: 12%\n"), std::string::npos) << copied;

        auto const after = paintRow(*content, background);
        save(after, theme == 0 ? "diagnostics-row-light-copied.png" : "diagnostics-row-dark-copied.png");
        EXPECT_TRUE(separatorRows(after, separatorColour).empty());
        auto const confirmation = inkBox(after, background, 0, height);
        ASSERT_FALSE(confirmation.isEmpty());
        EXPECT_NEAR(confirmation.toFloat().getCentreX(), width * 0.5f, 3.0f);
        EXPECT_NEAR(confirmation.toFloat().getCentreY(), height * 0.5f, 4.0f);
        // Laid out 10 px inside each side: in a narrow row it takes two lines.
        EXPECT_GE(confirmation.getX(), 10);
        EXPECT_LE(confirmation.getRight(), width - 10);
        EXPECT_GT(confirmation.getWidth(), width / 2);
    }
    // The clicks' scheduled dismissals find no menu open.
    runMessageLoopUntil([] { return false; }, 900);
}

// -- The row in a shown menu ----------------------------------------------------------------

TEST_F(EditorDiagnosticsTest, ClickOnTheShownRowCopiesTheFullReportAndClosesTheMenuAfterItsDelay)
{
    // The click moves the X pointer; it goes back, off where later tests open their windows and hover.
    struct PointerBack
    {
        // Read when the object is made and put back by its destructor, so the pointer also returns
        // when an assertion ends the test early.
        juce::Point<int> const at = juce::Desktop::getMousePosition();
        ~PointerBack() { juce::Desktop::setMousePosition(at); }
    } const pointerBack;
    openEditor(false);
    juce::SystemClipboard::copyTextToClipboard("-");
    auto menu = editor->buildDiagnosticsMenu();
    auto* const content = rowOf(menu).content;
    ASSERT_NE(content, nullptr);
    bool closed = false;
    // A start value that differs from the expected 0, so the last check can't pass unless the
    // callback delivered a result.
    int chosen = -100;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({200, 200, 1, 1}), [&](int result) {
        chosen = result;
        closed = true;
    });
    // The menu opens asynchronously, so the message loop has to run before there is a window to
    // click.
    ASSERT_TRUE(runMessageLoopUntil([content] { return content->isShowing(); }, 5000)) << "the menu did not open";
    ASSERT_TRUE(readyForClicks(*content)) << "the menu got no focus";

    // Gives the time of the press on the same millisecond counter that is read below, so the
    // difference is the menu's delay.
    double const pressed = clickThroughPeer(*content);
    auto const copied = juce::SystemClipboard::getTextFromClipboard().toStdString();
    EXPECT_EQ(copied.rfind("# Varn Info\n", 0), 0u) << copied;
    for (char const* part : {"\nDAW: ", "\nPresets: ", "\nSample Rate: 48 kHz\n", "\nSettings: ", "\n### System Info\n",
                             "\n### Preferences\n", "\n### Tests\nPrefs Test: Passed\n"})
        EXPECT_NE(copied.find(part), std::string::npos) << part;

    // Timers fire late on a loaded machine: note when the menu closes rather than look after a fixed wait.
    ASSERT_TRUE(runMessageLoopUntil([&closed] { return closed; }, 3000)) << "the menu stayed open";
    double const after = juce::Time::getMillisecondCounterHiRes() - pressed;
    // The row's delay is 850 ms. The lower bound leaves 50 ms for timer inaccuracy and still rules
    // out a menu that closes right on the click, and the upper one allows 650 ms of lateness.
    EXPECT_GE(after, 800.0);
    EXPECT_LE(after, 1500.0);
    // JUCE reports 0 when a menu is dismissed without a choice. A row that had been triggered
    // would have reported its own id, 351.
    EXPECT_EQ(chosen, 0) << "dismissed, nothing chosen";
}

} // namespace

} // namespace editor_diagnostics_test
