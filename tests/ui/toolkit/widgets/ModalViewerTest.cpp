// The modal viewer without a window: dialog settings, Escape and other keys,
// the close button, showing and clearing a dialog, the deferred release of a
// retired dialog and the backdrop drawn into a raster image.

#include "ui/toolkit/widgets/WMKModalViewer.h"

#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own step of its Linux message loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace modal_viewer_test {

namespace
{

using juce::WMKModalViewer;
using Settings = WMKModalViewer::ModalSettings;

/** A dialog that records the keys it is asked about and answers `consumes`; `onKey` runs inside its callback. */
struct Dialog : juce::Component
{
    // Counts the key first, runs `onKey` next and reads `consumes` last, so a callback that clears
    // the viewer relies on the viewer keeping this dialog alive until the handler returns.
    bool keyPressed(juce::KeyPress const&) override
    {
        ++asked;
        if (onKey)
            onKey();
        return consumes;
    }
    int asked = 0;
    bool consumes = false;
    std::function<void()> onKey;
};

// Pumps JUCE's queue for at least 50 ms without blocking, which gives asynchronous updates time to
// run. The one-millisecond sleep on an empty queue keeps the loop from spinning.
void runMessages()
{
    auto const end = juce::Time::getMillisecondCounter() + 50;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

class ModalViewerTest : public testing::Test
{
protected:
    ModalViewerTest()
    {
        // The slot just counts requests and leaves the dialog up, so tests can tell asking to
        // close apart from clearing.
        viewer.closeRequested.connect([this] { ++closes; }, &receiver);
    }

    // Declared first so that JUCE is running before the look-and-feel and the viewer are built and
    // is shut down after they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const shared = juce::WMKLookAndFeelWrapper::getShared();
    WMKModalViewer viewer;
    WMKSignals::Trackable receiver;
    int closes = 0;
};

TEST(ModalSettings, kindStringsAndAbsentKeys)
{
    Settings const none;
    EXPECT_EQ(none.dismissible, 0);
    EXPECT_TRUE(none.values.empty());

    // The constructor argument is stored under key 0 and does not decide dismissibility: building
    // from a number sets `dismissible` to 1, and even `Settings(0)` gets a close button in the
    // placement test below.
    Settings settings(3);
    EXPECT_EQ(settings.dismissible, 1);
    ASSERT_EQ(settings.values.size(), 1u);
    EXPECT_EQ(static_cast<int>(settings.values.at(0)), 3);

    settings.setString(3, "old");
    // A second write to the same key replaces the first. An integer value also reads back as text,
    // so key 0 gives "3".
    settings.setString(3, "Grüße");
    EXPECT_EQ(settings.getString(3).get(), "Grüße");
    EXPECT_EQ(settings.getString(0).get(), "3");

    auto const absent = settings.getString(5);
    EXPECT_FALSE(absent.isValid());
    try
    {
        absent.get();
        ADD_FAILURE() << "no throw";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
    }
}

TEST_F(ModalViewerTest, escapeClosesADismissibleDialogAndOtherwiseGoesToTheDialog)
{
    struct Case
    {
        const char* what;
        bool dialog;
        std::uint8_t dismissible;
        int key;
        bool dialogConsumes;
        bool consumed;
        int closes;
        int asked;
    };
    // The last two numbers are the expected close requests and the expected calls to the dialog's
    // `keyPressed`. The first row has a dialog willing to consume Escape, yet expects 0 calls: the
    // viewer acts on Escape before asking the dialog.
    Case const cases[] = {
        {"Escape, dismissible", true, 1, juce::KeyPress::escapeKey, true, true, 1, 0},
        {"Escape, not dismissible, dialog takes it", true, 0, juce::KeyPress::escapeKey, true, true, 0, 1},
        {"Escape, not dismissible, dialog leaves it", true, 0, juce::KeyPress::escapeKey, false, false, 0, 1},
        {"another key, dismissible", true, 1, juce::KeyPress::returnKey, false, false, 0, 1},
        {"no dialog", false, 0, juce::KeyPress::escapeKey, false, false, 0, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        closes = 0;
        auto dialog = std::make_shared<Dialog>();
        dialog->consumes = c.dialogConsumes;
        Settings settings;
        settings.dismissible = c.dismissible;
        viewer.show(c.dialog ? dialog : nullptr, settings, {0, 0, 466, 410});
        EXPECT_EQ(viewer.keyPressed(juce::KeyPress(c.key)), c.consumed);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(dialog->asked, c.asked);
    }
}

TEST_F(ModalViewerTest, aDialogClearedInsideItsOwnCallbackLivesUntilTheAsynchronousUpdate)
{
    // Showing another dialog retires the shown one.
    auto dialog = std::make_shared<Dialog>();
    std::weak_ptr<Dialog> const watch = dialog;
    // Moving the pointer in leaves the viewer's side as the sole owner, so `watch` expires exactly
    // when that side lets go.
    viewer.show(std::move(dialog), Settings(0), {0, 0, 466, 410});
    viewer.show(nullptr, {}, {0, 0, 466, 410});
    ASSERT_FALSE(watch.expired()) << "released before the asynchronous update";
    runMessages();
    EXPECT_TRUE(watch.expired());

    bool aliveInCallback = false;
    auto second = std::make_shared<Dialog>();
    std::weak_ptr<Dialog> const watchSecond = second;
    second->onKey = [this, &watchSecond, &aliveInCallback] {
        // Clears the viewer while the dialog's own `keyPressed` is still on the stack; destroying
        // the dialog here would pull the object from under its running handler.
        viewer.clear();
        aliveInCallback = !watchSecond.expired();
    };
    Settings keep;
    viewer.show(std::move(second), keep, {0, 0, 466, 410});
    viewer.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(aliveInCallback);
    // `content` is null at once although the object still exists: taking a dialog down and
    // releasing it are two separate steps.
    EXPECT_EQ(viewer.content, nullptr);
    EXPECT_FALSE(watchSecond.expired());
    runMessages();
    EXPECT_TRUE(watchSecond.expired());
}

TEST_F(ModalViewerTest, theCloseButtonIsTheDismissGlyphAndShowsOnlyForDismissibleSettings)
{
    auto const& button = *viewer.closeButton;
    EXPECT_EQ(button.numStates(), 1u);
    EXPECT_EQ(button.mTooltipText, "Dismiss");
    auto const& data = button.stateData(0);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->text, nullptr);
    ASSERT_EQ(data->text->main.lines.size(), 1u);
    auto const& line = data->text->main.lines[0];
    EXPECT_EQ(line.text, "\xEE\xA4\x86");
    EXPECT_EQ(line.style.fontId, 3);
    EXPECT_EQ(line.style.colour, viewer.scaffold->findColour(0x3000003));
    EXPECT_EQ(line.style.justification, 1);
    EXPECT_EQ(line.style.outlineColour, 0xff111111u);
    EXPECT_EQ(line.style.size, 21.0f);

    // The reference taken above stays in use, so the test relies on `setSettings` toggling this
    // button's visibility and not replacing the object.
    viewer.setSettings(Settings(2));
    EXPECT_TRUE(button.isVisible());
    viewer.setSettings({});
    EXPECT_FALSE(button.isVisible());

    // The click signal carries (state, id); the viewer's close request takes neither.
    viewer.closeButton->mClicked.emit(0, 0);
    EXPECT_EQ(closes, 1);
}

TEST_F(ModalViewerTest, showingPlacesTheDialogAndTheCloseButton)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> closeButton;
    };
    // The button keeps 4 pixels from the top and right edges: 826 - 28 - 4 = 794 and 466 - 28 - 4
    // = 434. Running both sizes on one viewer also shows that a second `show` leaves two children
    // and not more.
    for (auto const& c : {Case{{0, 0, 826, 410}, {794, 4, 28, 28}}, Case{{0, 0, 466, 410}, {434, 4, 28, 28}}})
    {
        auto dialog = std::make_shared<Dialog>();
        viewer.show(dialog, Settings(0), c.bounds);
        EXPECT_EQ(viewer.getBounds(), c.bounds);
        EXPECT_EQ(viewer.closeButton->getBounds(), c.closeButton);
        ASSERT_EQ(viewer.getNumChildComponents(), 2);
        EXPECT_EQ(viewer.getChildComponent(0), dialog.get());
        // Later children lie in front in JUCE, so the button has to come after the dialog, which
        // fills the viewer and would otherwise cover it.
        EXPECT_EQ(viewer.getChildComponent(1), viewer.closeButton.get());
        EXPECT_EQ(dialog->getBounds(), c.bounds.withZeroOrigin()) << "the dialog fills the viewer";
        EXPECT_EQ(viewer.painter->backdropAlpha.load(), 0.925f);
    }

