// The Standalone's window stretched from outside (xdotool windowsize, as a
// window manager or a user's tool would): it goes back to the size the editor
// was drawn for, and the screen shows no unpainted area inside it.

#include "tests/standalone/StandaloneSupport.h"

#include <sstream>

namespace standalone_resize_test {

using namespace standalone_support;
using StandaloneResizeTest = standalone_support::StandaloneAppTest;

namespace
{
/** The window's ancestor that is a child of the root: the app's top-level window. */
::Window topLevelOf(::Display* display, ::Window window)
{
    for (;;)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

/** The window's rectangle in root coordinates. */
ScreenArea areaOf(::Display* display, ::Window window)
{
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {window, x, y, a.width, a.height};
}

/** What the screen shows over an area (read from the root, so that child windows of every depth are in it). */
juce::Image screenOver(::Display* display, ScreenArea const& area)
{
    return screenshot(display, {DefaultRootWindow(display), 0, 0, area.x + area.width, area.y + area.height})
        .getClippedImage({area.x, area.y, area.width, area.height});
}

/**
    The first 8 x 8 block of one flat colour that nothing paints in this
    window: the OpenGL frame's clear colour (0.2, 0.2, 0.2) or the X server's
    black. Empty when there is none.
*/
std::optional<juce::Rectangle<int>> unpaintedBlock(juce::Image const& image)
{
    constexpr int kBlock = 8;
    for (auto const unpainted : {juce::Colour(51, 51, 51), juce::Colour(0, 0, 0)})
        for (int y = 0; y + kBlock <= image.getHeight(); y += kBlock / 2)
            for (int x = 0; x + kBlock <= image.getWidth(); x += kBlock / 2)
            {
                bool flat = true;
                for (int j = 0; j < kBlock && flat; ++j)
                    for (int i = 0; i < kBlock && flat; ++i)
                        flat = channelDistance(image.getPixelAt(x + i, y + j), unpainted) <= 1;
                if (flat)
                    return juce::Rectangle<int>(x, y, kBlock, kBlock);
            }
    return std::nullopt;
}
} // namespace

TEST_P(StandaloneResizeTest, AStretchedWindowGoesBackToTheEditorsSize)
{
    RunningApp const app;
    auto const editor = waitForEditor();
    ASSERT_TRUE(editor.has_value()) << "no editor window appeared";
    waitForEveryControl(*editor);
    auto const window = topLevelOf(display, editor->window);
    auto const before = areaOf(display, window);

    std::ostringstream command;
    command << "xdotool windowsize " << window << " 900 700";
    ASSERT_EQ(run(command.str()), 0);
    // The stretch reaches the window first; the editor then puts its size back.
    ScreenArea after = areaOf(display, window);
    for (int i = 0; i < 100; ++i)
    {
        pause(100);
        after = areaOf(display, window);
        if (i > 10 && after.width == before.width && after.height == before.height)
            break;
    }
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    auto const shot = screenOver(display, areaOf(display, window));
    save(shot, GetParam() ? "standalone-resize-refused-pane-open" : "standalone-resize-refused");
    auto const block = unpaintedBlock(shot);
    EXPECT_FALSE(block.has_value()) << "unpainted at " << block.value_or(juce::Rectangle<int>()).toString();
    auto const editorAfter = findWindow(display, window, 410, {466, 826});
    ASSERT_TRUE(editorAfter.has_value()) << "the editor left its size";
    EXPECT_EQ(editorAfter->width, editor->width);
}

INSTANTIATE_TEST_SUITE_P(Pane, StandaloneResizeTest, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "Open" : "Closed"; });

} // namespace standalone_resize_test
