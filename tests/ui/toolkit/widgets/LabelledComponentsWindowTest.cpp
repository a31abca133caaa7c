// The labelled rows (check box and text field) the dialog builds, their
// caption painter, the message line, and the clickable link's painting and
// cursor.

#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"
#include "ui/toolkit/widgets/WMKComponentWithLabel.h"
#include "ui/toolkit/widgets/WMKTextEditorWithLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace labelled_components_window_test {

namespace
{

using namespace forms_test_support;
using LabelledBox = juce::WMKComponentWithLabel<juce::WMKTextButton>;

class LabelledComponentsTest : public FormsTest
{
};

// The same caption box serves both kinds of row, although their widgets start at different places:
// 12 px after its right edge for the check box (108) and 8 px for the text field (104).
juce::Rectangle<int> const kCaptionBox(0, 4, 96, 26);

/** A labelled check box painted alone (its caption painter), optional or not. */
Raster captionOf(std::string const& label, bool optional)
{
    auto const row = std::make_shared<LabelledBox>(std::make_shared<juce::WMKTextButton>(0, 2), 108, label, optional);
    return paintOnce(*row);
}

} // namespace

TEST_F(LabelledComponentsTest, BuildersPlaceTheWidgetsAndFillTheFocusList)
{
    // The builders return the rows without adding them to the dialog's items, yet they do enter
    // the inner widgets in the focus list. A caller that drops a row therefore still leaves its
    // widget in mFocusOrder.
    auto dialog = std::make_shared<TestDialog>();
    auto const boxRow = dialog->makeButtonWithLabel("Make Default");
    auto const fieldRow = dialog->makeTextEditorWithLabel("Preset Name", true);
    EXPECT_TRUE(dialog->mItems.empty()) << "rows go to the caller";

    auto const& box = *boxRow->mComponent;
    EXPECT_EQ(boxRow->getBounds(), juce::Rectangle<int>(0, 0, 300, 34));
    // The box fills the rest of the row: 108 + 192 = 300 across, and 4 + 26 + 4 = 34 down. The
    // text field has the same 192 x 26 but starts at 104, which makes its row 296 wide.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(108, 4, 192, 26));
    EXPECT_EQ(box.getParentComponent(), boxRow.get());
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.numStates(), 2u);
    EXPECT_TRUE(box.mCycleOnClick);
    EXPECT_TRUE(box.getWantsKeyboardFocus());
    EXPECT_TRUE(box.getMouseClickGrabsKeyboardFocus());
    // Copies the painter's staged data out in one go, so both checks below look at the same state.
    auto const staged = *boxRow->mComponent->mPainter->mData.read();
    EXPECT_EQ(staged.shape, 2);
    EXPECT_TRUE(staged.outline);
    EXPECT_EQ(boxRow->mPainter->mLabel, "Make Default");
    EXPECT_FALSE(boxRow->mPainter->mOptional);
    EXPECT_EQ(boxRow->mPainter->mLabelBounds, kCaptionBox);

    auto const& field = *fieldRow->mEditor;
    // The row reaches its one field through two members: mComponent, which the check box row has
    // as well, and mEditor, which gives access to the editor's own methods. They must keep
    // pointing at the same object.
    EXPECT_EQ(fieldRow->mComponent, fieldRow->mEditor);
    EXPECT_EQ(fieldRow->getBounds(), juce::Rectangle<int>(0, 0, 296, 34));
    EXPECT_EQ(field.getBounds(), juce::Rectangle<int>(104, 4, 192, 26));
    EXPECT_EQ(field.getParentComponent(), fieldRow.get());
    EXPECT_EQ(field.mTextStyle.fontId, 0);
    EXPECT_EQ(field.mTextStyle.size, 18.0f);
    EXPECT_EQ(field.mTextStyle.justification, 0);
    EXPECT_EQ(field.mTextStyle.colour, 0xffffffffu);
    EXPECT_EQ(field.scaffold->findColour(0x1000200), 0xff6c1339u) << "the dialog's 0x3000002";
    // With this flag off the field reports the two keys as unhandled, so keyPressed() returns
    // false and JUCE offers them to the parent components.
    EXPECT_FALSE(field.mConsumeReturnAndEscape);
    // Return and Escape go on to the dialog.
    EXPECT_FALSE(fieldRow->mEditor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_FALSE(fieldRow->mEditor->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(fieldRow->mPainter->mLabel, "Preset Name");
    EXPECT_TRUE(fieldRow->mPainter->mOptional);
    EXPECT_EQ(fieldRow->mPainter->mLabelBounds, kCaptionBox);

    // The list follows the order in which the rows were made, and it holds the box and the field
    // themselves, not the rows around them.
    ASSERT_EQ(dialog->mFocusOrder.size(), 2u);
    EXPECT_EQ(dialog->mFocusOrder[0].get(), boxRow->mComponent.get());
    EXPECT_EQ(dialog->mFocusOrder[1].get(), fieldRow->mEditor.get());
}

TEST_F(LabelledComponentsTest, FieldTakesTheDialogsOwnColour)
{
    auto dialog = std::make_shared<TestDialog>();
    // This differs from the 0xff6c1339 that a dialog left alone hands on, so the field can have
    // got it only from this dialog's scaffold.
    dialog->scaffold->setColour(0x3000002, 0xff123456);
    auto const row = dialog->makeTextEditorWithLabel("Notes", false);
    EXPECT_EQ(row->mEditor->scaffold->findColour(0x1000200), 0xff123456u);
}

TEST_F(LabelledComponentsTest, OptionalMarkIsSmallAndEndsAtTheCaptionBoxRightEdge)
{
    // "Name" is short enough to end in the left half of the 96 px box, which leaves clear space
    // between the caption and the mark so that each can be measured by itself.
    Raster const plain = captionOf("Name", false);
    Raster const marked = captionOf("Name", true);
    text_style_test_support::savePng(marked, "forms-caption-optional");

    InkBox const caption = inkBox(plain);
    ASSERT_TRUE(caption.any);
    EXPECT_LE(caption.left, 2);
    EXPECT_LT(caption.right, 48) << "only the caption, at the left";
    EXPECT_GE(caption.top, kCaptionBox.getY());
    EXPECT_LE(caption.bottom, kCaptionBox.getBottom());

    // Starts 4 px past the caption's last ink, so the box found belongs to the mark alone.
    InkBox const mark = inkBox(marked, caption.right + 4);
    ASSERT_TRUE(mark.any);
    // The mark's advance ends at 96; antialiasing may touch that last column.
    EXPECT_LE(mark.right, 97);
    // The lower limit leaves 2 px for the blank space after the last letter. A mark drawn
    // left-aligned or right behind the caption would end well short of it.
    EXPECT_GE(mark.right, 94);
    // Size 10 against the caption's 14: the mark's capitals are about 10/14 as tall.
    int const captionHeight = caption.bottom - caption.top;
    int const markHeight = inkBox(captionOf("O", true), 60).bottom - inkBox(captionOf("O", true), 60).top;
    // The tolerance accepts ratios from about 0.51 to 0.91. A mark drawn at the caption's own size
    // would give about 1 and fail.
    EXPECT_NEAR(static_cast<double>(markHeight) / captionHeight, 10.0 / 14.0, 0.2);
    // The caption is drawn the same with or without the mark.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < caption.right; ++x)
            ASSERT_EQ(plain.alpha(x, y), marked.alpha(x, y)) << x << "," << y;
}

TEST_F(LabelledComponentsTest, LabelledCheckBoxReportsTheCheckBoxesAnimationStep)
{
    // The test keeps its own pointer to the box, so it can stage changes on the box directly and
    // then see whether the row passes the step on.
    auto const box = std::make_shared<juce::WMKTextButton>(0, 2);
    LabelledBox row(box, 108, "Make Default", false);
    // Quiet the box: its first step, then the render thread's advance ends the records' initial runs.
    box->updateAnimations(false);
    for (auto& record : box->mPainter->animations)
        record.advance();
    // The row has nothing to animate itself; its answer is the box's. False is possible only
    // because the box was brought to rest above.
    EXPECT_FALSE(row.updateAnimations(false));
    EXPECT_TRUE(row.updateAnimations(true)) << "force reaches the box";

    box->mRepaintPending = true;
    EXPECT_TRUE(row.updateAnimations(false));
    EXPECT_FALSE(box->mRepaintPending) << "the box's own step ran";

    // The tick's press animation: running records keep the row animating.
    box->setState(1, true);
    EXPECT_TRUE(row.updateAnimations(false));

    // A row whose widget has been taken away must answer false, even when forced, instead of
    // following the empty pointer.
    row.mComponent.reset();
    EXPECT_FALSE(row.updateAnimations(true));
}

TEST_F(LabelledComponentsTest, MessageBlockSitsBelowAGapOfTen)
{
    auto dialog = std::make_shared<TestDialog>();
    dialog->makeMessageBlock();
    auto const first = dialog->mMessageBlock;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(0, 10, 220, 30));
    EXPECT_EQ(dialog->mItems.back(), first);
    EXPECT_EQ(first->mTextStyle.fontId, 1);
    EXPECT_EQ(first->mTextStyle.size, 14.0f);

    // A second call makes a new block, appends it, and moves mMessageBlock on to it, so that
    // member refers to the newest block only.
    dialog->makeMessageBlock();
    EXPECT_NE(dialog->mMessageBlock, first);
    EXPECT_EQ(dialog->mItems.back(), dialog->mMessageBlock);
}

