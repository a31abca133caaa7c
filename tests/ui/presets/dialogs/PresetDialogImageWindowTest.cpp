// The Save, Update and Delete dialogs as the editor shows them: in the modal
// viewer over the panel's background, rendered through the UI tick, the
// render thread's frame and compositing, in the light and the dark theme,
// read back and saved as build/test-images/presets-dialog-<kind>-<theme>.png.
// Probes: the title and both buttons carry their text, and an empty field
// shows the field colour 0x3000002.

#include "tests/ui/presets/dialogs/DialogsTestSupport.h"
#include "tests/ui/toolkit/core/RingEditorTest.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace preset_dialog_image_window_test {

namespace
{

using namespace dialogs_test_support;

constexpr int kWidth = 466;
constexpr int kHeight = 410;

/** The panel's background under the viewer in each theme (palette 0x3000008). */
std::uint32_t panelColour(int theme)
{
    return theme == 1 ? 0xff3a3a3a : 0xfff2f2f2;
}

std::uint32_t argbAt(gl_test::Pixels const& pixels, int x, int y)
{
    auto const* p = pixels.at(x, y);
    return 0xff000000u | (std::uint32_t{ p[0] } << 16) | (std::uint32_t{ p[1] } << 8) | std::uint32_t{ p[2] };
}

int channel(std::uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xff);
}

::testing::AssertionResult colourNear(gl_test::Pixels const& pixels, juce::Point<int> at, std::uint32_t expected)
{
    auto const actual = argbAt(pixels, at.x, at.y);
    for (int shift : { 16, 8, 0 })
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > 3)
            return ::testing::AssertionFailure() << "pixel (" << at.x << ", " << at.y << ") is 0x" << std::hex
                                                 << actual << ", expected 0x" << expected;
    return ::testing::AssertionSuccess();
}

/** Pixels of the area light enough to be the white text on the dialogs' dark red (every channel above 0xb0). */
int inkIn(gl_test::Pixels const& pixels, juce::Rectangle<int> area)
{
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto const c = argbAt(pixels, x, y);
            if (channel(c, 16) > 0xb0 && channel(c, 8) > 0xb0 && channel(c, 0) > 0xb0)
                ++ink;
        }
    return ink;
}

class PresetDialogImageTest : public focus_ring_harness::RingEditorTest<kWidth, kHeight>
{
protected:
    void SetUp() override
    {
        RingEditorTest::SetUp();
        files.writeUser(kUserFile);
        files.writeFactory(kFactoryFile);
        files.start();
    }

    void TearDown() override
    {
        hideShown();
        RingEditorTest::TearDown();
    }

    /** The dialog shown in a fresh viewer over the theme's panel colour, after two frames. */
    gl_test::Pixels show(std::shared_ptr<juce::WMKPresetModal> const& dialog, Settings const& settings, int theme)
    {
        hideShown();
        background = std::make_shared<paint_harness::FillWidget>(panelColour(theme));
        background->setBounds(editor.getLocalBounds());
        editor.addAndMakeVisible(*background);
        viewer = std::make_shared<juce::WMKModalViewer>();
        editor.addAndMakeVisible(*viewer);
        viewer->show(dialog, settings, editor.getLocalBounds());
        editor.ringLayer.toFront(false);
        frame();
        return frame();
    }

    void hideShown()
    {
        if (viewer != nullptr)
        {
            viewer->clear();
            editor.removeChildComponent(viewer.get());
        }
        if (background != nullptr)
            editor.removeChildComponent(background.get());
    }

    juce::Rectangle<int> inWindow(juce::Component& c) const { return editor.getLocalArea(&c, c.getLocalBounds()); }

    bool const fontsInstalled = (installed_fonts::installFonts(), true);
    PresetStoreFixture files;
    std::shared_ptr<paint_harness::FillWidget> background;
    std::shared_ptr<juce::WMKModalViewer> viewer;
};

} // namespace

TEST_F(PresetDialogImageTest, SaveUpdateAndDeleteInBothThemes)
{
    struct Kind
    {
        char const* name;
        Settings settings;
    };
    Kind const kinds[] = { { "save", Settings(0) }, { "update", request(1, "a") }, { "delete", request(3, "a") } };
    for (int theme : { 0, 1 })
        for (auto const& kind : kinds)
        {
            std::string const picture = std::string("presets-dialog-") + kind.name + (theme == 1 ? "-dark" : "-light");
            SCOPED_TRACE(picture);
            editor.lookAndFeel->lookAndFeel.setTheme(theme);
            auto const dialog = juce::WMKPresetModal::create(files.store, kLink, kind.settings, kValues);
            ASSERT_NE(dialog, nullptr);
            auto const pixels = show(dialog, kind.settings, theme);
            gl_test::savePng(picture, pixels);

            EXPECT_GT(inkIn(pixels, inWindow(titleOf(*dialog))), 40) << "the title";
            for (auto const& button : buttonRowOf(*dialog).mButtons)
                EXPECT_GT(inkIn(pixels, inWindow(*button)), 10) << labelOf(*button);

            if (auto const save = std::dynamic_pointer_cast<juce::WMKPresetSaveModal>(dialog))
            {
                auto const notes = inWindow(*save->mNotesField->mEditor);
                EXPECT_TRUE(colourNear(pixels, notes.getCentre(), dialog->scaffold->findColour(0x3000002)));
            }
        }
}

// The message line where a refused or failed submit puts it: Save's own, and
// the one a Delete dialog gets above its buttons.
TEST_F(PresetDialogImageTest, MessagesShowBetweenTheFieldsAndTheButtons)
{
    struct Case
    {
        char const* picture;
        Settings settings;
        std::string message;
    };
    Case const cases[] = { { "presets-dialog-save-message-light", Settings(0), "Preset name is required" },
                           { "presets-dialog-delete-failed-light", request(3, "a"), kWriteFailed } };
    editor.lookAndFeel->lookAndFeel.setTheme(0);
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.picture);
        auto const dialog = juce::WMKPresetModal::create(files.store, kLink, c.settings, kValues);
        show(dialog, c.settings, 0);
        dialog->showMessage(c.message);
        frame();
        auto const pixels = frame();
        gl_test::savePng(c.picture, pixels);
        auto const line = inWindow(*dialog->mMessageBlock);
        EXPECT_GT(inkIn(pixels, line), 40);
        EXPECT_LE(line.getBottom(), inWindow(buttonRowOf(*dialog)).getY());
    }
}

} // namespace preset_dialog_image_window_test
