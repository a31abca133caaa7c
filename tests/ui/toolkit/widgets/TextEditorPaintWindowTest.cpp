// The text field's painter drawn as the render thread draws it, over an
// opaque 0xff202020 background into raster images saved under the build
// folder: field colour, placeholder ink, the selection highlight and the
// caret's blink, probed pixel by pixel.

#include "tests/platform/canvas/CanvasTestSupport.h"
#include "tests/ui/toolkit/widgets/TextFieldRig.h"

#include "platform/canvas/SkPaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace text_editor_paint_window_test {

namespace
{

using canvas_test_support::Pixel;
using canvas_test_support::Raster;
using text_field_rig::FieldRig;

constexpr std::uint32_t kFieldColour = 0xff6c1339;
constexpr std::uint32_t kBackground = 0xff202020;

/** The field as a labelled form field shows it: its background taken from the dialog's theme colour. */
void formColours(juce::WMKTextEditor& field)
{
    field.scaffold->setColour(juce::TextEditor::backgroundColourId, kFieldColour);
}

/** One paint of the field's painter into a raster of its size over the background, focus as given. */
Raster paint(juce::WMKTextEditor& field, bool focused)
{
    field.scaffold->bounds = field.getLocalBounds();
    field.scaffold->focusState = focused ? 1 : 0;
    Raster raster(field.getWidth(), field.getHeight());
    SkPaint background;
    background.setColor(kBackground);
    raster.canvas()->drawRect(SkRect::MakeWH(static_cast<float>(field.getWidth()), static_cast<float>(field.getHeight())),
                              background);
    field.mPainter->paint(raster.canvas());
    return raster;
}

std::uint32_t argb(Pixel p)
{
    return static_cast<std::uint32_t>(p.a) << 24 | static_cast<std::uint32_t>(p.r) << 16 |
           static_cast<std::uint32_t>(p.g) << 8 | static_cast<std::uint32_t>(p.b);
}

/** Largest difference of one channel. */
int distance(Pixel p, std::uint32_t colour)
{
    int const a = static_cast<int>(colour >> 24), r = static_cast<int>(colour >> 16 & 0xff),
              g = static_cast<int>(colour >> 8 & 0xff), b = static_cast<int>(colour & 0xff);
    return std::max({ std::abs(p.a - a), std::abs(p.r - r), std::abs(p.g - g), std::abs(p.b - b) });
}

::testing::AssertionResult near(Raster const& raster, int x, int y, std::uint32_t expected, int tolerance = 3)
{
    Pixel const p = raster.at(x, y);
    if (distance(p, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << argb(p)
                                         << ", expected " << expected;
}

/** Pixels of the field's interior (2 px inside the field rectangle) whose colour is far from the field's. */
struct Ink
{
    int count = 0;
    int outside = 0;
};

Ink inkOf(Raster const& raster, SkRect box)
{
    Ink ink;
    for (int y = 4; y < raster.height() - 4; ++y)
        for (int x = 4; x < raster.width() - 4; ++x)
        {
            if (distance(raster.at(x, y), kFieldColour) <= 40)
                continue;
            ++ink.count;
            if (!(x >= box.fLeft - 1 && x < box.fRight + 1 && y >= box.fTop - 1 && y < box.fBottom + 1))
                ++ink.outside;
        }
    return ink;
}

/** A 192 x 26 field (the labelled field's size) in the form's colours. */
class TextEditorPaintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.display) << "no X display";
        formColours(*rig.field);
    }

    /** Focuses the field and types "hello". */
    void focusAndTypeHello()
    {
        rig.focus();
        rig.type("hello");
    }

    FieldRig rig{ 192, 26 };
};

} // namespace

