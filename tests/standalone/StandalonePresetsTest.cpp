// The preset browser and the Save dialog in the built Standalone app, used as
// a musician would: the preset name in the toolbar opens the browser, 'n'
// asks for a new preset, its name is typed and Return saves it into the user
// preset file; a row dragged down the list takes its new place in that file.

#include "tests/standalone/StandaloneSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace standalone_presets_test {

using namespace standalone_support;

namespace
{

/** A user section of three presets, the first of them the default (so its section opens). */
std::string const kUserFile = R"({"VN3X": {"favorite": "s1", "sections": [{"section": "Studio", "presets": [
    {"name": "Studio One", "uuid": "s1"}, {"name": "Studio Two", "uuid": "s2"},
    {"name": "Studio Three", "uuid": "s3"}]}]}})";

/** The preset-name button of the main toolbar (command 7): the middle of (85, 358, 230, 30). */
constexpr int kPresetNameX = 200;
constexpr int kPresetNameY = 373;
/** The browser's list starts below its 24-pixel title bar; a section's rows below its 21-pixel band. */
constexpr int kFirstRowTop = 24 + 21;

class StandalonePresetsTest : public StandaloneAppTest
{
protected:
    std::filesystem::path userFile() const { return home.path() / "Music" / "Quillfern" / "QvlUserPresets.json"; }

    std::string userText() const
    {
        std::ifstream in(userFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /** Waits (up to 10 s) for the user file to satisfy `done`. */
    bool waitForUserFile(std::function<bool(std::string const&)> const& done)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (done(userText()))
                return true;
            pause(100);
        }
        return false;
    }

    /** Starts the app over the user file and waits for its drawn editor. */
    void startApp()
    {
        std::filesystem::create_directories(userFile().parent_path());
        std::ofstream(userFile()) << kUserFile;
        app = std::make_unique<RunningApp>();
        auto found = waitForEditor();
        ASSERT_TRUE(found.has_value()) << "no editor window of 410 pixels' height";
        editor = *found;
        waitForEveryControl(editor);
    }

    void xdotool(std::string const& arguments)
    {
        ASSERT_EQ(run("xdotool " + arguments), 0) << arguments;
        pause(300);
    }

    std::string at(int x, int y) const { return std::to_string(editor.x + x) + " " + std::to_string(editor.y + y); }

    /** Waits (up to 10 s) for the browser's title "Presets" to show in the title bar. */
    bool waitForBrowser()
    {
        for (int i = 0; i < 100; ++i)
        {
            if (inkIn(screenshot(display, editor), {150, 3, 104, 18}) >= kInk)
                return true;
            pause(100);
        }
        return false;
    }

    std::unique_ptr<RunningApp> app;
    ScreenArea editor{};
};

/** Whether the presets with these uuids come in this order in the file's text. */
bool inOrder(std::string const& text, std::vector<std::string> const& uuids)
{
    std::size_t previous = 0;
    for (auto const& uuid : uuids)
    {
        auto const position = text.find("\"uuid\": \"" + uuid + "\"");
        if (position == std::string::npos || position < previous)
            return false;
        previous = position;
    }
    return true;
}
} // namespace

TEST_P(StandalonePresetsTest, SavesANewPresetFromTheBrowserAndReordersItsRowsByDragging)
{
    startApp();
    xdotool("mousemove " + at(kPresetNameX, kPresetNameY) + " click 1");
    ASSERT_TRUE(waitForBrowser()) << "the browser did not open";
    save(screenshot(display, editor), "presets-standalone-browser");

    // The list has the keys: 'n' asks for the Save dialog, whose name field takes the typing.
    xdotool("key n");
    pause(700);
    xdotool("type --delay 80 'Road Test'");
    save(screenshot(display, editor), "presets-standalone-save");
    xdotool("key Return");
    ASSERT_TRUE(waitForUserFile([](std::string const& text) { return text.find("\"Road Test\"") != std::string::npos; }))
        << userText();
    EXPECT_TRUE(inOrder(userText(), {"s1", "s2", "s3"}));

    // Back in the browser: drag the first row down past the middle of the second.
    ASSERT_TRUE(waitForBrowser()) << "the browser did not come back";
    pause(500);
    int const x = 200;
    int const y = kFirstRowTop + 9;
    xdotool("mousemove " + at(x, y) + " mousedown 1");
    for (int dy : {6, 12, 18, 24, 28})
        xdotool("mousemove " + at(x, y + dy));
    xdotool("mouseup 1");
    EXPECT_TRUE(waitForUserFile([](std::string const& text) { return inOrder(text, {"s2", "s1", "s3"}); }))
        << userText();
    EXPECT_NE(userText().find("\"Road Test\""), std::string::npos);
    save(screenshot(display, editor), "presets-standalone-dragged");
}

INSTANTIATE_TEST_SUITE_P(Pane, StandalonePresetsTest, ::testing::Values(false),
                         [](auto const&) { return "StoredClosed"; });

} // namespace standalone_presets_test