    auto quiet = std::make_shared<Dialog>();
    viewer.show(quiet, {}, {0, 0, 466, 410});
    EXPECT_EQ(viewer.getNumChildComponents(), 1) << "no close button for a dialog that cannot be dismissed";
    viewer.setSize(300, 200);
    EXPECT_EQ(quiet->getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
}

TEST_F(ModalViewerTest, clearTakesEverythingDownAndRetiresTheDialog)
{
    auto dialog = std::make_shared<juce::WMKComponent>();
    std::weak_ptr<juce::WMKComponent> const watch = dialog;
    viewer.show(std::move(dialog), Settings(1), {0, 0, 466, 410});
    ASSERT_EQ(viewer.children.size(), 2u);

    viewer.clear();
    EXPECT_EQ(viewer.getNumChildComponents(), 0);
    EXPECT_TRUE(viewer.children.empty());
    EXPECT_EQ(viewer.settings.dismissible, 0);
    EXPECT_TRUE(viewer.settings.values.empty());
    EXPECT_EQ(viewer.content, nullptr);
    // The dialog now lives through this list; the asynchronous update empties it, and with it goes
    // the last owner.
    ASSERT_EQ(viewer.retiredContents.size(), 1u);
    EXPECT_FALSE(watch.expired());
    runMessages();
    EXPECT_TRUE(viewer.retiredContents.empty());
    EXPECT_TRUE(watch.expired());
}

TEST_F(ModalViewerTest, theBackdropReplacesThePixelsBeneathWithItsColourAtItsAlpha)
{
    struct Case
    {
        float alpha;
        std::uint32_t alphaByte;
    };
    std::uint32_t const colour = viewer.scaffold->findColour(0x3000002);
    ASSERT_EQ(colour, 0xff6c1339u);
    // Alpha is clamped to the range 0 to 1 and scaled with rounding: 0.925 × 255 = 235.875 gives
    // 236, 0.5 gives 127.5 and so 128, while -1 and 1.5 end at 0 and 255.
    for (auto const c : {Case{0.925f, 236}, Case{0.5f, 128}, Case{0.0f, 0}, Case{-1.0f, 0}, Case{1.5f, 255}})
    {
        SCOPED_TRACE(c.alpha);
        // The pixels start opaque white: blending would leave their alpha at 255, so finding the
        // backdrop's own alpha proves that they were replaced.
        std::vector<std::uint32_t> pixels(16, 0xffffffffu);
        auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(4, 4, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                   pixels.data(), 16);
        viewer.painter->backdropAlpha.store(c.alpha);
        viewer.painter->paint(surface->getCanvas());
        // Premultiplied: each channel times alpha / 255.
        auto const premultiplied = [&](int shift) {
            // Adding 127 rounds the division to nearest: red 0x6c is 108, 108 × 236 + 127 = 25615,
            // and dividing by 255 gives 100.
            return static_cast<int>((colour >> shift & 0xffu) * c.alphaByte + 127) / 255;
        };
        for (auto const pixel : {pixels[0], pixels[15]})
        {
            EXPECT_EQ(pixel >> 24, c.alphaByte);
            EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xff), premultiplied(16), 1);
            EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xff), premultiplied(8), 1);
            EXPECT_NEAR(static_cast<int>(pixel & 0xff), premultiplied(0), 1);
        }
    }
}

TEST_F(ModalViewerTest, theViewerTakesClicksAndFocusAndItsChildrenTakeClicks)
{
    bool self = false, children = false;
    viewer.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children);
    EXPECT_TRUE(viewer.getWantsKeyboardFocus());
    // The alpha of a viewer that has shown nothing yet; showing a dialog raises it to 0.925, as
    // the placement test checks.
    EXPECT_EQ(viewer.painter->backdropAlpha.load(), 0.5f);
}

} // namespace

} // namespace modal_viewer_test
