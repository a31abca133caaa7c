// The text block: runs appended into one paragraph, each in the style current
// at its call, the hand-over that empties the block, painting only handed-over
// paragraphs, and the dialog title built from it.

#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/text/WMKTextBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace text_block_window_test {

namespace
{

using namespace forms_test_support;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class TextBlockTest : public FormsTest
{
};

/** The columns of pixels that are mostly of one colour channel (0 blue, 1 green, 2 red) and opaque enough. */
InkBox channelInk(Raster const& raster, int channel)
{
    InkBox box;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
        {
            auto const p = raster.at(x, y);
            // Stored in the order of the channel numbers, so the two other channels are found by
            // stepping on modulo 3: for red, 2, they are 0 and 1.
            int const c[3] = { p.b, p.g, p.r };
            bool const dominant = p.a > 128 && c[channel] > 200 && c[(channel + 1) % 3] < 60 && c[(channel + 2) % 3] < 60;
            if (!dominant)
                continue;
            // The first hit fills the whole box, and later hits widen it sideways only, so callers
            // should read just left, right and any. Right is exclusive: hits at columns 5 and 9
            // give 5 and 10.
            if (!box.any)
                box = { x, y, x + 1, y + 1, true };
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
        }
    return box;
}

} // namespace

TEST_F(TextBlockTest, TwoAddTextCallsMakeOneParagraphWithAdjacentRuns)
{
    auto block = std::make_shared<juce::WMKTextBlock>();
    block->addText("ab");
    auto* const first = block->mParagraph.get();
    block->addText("cd");
    // The second call must append to the paragraph the first one made, not replace it.
    ASSERT_EQ(block->mParagraph.get(), first);
    // addText only collects runs; the owner lays the paragraph out before its measures can be
    // read.
    block->mParagraph->layout(200.0f);

    juce::WMKParagraph joined;
    joined.reset(false);
    joined.addText("abcd", block->mTextStyle);
    joined.layout(200.0f);

    // Nothing was put between the runs: "abcd" is one word of the same width.
    auto const word = block->mParagraph->mParagraph->getWordBoundary(1);
    // The word around index 1 spans 0 to 4, across the join at 2. A space or break between the
    // runs would have ended it there.
    EXPECT_EQ(word.start, 0u);
    EXPECT_EQ(word.end, 4u);
    EXPECT_FLOAT_EQ(block->mParagraph->mParagraph->getLongestLine(), joined.mParagraph->getLongestLine());
    EXPECT_FLOAT_EQ(block->mParagraph->mParagraph->getHeight(), joined.mParagraph->getHeight());
}

TEST_F(TextBlockTest, EachRunTakesTheStyleOfItsCall)
{
    auto block = std::make_shared<juce::WMKTextBlock>();
    block->setSize(300, 40);
    // addText takes the block's current style at the call, so the colour has to be set before each
    // run.
    block->mTextStyle.colour = 0xff0000ff;
    block->addText("BLUE ");
    block->mTextStyle.colour = 0xffff0000;
    block->addText("RED");
    // After the last call a change reaches no run.
    block->mTextStyle.colour = 0xff00ff00;
    // Layout goes before the hand-over: the move empties the block's pointer, and the painter
    // shows only a laid-out paragraph.
    block->mParagraph->layout(300.0f);
    block->mPainter->setParagraph(std::move(block->mParagraph));

    Raster const raster = paintOnce(*block);
    text_style_test_support::savePng(raster, "forms-text-block-runs");
    InkBox const blue = channelInk(raster, 0);
    InkBox const red = channelInk(raster, 2);
    ASSERT_TRUE(blue.any);
    ASSERT_TRUE(red.any);
    // Right is one past the last blue column, so this also asks for a gap between the words, which
    // the trailing space of the first run leaves.
    EXPECT_LT(blue.right, red.left);
    EXPECT_FALSE(channelInk(raster, 1).any);
}

TEST_F(TextBlockTest, HandOverEmptiesTheBlockAndTheNextTextStartsAFreshParagraph)
{
    auto block = std::make_shared<juce::WMKTextBlock>();
    block->setSize(200, 30);
    block->addText("Shown");
    // A second owner of the paragraph, so the test can still inspect it once the block's own
    // pointer has been moved away.
    auto const shown = block->mParagraph;
    shown->layout(200.0f);
    block->mPainter->setParagraph(std::move(block->mParagraph));
    EXPECT_EQ(block->mParagraph, nullptr);
    EXPECT_EQ(block->mPainter->mParagraph.load(), shown);

    block->addText("Next");
    ASSERT_NE(block->mParagraph, nullptr);
    EXPECT_NE(block->mParagraph, shown);
    // The published paragraph kept its one run: it still lays out as before.
    EXPECT_FALSE(shown->mEmpty);
    auto const boundary = shown->mParagraph->getWordBoundary(0);
    EXPECT_EQ(boundary.end, 5u);
    // A run added after the layout would have made the paragraph unfit to draw, so the flag still
    // standing shows that "Next" went elsewhere.
    EXPECT_TRUE(shown->mLaidOut);
}

