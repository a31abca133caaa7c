// The editor's menus and command buttons in the built Standalone app, used as
// a musician would: a right click opens the context menu, the keyboard walks
// it, the clipboard is read and written with xclip, and the browser is a stub
// xdg-open that records what it was asked to open.

#include "definitions/ProductTables.h"
#include "tests/standalone/StandaloneSupport.h"
#include "tests/support/StubBrowser.h"

#include <cstdio>
#include <vector>

namespace standalone_menu_test {

using namespace standalone_support;

namespace
{
/** Viewable windows that bypass the window manager (JUCE's menu windows), in stacking order. */
std::vector<ScreenArea> menuWindows(::Display* display)
{
    std::vector<ScreenArea> found;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable && a.override_redirect
            && a.width > 40 && a.height > 20)
            found.push_back({children[i], a.x, a.y, a.width, a.height});
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

/** The standard output of a command. */
std::string output(std::string const& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

std::string clipboard() { return output("xclip -o -selection clipboard 2>/dev/null"); }

std::string const kLinkStart = productPageAddress + "/" + productVersion;

/** A point of the main panel that no control covers (between the two wide sliders, left of them). */
constexpr int kEmptyX = 75;
constexpr int kEmptyY = 85;

class StandaloneMenuTest : public StandaloneAppTest
{
protected:
    /** Starts the app (with the stub browser on its PATH) and waits for its drawn editor. */
    void startApp()
    {
        app = std::make_unique<RunningApp>();
        auto found = waitForEditor();
        ASSERT_TRUE(found.has_value()) << "no editor window of 410 pixels' height";
        editor = *found;
        waitForEveryControl(editor);
    }

    void moveTo(int x, int y)
    {
        ASSERT_EQ(run("xdotool mousemove " + std::to_string(editor.x + x) + " " + std::to_string(editor.y + y)), 0);
    }

    /** Clicks a button at a point of the editor and waits for the app to take it. */
    void clickAt(int x, int y, int button = 1)
    {
        moveTo(x, y);
        ASSERT_EQ(run("xdotool click " + std::to_string(button)), 0);
        pause(400);
    }

    /** Waits (up to 10 s) for `count` menu windows. */
    bool waitForMenus(std::size_t count)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (menuWindows(display).size() == count)
                return true;
            pause(100);
        }
        return false;
    }

    /** Right-clicks the empty area and waits for the context menu. */
    void openContextMenu()
    {
        clickAt(kEmptyX, kEmptyY, 3);
        ASSERT_TRUE(waitForMenus(1)) << "no context menu";
    }

    void keys(std::string const& names)
    {
        ASSERT_EQ(run("xdotool key --delay 120 " + names), 0);
        pause(400);
    }

    /** Waits (up to 5 s) for the clipboard to start with `prefix`. */
    std::string waitForClipboard(std::string const& prefix)
    {
        std::string text;
        for (int i = 0; i < 50; ++i)
        {
            text = clipboard();
            if (text.rfind(prefix, 0) == 0)
                break;
            pause(100);
        }
        return text;
    }

    StubBrowser browser;
    std::unique_ptr<RunningApp> app;
    ScreenArea editor{};
};
} // namespace

// "Copy as URL to Clipboard" puts the current settings' link on the
// clipboard; a link pasted from the clipboard comes back on the next copy.
TEST_P(StandaloneMenuTest, CopiesAndPastesTheSettingsAsALink)
{
    startApp();
    openContextMenu();
    keys("Down Return");
    EXPECT_EQ(waitForClipboard(kLinkStart), kLinkStart);

    std::string const pasted = kLinkStart + "?drv=25&tb=150";
    ASSERT_EQ(run("printf '%s' '" + pasted + "' | xclip -selection clipboard"), 0);
    openContextMenu();
    keys("Down Down Return");
    ASSERT_TRUE(waitForMenus(0));
    run("printf '' | xclip -selection clipboard");
    openContextMenu();
    keys("Down Return");
    EXPECT_EQ(waitForClipboard(kLinkStart), pasted);
}

// The banner's manual button opens the manual; the window-size buttons change
// the window's size.
TEST_P(StandaloneMenuTest, BannerButtonsOpenTheManualAndResizeTheWindow)
{
    startApp();
    clickAt(124 + 9, 388 + 11);
    auto const lines = browser.waitForRecord();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "arg=" + productPageAddress + "/manual/3.15");

    clickAt(376 + 12, 388 + 11);
    std::optional<ScreenArea> larger;
    for (int i = 0; i < 50 && !larger; ++i, pause(100))
        larger = findWindow(display, DefaultRootWindow(display), 491, {559}); // 410 x 559 / 466, rounded down
    ASSERT_TRUE(larger.has_value()) << "the window did not grow to 120 %";
}

// A click on the diagnostics row puts the full report on the clipboard.
TEST_P(StandaloneMenuTest, DiagnosticsRowCopiesTheReport)
{
    startApp();
    openContextMenu();
    // From the end: "Read Varn Manual", "MIDI Learn", "Diagnostics".
    keys("Up Up Up Right");
    ASSERT_TRUE(waitForMenus(2)) << "no Diagnostics submenu";
    auto const row = menuWindows(display).back();
    save(screenshot(display, row), "standalone-diagnostics-row");
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(row.x + row.width / 2) + " "
                  + std::to_string(row.y + row.height / 2) + " click 1"),
              0);
    auto const report = waitForClipboard("# Varn Info");
    EXPECT_EQ(report.rfind("# Varn Info\n", 0), 0u) << report;
    EXPECT_NE(report.find("Format: Standalone\n"), std::string::npos) << report;
    EXPECT_TRUE(waitForMenus(0)) << "the menus stayed open";
}

// "MIDI Learn…" shows the pink frame along the window's edges.
TEST_P(StandaloneMenuTest, MidiLearnShowsThePinkFrame)
{
    startApp();
    auto const before = screenshot(display, editor);
    openContextMenu();
    keys("Up Up Right");
    ASSERT_TRUE(waitForMenus(2)) << "no MIDI Learn submenu";
    keys("Up Return");
    ASSERT_TRUE(waitForMenus(0));
    pause(1000);
    auto const after = screenshot(display, editor);
    save(after, "standalone-midi-learn");
    juce::Colour const pink = juce::Colour::fromFloatRGBA(1.0f, 20.0f / 255.0f, 147.0f / 255.0f, 1.0f);
    auto const edge = [&](juce::Rectangle<int> r) { return newPixelsOfColour(before, after, r, pink); };
    EXPECT_GE(edge({0, 150, 4, 40}), kInk) << "left edge";
    EXPECT_GE(edge({editor.width - 4, 150, 4, 40}), kInk) << "right edge";
    EXPECT_GE(edge({150, 0, 40, 4}), kInk) << "top edge";
}

INSTANTIATE_TEST_SUITE_P(Pane, StandaloneMenuTest, ::testing::Values(false),
                         [](auto const&) { return "StoredClosed"; });

} // namespace standalone_menu_test