TEST_F(LabelledComponentsTest, LinkShowsNothingBeforeItsFirstText)
{
    juce::WMKClickableLink link;
    // The link gets a real area, so the lack of ink comes from the missing text and not from
    // having nowhere to draw.
    link.setSize(60, 30);
    EXPECT_FALSE(inkBox(paintOnce(link)).any);
}

TEST_F(LabelledComponentsTest, LinkShapesOnlyTheLastTextSetBeforeAPaint)
{
    juce::WMKClickableLink link;
    link.setSize(120, 30);
    // Two texts are set with no paint between them. Setting only marks the text as changed; the
    // shaping waits for the paint, which then finds just the second one and clears the mark.
    link.setLink("First", "https://example.com/1");
    link.setLink("Second", "https://example.com/2");
    EXPECT_TRUE(link.scaffold->dirty.load());
    paintOnce(link);
    EXPECT_EQ(link.mPainter->mShapedText.text, "Second");
    EXPECT_FALSE(link.mPainter->mTextChanged.load());
    EXPECT_EQ(link.url().toString(true), "https://example.com/2");
}

TEST_F(LabelledComponentsTest, LinkUnderlineIsTwoPixelsOfFaintWhiteThreeBelowTheBaseline)
{
    juce::WMKClickableLink link;
    link.setSize(120, 40);
    link.setLink("Help", "");
    Raster const raster = paintOnce(link);
    text_style_test_support::savePng(raster, "forms-link");
    // These bounds are relative to the baseline, so fTop is negative for text standing above it.
    // With a top of -10 and a height of 10, the baseline below comes to 20 + 10 - 5 - 2 = 23, and
    // the underline is centred on 26, covering 25 to 27.
    SkRect const bounds = link.mPainter->mShapedText.bounds;
    ASSERT_FALSE(bounds.isEmpty()) << "the text is drawn even without an address";

    // Where the painter puts the baseline: centred on the text's box, 2 px up.
    float const baseline = 20.0f - bounds.fTop - bounds.height() / 2.0f - 2.0f;
    // 60 is half the link's width of 120, just as the 20 in the baseline is half its height of 40.
    float const left = 60.0f - bounds.width() / 2.0f;
    // A column through the underline below the gap between "H" and "e" has no glyph ink under the baseline.
    int const x = static_cast<int>(std::lround(left + bounds.width() * 0.5f));
    // The underline can fall between pixel rows, so no single row is sure to show its thickness.
    // The sum of the alphas gives thickness times opacity however the rows share it. With the
    // baseline at 23.3, rows 25, 26 and 27 are covered by 0.7, 1 and 0.3, which adds up to 2 x 85
    // = 170, and the weighted centre is 26.3, 3 below the baseline.
    double sum = 0.0, weighted = 0.0;
    // Starts one row below the baseline's own, because that row can still hold the feet of the
    // letters.
    for (int y = static_cast<int>(baseline) + 1; y < raster.height(); ++y)
    {
        auto const p = raster.at(x, y);
        sum += p.a;
        weighted += p.a * (y + 0.5);
        // Premultiplied white: every channel equals alpha.
        EXPECT_EQ(p.r, p.a);
        // A higher value would mean that something else, such as glyph ink, overlaps the underline
        // in this column and would spoil both sums.
        EXPECT_LE(p.a, 0x55);
    }
    EXPECT_NEAR(sum, 2.0 * 0x55, 4.0) << "2 px at alpha 0x55";
    EXPECT_NEAR(weighted / sum, baseline + 3.0, 0.1) << "centred 3 px below the baseline";

    // Nothing underlined beyond the text's ends.
    int const y = static_cast<int>(baseline + 3.0f);
    // The row holding the underline's centre is fully covered by its 2 px, so any overhang would
    // show here. The 3 px step past each end stays clear of antialiased edge pixels.
    EXPECT_EQ(raster.alpha(static_cast<int>(left) - 3, y), 0);
    EXPECT_EQ(raster.alpha(static_cast<int>(left + bounds.width()) + 3, y), 0);
}

TEST_F(LabelledComponentsTest, LinkShowsThePointingHand)
{
    juce::WMKClickableLink link;
    link.setSize(60, 30);
    // The hand is set by mouseMove() and not on construction, so the link has to receive a move
    // before the cursor changes.
    EXPECT_FALSE(link.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    link.mouseMove(forms_test_support::mouseEventOn(link, { 10.0f, 10.0f }));
    EXPECT_TRUE(link.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
}

} // namespace labelled_components_window_test