TEST_F(TextEditorPaintTest, ThePlaceholderInkStaysInTheTextBoxAndLeavesWithFocus)
{
    rig.field->setPlaceholder("Preset name", 0xbfffffff);
    rig.field->setCaretPosition(0);

    Raster const unfocused = paint(*rig.field, false);
    unfocused.save("text-field-placeholder");
    EXPECT_TRUE(near(unfocused, 180, 13, kFieldColour)) << "the interior away from the text";
    EXPECT_TRUE(near(unfocused, 100, 6, kFieldColour));
    auto const position = rig.field->textPosition();
    auto const& laidOut = *rig.field->paragraph()->mParagraph;
    SkRect const textBox = SkRect::MakeXYWH(position.fX, position.fY, laidOut.getLongestLine(), laidOut.getHeight());
    Ink const placeholder = inkOf(unfocused, textBox);
    EXPECT_GT(placeholder.count, 40);
    EXPECT_EQ(placeholder.outside, 0);

    rig.focus();
    ASSERT_TRUE(rig.field->hasKeyboardFocus(false));
    Raster const focused = paint(*rig.field, true);
    focused.save("text-field-focused-empty");
    SkRect const caret = rig.data().caretBounds;
    Ink const left = inkOf(focused, caret);
    EXPECT_EQ(left.outside, 0) << "only the caret's bar is left";
    EXPECT_GT(left.count, 0) << "the caret is drawn";
}

TEST_F(TextEditorPaintTest, TheSelectionHighlightCoversTheSelectedText)
{
    focusAndTypeHello();
    rig.field->setHighlightedRegion({ 0, 3 });
    Raster const raster = paint(*rig.field, true);
    raster.save("text-field-selection");

    SkRect const highlight = rig.data().selectionBounds;
    ASSERT_FALSE(highlight.isEmpty());
    // Under the "e", one pixel above the highlight's bottom edge.
    float const underE = (rig.xOfIndex(1) + rig.xOfIndex(2)) / 2.0f;
    int const y = static_cast<int>(std::floor(highlight.fBottom)) - 1;
    EXPECT_TRUE(near(raster, static_cast<int>(underE), y, 0xff5b4c72));
    // Past the selection the field shows its own colour at that height.
    EXPECT_TRUE(near(raster, static_cast<int>(rig.xOfIndex(5)) + 6, y, kFieldColour));
}

TEST_F(TextEditorPaintTest, TheCaretIsSolidAfterAMoveThenBlinksEvery66Repaints)
{
    focusAndTypeHello();
    // At the end of the text the bar's column holds no glyph ink.
    rig.field->setCaretPosition(5);
    SkRect const caret = rig.data().caretBounds;
    int const column = static_cast<int>(std::floor(caret.fLeft)) + 1;
    int const middle = rig.field->getHeight() / 2;

    // Repaint 0 is the first after the move; the phase then grows by 1/66 per
    // repaint, summed in float32: 0.50000024 at repaint 33, and 0.99999976 at
    // repaint 66, so it wraps at repaint 67.
    for (int repaint = 0; repaint <= 67; ++repaint)
    {
        Raster const raster = paint(*rig.field, true);
        bool const drawn = repaint <= 32 || repaint == 67;
        if (repaint == 0)
            raster.save("text-field-caret");
        if (repaint == 33)
            raster.save("text-field-caret-hidden");
        EXPECT_TRUE(near(raster, column, middle, drawn ? 0xffffffff : kFieldColour)) << "repaint " << repaint;
    }
    EXPECT_NEAR(rig.field->mPainter->mBlinkPhase, juce::WMKTextEditor::Painter::kBlinkStep, 1e-5f);

    // Any move makes it solid again at once.
    for (int repaint = 0; repaint < 40; ++repaint)
        (void) paint(*rig.field, true);
    rig.key(juce::KeyPress::leftKey);
    rig.key(juce::KeyPress::rightKey);
    EXPECT_TRUE(near(paint(*rig.field, true), column, middle, 0xffffffff));

    // No caret without focus, with a selection or in read-only mode.
    rig.field->setCaretPosition(5);
    EXPECT_TRUE(near(paint(*rig.field, false), column, middle, kFieldColour));
    rig.field->setHighlightedRegion({ 3, 5 });
    EXPECT_TRUE(near(paint(*rig.field, true), column, middle, kFieldColour));
    rig.field->mReadOnly = true;
    rig.field->setCaretPosition(5);
    EXPECT_TRUE(near(paint(*rig.field, true), column, middle, kFieldColour));
}

} // namespace text_editor_paint_window_test
