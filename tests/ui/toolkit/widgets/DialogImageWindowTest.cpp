// The test dialog rendered the way the editor renders it (UI tick, render
// thread frame through the 2-D layer, compositing), light theme, over an
// opaque 0xff202020 background, read back and saved under the build folder:
// the field's colour and placeholder, the captions, the buttons' fills and a
// selection's highlight, probed at known places.

#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "tests/ui/toolkit/core/RingEditorTest.h"
#include "tests/ui/toolkit/render/PixelProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace dialog_image_window_test {

namespace
{

using gl_test::argbAt;
using gl_test::colourNear;
using gl_test::near;

using namespace forms_test_support;

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr std::uint32_t kBackground = 0xff202020;
constexpr std::uint32_t kField = 0xff6c1339;

/** Pixels in the area more than 40 levels from `base` in some channel, outside `allowed`; and how many inside. */
struct Ink
{
    int inside = 0;
    int outside = 0;
};

Ink inkIn(gl_test::Pixels const& pixels, juce::Rectangle<int> area, juce::Rectangle<int> allowed, std::uint32_t base,
          juce::Rectangle<int> ignored = {})
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (near(argbAt(pixels, x, y), base, 40) || ignored.contains(x, y))
                continue;
            (allowed.contains(x, y) ? ink.inside : ink.outside) += 1;
        }
    return ink;
}

class DialogImageTest : public focus_ring_harness::RingEditorTest<kWidth, kHeight>
{
protected:
    void SetUp() override
    {
        RingEditorTest::SetUp();
        background->setBounds(editor.getLocalBounds());
        editor.addAndMakeVisible(*background);
        dialog->setBounds(editor.getLocalBounds());
        editor.addAndMakeVisible(*dialog);
        editor.ringLayer.toFront(false);
    }

    void TearDown() override
    {
        editor.removeChildComponent(dialog.get());
        editor.removeChildComponent(background.get());
        RingEditorTest::TearDown();
    }

    /** The component's area in the window (through the form's transforms). */
    juce::Rectangle<int> inWindow(juce::Component& c, juce::Rectangle<int> area) const
    {
        return editor.getLocalArea(&c, area);
    }

    /** Two frames, so that every texture exists and shows the latest data. */
    gl_test::Pixels settle()
    {
        frame();
        return frame();
    }

    /** Before any text is shaped: a typeface asked for without the fonts stays missing for the process. */
    bool const fontsInstalled = (installed_fonts::installFonts(), true);
    std::shared_ptr<paint_harness::FillWidget> background = std::make_shared<paint_harness::FillWidget>(kBackground);
    std::shared_ptr<TestDialog> dialog = std::make_shared<TestDialog>();
    TestDialogParts parts = composeTestDialog(*dialog);
};

} // namespace

TEST_F(DialogImageTest, FieldCaptionsAndButtonsShowTheirColours)
{
    auto& field = *parts.nameRow->mEditor;
    auto const pixels = settle();
    gl_test::savePng("forms-dialog-light", pixels);

    // The field's interior well right of the placeholder.
    auto const fieldArea = inWindow(field, field.getLocalBounds());
    EXPECT_TRUE(colourNear(pixels, { fieldArea.getRight() - 12, fieldArea.getCentreY() }, kField));

    // Placeholder ink only in the text box (left margin 7, inside the inset border), and some of it.
    // Inside the field's outline (1 px inside the 2 px inset), away from its antialiasing.
    auto const interior = fieldArea.reduced(5);
    auto const textBox = inWindow(field, { 6, 3, field.getWidth() - 9, field.getHeight() - 6 });
    Ink const placeholder = inkIn(pixels, interior, textBox, kField);
    EXPECT_GT(placeholder.inside, 20);
    EXPECT_EQ(placeholder.outside, 0);

    // Captions inside (0, 4, 96, 26) of each labelled row, nowhere else left of the widget.
    for (juce::Component* row : { static_cast<juce::Component*>(parts.nameRow.get()),
                                  static_cast<juce::Component*>(parts.boxRow.get()) })
    {
        auto const widgetLeft = row == parts.nameRow.get() ? 104 : 108;
        Ink const caption = inkIn(pixels, inWindow(*row, { 0, 0, widgetLeft, row->getHeight() }),
                                  inWindow(*row, { 0, 4, 96, 26 }), kBackground);
        EXPECT_GT(caption.inside, 20);
        EXPECT_EQ(caption.outside, 0);
    }

    // 3 px inside each button's left edge at mid-height.
    std::uint32_t const fills[] = { 0xff894260, kField };
    for (std::size_t i = 0; i < 2; ++i)
    {
        auto& button = *parts.buttonRow->mButtons[i];
        auto const area = inWindow(button, button.getLocalBounds());
        EXPECT_TRUE(colourNear(pixels, { area.getX() + 3, area.getCentreY() }, fills[i])) << "button " << i;
    }
}

TEST_F(DialogImageTest, FocusHidesThePlaceholderAndShowsTheSelection)
{
    auto& field = *parts.nameRow->mEditor;
    ASSERT_TRUE(focus_ring_harness::focus(field));
    auto const focused = settle();
    auto const fieldArea = inWindow(field, field.getLocalBounds());
    auto const caret = field.mPainter->mData.read()->caretBounds;
    // Only the caret's bar is left.
    auto const caretColumns = inWindow(field, { static_cast<int>(std::floor(caret.fLeft)) - 1, 0, 4, field.getHeight() });
    Ink const left = inkIn(focused, fieldArea.reduced(5), {}, kField, caretColumns);
    EXPECT_EQ(left.outside, 0) << "no placeholder once focused";

    field.setText("hello");
    field.setCaretPosition(0);
    field.moveCaretTo(3, true);
    auto const selected = settle();
    gl_test::savePng("forms-dialog-focused-light", focused);
    gl_test::savePng("forms-dialog-selection-light", selected);
    SkRect const box = field.mPainter->mData.read()->selectionBounds;
    ASSERT_FALSE(box.isEmpty());
    auto const probe = editor.getLocalPoint(&field, juce::Point<int>(static_cast<int>(std::floor(box.centerX())),
                                                                     static_cast<int>(std::floor(box.fBottom)) - 1));
    EXPECT_TRUE(colourNear(selected, probe, 0xff5b4c72)) << "the highlight under \"e\"";
}

} // namespace dialog_image_window_test