TEST_F(TextBlockTest, AParagraphTheOwnerMadeEmptyIsResetBeforeTheFirstRun)
{
    auto block = std::make_shared<juce::WMKTextBlock>();
    auto const fresh = std::make_shared<juce::WMKParagraph>();
    // This paragraph was never reset and would drop any text given to it directly, so the block
    // has to reset it before adding the run.
    block->mParagraph = fresh;
    block->addText("Kept");
    EXPECT_EQ(block->mParagraph, fresh);
    EXPECT_FALSE(fresh->mEmpty) << "the run was added, not ignored for want of a reset";
}

TEST_F(TextBlockTest, PaintsOnlyALaidOutParagraphThatWasHandedOver)
{
    auto block = std::make_shared<juce::WMKTextBlock>();
    block->setSize(200, 30);
    EXPECT_FALSE(inkBox(paintOnce(*block)).any) << "new block";

    block->addText("Kept back");
    block->mParagraph->layout(200.0f);
    EXPECT_FALSE(inkBox(paintOnce(*block)).any) << "built, never handed over";

    // Has text but no layout, unlike the block's own paragraph, so the painter must skip it
    // without throwing.
    auto unlaid = std::make_shared<juce::WMKParagraph>();
    unlaid->reset(false);
    unlaid->addText("Not laid out", block->mTextStyle);
    block->mPainter->setParagraph(std::move(unlaid));
    EXPECT_FALSE(inkBox(paintOnce(*block)).any) << "handed over without a layout";

    // Replaces the skipped paragraph with the one laid out earlier and unchanged since, so ink now
    // appears on the same block.
    block->mPainter->setParagraph(std::move(block->mParagraph));
    InkBox const ink = inkBox(paintOnce(*block));
    ASSERT_TRUE(ink.any) << "handed over";
    EXPECT_LT(ink.left, 3);
}

TEST_F(TextBlockTest, TitleIsAsTallAsItsWrappedLinesPlusTwelve)
{
    struct Case
    {
        char const* text;
        int lines;
    };
    // The second literal is split after \x9c because the A that follows is a hex digit and would
    // be read as part of the escape.
    for (Case const c : { Case{ "Delete", 1 },
                          Case{ "Delete \xe2\x80\x9c" "A preset with a name far too long for one line\xe2\x80\x9d?", 2 } })
    {
        auto dialog = std::make_shared<TestDialog>();
        dialog->makeTitle(juce::String::fromUTF8(c.text));
        ASSERT_EQ(dialog->mItems.size(), 1u);
        auto const title = std::dynamic_pointer_cast<juce::WMKTextBlock>(dialog->mItems.back());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->mParagraph, nullptr) << "handed to the painter";
        auto const shown = title->mPainter->mParagraph.load();
        ASSERT_NE(shown, nullptr);

        // The same text in the title's style, measured on one line and at 280.
        juce::WMKParagraph one;
        one.reset(false);
        one.addText(c.text, juce::WMKTextStyle(2, 0xffffffff, 1, 0xff111111, 0, 17.0f));
        // Wide enough that even the long title stays on one line, which gives the height of a
        // single line.
        one.layout(100000.0f);
        float const lineHeight = one.mParagraph->getHeight();
        float const height = shown->mParagraph->getHeight();
        EXPECT_NEAR(height, lineHeight * static_cast<float>(c.lines), 0.5f * lineHeight) << c.text;

        // The cast drops the fraction after the 12 is added: a height of 20.6 gives 32.6 and so
        // 32.
        EXPECT_EQ(title->getBounds(), juce::Rectangle<int>(0, 0, 280, static_cast<int>(height + 12.0f))) << c.text;
        EXPECT_EQ(shown->mLayoutWidth, 280.0f);
        EXPECT_EQ(shown->mJustification, 1);
        EXPECT_TRUE(title->scaffold->dirty.load());
    }
}

} // namespace text_block_window_test
