#pragma once

// The built Standalone app on an X server of the test's own, driven from
// outside as a user would: xdotool moves the pointer, clicks and types, and
// the tests read the screen back (XGetImage on the window) and save each
// screenshot under the build folder.

#include "definitions/WMKParameterDefinition.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XvfbProcess.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace standalone_support
{
/** The app, started with the test's environment and stopped on destruction. */
class RunningApp
{
public:
    RunningApp()
    {
        pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execl(VARN_TEST_STANDALONE_APP, VARN_TEST_STANDALONE_APP, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RunningApp()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    RunningApp(RunningApp const&) = delete;
    RunningApp& operator=(RunningApp const&) = delete;

private:
    pid_t pid = -1;
};

/** A mapped window and its rectangle in root coordinates. */
struct ScreenArea
{
    ::Window window;
    int x;
    int y;
    int width;
    int height;
};

/** The first viewable window of exactly the given height and one of the widths, searched depth first. */
inline std::optional<ScreenArea> findWindow(::Display* display, ::Window window, int height, std::initializer_list<int> widths)
{
    XWindowAttributes a;
    if (XGetWindowAttributes(display, window, &a) != 0 && a.map_state == IsViewable && a.height == height)
        for (int w : widths)
            if (a.width == w)
            {
                int x = 0;
                int y = 0;
                ::Window child = 0;
                XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
                return ScreenArea{window, x, y, a.width, a.height};
            }
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::optional<ScreenArea> found;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count && !found; ++i)
            found = findWindow(display, children[i], height, widths);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

/** The pixels of a window, 0xAARRGGBB. */
inline juce::Image screenshot(::Display* display, ScreenArea const& area)
{
    juce::Image image(juce::Image::ARGB, area.width, area.height, true);
    XImage* x = XGetImage(display, area.window, 0, 0, static_cast<unsigned>(area.width),
                          static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (x == nullptr)
        return image;
    for (int y = 0; y < area.height; ++y)
        for (int i = 0; i < area.width; ++i)
            image.setPixelAt(i, y, juce::Colour(static_cast<juce::uint32>(XGetPixel(x, i, y)) | 0xff000000u));
    XDestroyImage(x);
    return image;
}

inline void save(juce::Image const& image, std::string const& name)
{
    std::filesystem::create_directories(VARN_TEST_IMAGES_DIR);
    juce::File const file(juce::String(VARN_TEST_IMAGES_DIR) + "/" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

inline int channelDistance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

inline juce::Rectangle<int> rectangleOf(WMKParameterDefinition::Area const& a)
{
    return juce::Rectangle<float>(a.x, a.y, a.width, a.height).getSmallestIntegerContainer();
}

/** Pixels of the area that differ from its most common colour by more than 32 in a channel. */
inline int inkIn(juce::Image const& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).getARGB()];
    if (counts.empty())
        return 0;
    auto const mode = std::max_element(counts.begin(), counts.end(),
                                       [](auto const& a, auto const& b) { return a.second < b.second; });
    int ink = 0;
    for (auto const& [argb, n] : counts)
        if (channelDistance(juce::Colour(argb), juce::Colour(mode->first)) > 32)
            ink += n;
    return ink;
}

/**
    Pixels of the area that changed from `before` to `after` towards the
    colour (ink of that colour, possibly blended over the background): closer
    to it afterwards by more than 32 in a channel.
*/
inline int newPixelsOfColour(juce::Image const& before, juce::Image const& after, juce::Rectangle<int> area,
                      juce::Colour colour)
{
    area = area.getIntersection(after.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance(before.getPixelAt(x, y), colour) - channelDistance(after.getPixelAt(x, y), colour) > 32)
                ++count;
    return count;
}

inline juce::Colour lightColourOf(uint32_t index)
{
    auto const& c = parameterDefinitions[index].accentColour[0];
    return juce::Colour::fromFloatRGBA(c.red, c.green, c.blue, 1.0f);
}

/** Pixels that tell ink from an empty area. */
inline constexpr int kInk = 20;

inline int run(std::string const& command) { return std::system(command.c_str()); }

inline void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

/** The parameter controls on screen in a window of the given width, with the page shown at opening. */
inline bool shownOnOpenPage(WMKParameterDefinition const& d, int width)
{
    if (d.controlKind == ControlKind::blank || d.controlKind == ControlKind::sketch)
        return false;
    if (d.placement == Placement::advancedPage
        && d.page != static_cast<int32_t>(parameterDefinitions[42].defaultValue))
        return false;
    auto const r = rectangleOf(d.bounds);
    return r.getRight() <= width && r.getBottom() <= 410;
}

/**
    The app's windows come and go while a test walks the window tree (menus
    close, the editor resizes): a window gone between XQueryTree and the next
    request gives BadWindow, BadDrawable or BadMatch, which the walks treat as
    "not this window". Xlib's default handler would end the test process.
*/
inline int ignoreVanishedWindows(::Display*, XErrorEvent* event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch)
        return 0;
    std::fprintf(stderr, "X error %d on request %d\n", event->error_code, event->request_code);
    std::abort();
}

/** A fresh HOME and preference store, the app's own X server, and a connection to it; the parameter: pane stored open. */
class StandaloneAppTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        installed_fonts::installFonts();
        setenv("HOME", home.path().c_str(), 1);
        // ALSA's null device: the app opens its audio without a sound card.
        std::ofstream(home.path() / ".asoundrc") << "pcm.!default { type null }\n";
        std::filesystem::remove_all(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Quillfern");
        juce::WMKUserPrefs prefs(juce::productPreferenceDomains());
        prefs.mAlwaysOpenAdvPane.set(GetParam() ? juce::WMKUserPrefs::AlwaysOpenAdvPane::Open
                                                : juce::WMKUserPrefs::AlwaysOpenAdvPane::Closed);
        ASSERT_TRUE(server.started()) << "Xvfb did not start";
        XSetErrorHandler(ignoreVanishedWindows);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    /** Waits (up to 30 s) for the editor's window of 410 pixels' height. */
    std::optional<ScreenArea> waitForEditor()
    {
        for (int i = 0; i < 300; ++i)
        {
            if (auto area = findWindow(display, DefaultRootWindow(display), 410, {466, 826}))
                return area;
            pause(100);
        }
        return std::nullopt;
    }

    /**
        The editor's window once every control of its page shows ink: the
        first frames take a while on the software rasteriser (up to 30 s).
    */
    juce::Image waitForEveryControl(ScreenArea const& editor)
    {
        juce::Image shot;
        for (int i = 0; i < 60; ++i)
        {
            shot = screenshot(display, editor);
            bool all = true;
            for (uint32_t p = 0; p < 48 && all; ++p)
                all = !shownOnOpenPage(parameterDefinitions[p], editor.width)
                      || inkIn(shot, rectangleOf(parameterDefinitions[p].bounds)) >= kInk;
            if (all)
                break;
            pause(500);
        }
        return shot;
    }

    XvfbProcess server;
    TemporaryFolder home{"varn-standalone"};
    ::Display* display = nullptr;
};
} // namespace standalone_support
