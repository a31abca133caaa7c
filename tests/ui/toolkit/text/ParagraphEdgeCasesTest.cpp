// Paragraphs and shaped lines at their edges, as one table: when layout
// rebuilds, the ellipsis, placement of the layout box, families of ids out of
// range, paragraph lists by justification, the narrow numbers' features,
// outlines and text placed on an area's bottom. Then the refusal to draw a
// paragraph changed since its layout.

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/text/WMKParagraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace paragraph_edge_cases_test {

using namespace text_style_test_support;

namespace
{

// Returns the paragraph with its one run added but not laid out, so mParagraph has nothing to read
// and draw has nothing valid to paint until the caller runs layout with a width.
juce::WMKParagraph paragraphOf(std::string const& text, int fontId, float size, int justification = 0,
                               bool ellipsis = false)
{
    installFonts(); // before the shared font collection asks for the typefaces
    juce::WMKParagraph paragraph;
    // The reset has to come first: a paragraph that was never reset ignores addText and stays
    // empty, as the last test of this file checks.
    paragraph.reset(ellipsis);
    paragraph.addText(text, styleOf(fontId, size, justification));
    return paragraph;
}

/** The columns [first, last] holding ink (alpha of 8 or more), or {-1, -1}. */
std::pair<int, int> inkedColumns(Raster const& raster)
{
    // -1 stands for no ink yet. A blank raster returns it for both ends, so a check such as first
    // >= 10 fails on a blank picture too.
    int first = -1, last = -1;
    for (int x = 0; x < raster.width(); ++x)
        for (int y = 0; y < raster.height(); ++y)
            if (raster.alpha(x, y) >= 8)
            {
                // Columns are visited from left to right, so first is set once while last moves on
                // with each inked column. Ink in columns 12, 13 and 40 gives {12, 40}.
                if (first < 0)
                    first = x;
                last = x;
                // One inked pixel settles the column; the rows below it cannot change the result.
                break;
            }
    return { first, last };
}

/** Pixels whose red exceeds both other channels by 60. */
int reddish(Raster const& raster)
{
    int count = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
        {
            auto const p = raster.at(x, y);
            // The comparison adds 0 or 1. Red 200 with green 20 and blue 30 counts; red 200 with
            // green 150 does not, as 200 is not above 210.
            count += p.r > p.g + 60 && p.r > p.b + 60;
        }
    return count;
}

/** Columns of at least half coverage along one row. */
int coveredColumns(Raster const& raster, int y)
{
    int count = 0;
    for (int x = 0; x < raster.width(); ++x)
        count += raster.alpha(x, y) >= 128;
    return count;
}

// The yardstick for the height checks: a width of 1000 keeps the two letters on one line, so the
// paragraph's height is that of a single line in this font and size.
float oneLineHeight(int fontId, float size)
{
    juce::WMKParagraph p = paragraphOf("Ag", fontId, size);
    p.layout(1000.0f);
    return p.mParagraph->getHeight();
}

} // namespace

TEST(ParagraphEdgeCasesTest, Table)
{
    struct Case
    {
        char const* name;
        // A void function, because a failed ASSERT leaves its function with a plain return. Inside
        // a lambda it ends that case alone and the table goes on with the next one.
        std::function<void()> check;
    };
    Case const cases[] = {
        { "layout at the same width builds once, at another width again",
          [] {
              juce::WMKParagraph p = paragraphOf("Warm tape drive", 0, 16.0f);
              p.layout(300.0f);
              auto const* first = p.mParagraph.get();
              ASSERT_NE(first, nullptr);
              p.layout(300.0f);
              // The same address means the second layout kept the built paragraph instead of
              // making another.
              EXPECT_EQ(p.mParagraph.get(), first);
              p.layout(200.0f);
              EXPECT_NE(p.mParagraph.get(), first);
              EXPECT_FLOAT_EQ(p.mLayoutWidth, 200.0f);
              // More text at the same width builds again.
              auto const* second = p.mParagraph.get();
              p.addText(" more", styleOf(0, 16.0f));
              p.layout(200.0f);
              EXPECT_NE(p.mParagraph.get(), second);
          } },
        { "with the ellipsis, long text lays out as one line within the width",
          [] {
              std::string const text = "A very long preset name that cannot fit in the row at all";
              juce::WMKParagraph p = paragraphOf(text, 0, 16.0f, 0, true);
              p.layout(120.0f);
              // Half a pixel of tolerance is far less than a line, so a second line could not
              // pass.
              EXPECT_NEAR(p.mParagraph->getHeight(), oneLineHeight(0, 16.0f), 0.5f);
              EXPECT_LE(p.mParagraph->getLongestLine(), 120.0f);
              Raster raster(300, 60);
              // The area runs from x = 10 to 130, the same 120 wide as the layout, which gives the
              // ink limits checked below.
              p.draw(raster.canvas(), 0, 0, SkRect::MakeXYWH(10.0f, 10.0f, 120.0f, 40.0f));
              auto const [first, last] = inkedColumns(raster);
              EXPECT_GE(first, 10);
              EXPECT_LE(last, 130);
              EXPECT_GT(last, 100); // cut, not dropped
              // Without the ellipsis the same text wraps.
              juce::WMKParagraph wrapped = paragraphOf(text, 0, 16.0f, 0, false);
              wrapped.layout(120.0f);
              // Above two and a half line heights means at least three lines, so the one line
              // above is owed to the ellipsis flag and not to a short text.
              EXPECT_GT(wrapped.mParagraph->getHeight(), 2.5f * oneLineHeight(0, 16.0f));
          } },
        { "horizontal placement 2 puts the layout box on the area's right, whatever the line alignment",
          [] {
              // Justification aligns the line inside the 150 wide layout box, while the placement
              // passed to draw moves the whole box. Both alignments must therefore give the same
              // box position.
              for (int justification : { 0, 1 })
              {
                  juce::WMKParagraph p = paragraphOf("Tube", 0, 20.0f, justification);
                  p.layout(150.0f);
                  Raster placed(260, 60), reference(260, 60);
                  p.draw(placed.canvas(), 2, 0, SkRect::MakeXYWH(30.0f, 5.0f, 200.0f, 50.0f));
                  // The area ends at 30 + 200 = 230, so a box 150 wide starts at 80, which is 50
                  // right of the area's left. Painting the built paragraph there directly gives
                  // the picture to match byte for byte.
                  p.mParagraph->paint(reference.canvas(), 30.0f + 50.0f, 5.0f);
                  EXPECT_EQ(placed.memory(), reference.memory()) << "justification " << justification;
                  // Two blank rasters would also be equal, so the placed one must hold real ink.
                  EXPECT_GT(ink(placed), 1000.0);
              }
              // Vertical placements 0, 2 and centred, and the draw offset.
              juce::WMKParagraph p = paragraphOf("Tube", 0, 20.0f);
              p.layout(150.0f);
              p.mDrawOffset = SkPoint{ 3.0f, 4.0f };
              float const h = p.mParagraph->getHeight();
              SkRect const area = SkRect::MakeXYWH(30.0f, 5.0f, 200.0f, 100.0f);
              // h and v are the placement codes given to draw; x and y are the top left corner
              // expected for the layout box before the draw offset is added.
              struct Placement { int h, v; float x, y; };
              // With the box 150 wide in an area of 200, centring leaves 25 on the left: 30 + 25 =
              // 55. Vertically the area spans 5 to 105, so placement 2 starts at 105 - h and the
              // centred one at 55 - h / 2.
              for (Placement const& at : { Placement{ 0, 0, 30.0f, 5.0f }, Placement{ 0, 2, 30.0f, 105.0f - h },
                                           Placement{ 1, 1, 55.0f, 55.0f - h * 0.5f } })
              {
                  Raster placed(260, 120), reference(260, 120);
                  p.draw(placed.canvas(), at.h, at.v, area);
                  // The draw offset of (3, 4) is added after the placement, whichever placement is
                  // used.
                  p.mParagraph->paint(reference.canvas(), at.x + 3.0f, at.y + 4.0f);
                  EXPECT_EQ(placed.memory(), reference.memory()) << "placement " << at.h << ", " << at.v;
              }
          } },
        { "font id 14 and a negative id use the family of id 0",
          [] {
              // Whole rasters are compared, so two ids count as the same family only when every
              // pixel agrees.
              auto drawn = [](int id) {
                  juce::WMKParagraph p = paragraphOf("Drive 12.5", id, 24.0f);
                  p.layout(200.0f);
                  Raster raster(220, 50);
                  p.draw(raster.canvas(), 0, 0, SkRect::MakeWH(220.0f, 50.0f));
                  return raster.memory();
              };
              auto const regular = drawn(0);
              EXPECT_EQ(drawn(14), regular);
              EXPECT_EQ(drawn(-1), regular);
              // Id 2 must look different, or the equalities above would hold even if draw ignored
              // the id.
              EXPECT_NE(drawn(2), regular);
          } },
        { "a paragraph list keeps equal justifications together and starts anew on a change",
          [] {
              juce::WMKParagraphList list;
              list.colour = 0xff00ff00;
              juce::WMKTextStyle left = styleOf(0, 14.0f, 0);
              juce::WMKTextStyle centred = styleOf(0, 14.0f, 1);
              list.addText("Input ", left);
              list.addText("-6 dB", left);
              // addText writes the list's colour into the style it is handed, so the caller's own
              // object changes and is not just read.
              EXPECT_EQ(left.colour, 0xff00ff00u);
              ASSERT_EQ(list.paragraphs.size(), 1u);
              list.addText("Centred", centred);
              ASSERT_EQ(list.paragraphs.size(), 2u);
              EXPECT_EQ(list.paragraphs[1].mJustification, 1);
              // An empty text after a change leaves an empty paragraph, reused by the next change.
              list.addText("", left);
              ASSERT_EQ(list.paragraphs.size(), 3u);
              EXPECT_TRUE(list.paragraphs[2].mEmpty);
              juce::WMKTextStyle right = styleOf(0, 14.0f, 2);
              list.addText("Right", right);
              // The change from justification 0 to 2 adds no fourth paragraph, since the last one
              // was still empty and could take the new justification.
              ASSERT_EQ(list.paragraphs.size(), 3u);
              EXPECT_FALSE(list.paragraphs[2].mEmpty);
              // Both pieces of the first paragraph are in it, in the list's colour.
              list.paragraphs[0].layout(400.0f);
              juce::WMKParagraph alone = paragraphOf("Input ", 0, 14.0f);
              alone.layout(400.0f);
              // The first paragraph must be clearly wider than "Input " alone, which shows that
              // the second piece joined the same line.
              EXPECT_GT(list.paragraphs[0].mParagraph->getLongestLine(), alone.mParagraph->getLongestLine() + 20.0f);
              Raster raster(400, 40);
              list.paragraphs[0].draw(raster.canvas(), 0, 0, SkRect::MakeWH(400.0f, 40.0f));
              int green = 0, other = 0;
              for (int y = 0; y < raster.height(); ++y)
                  for (int x = 0; x < raster.width(); ++x)
                  {
                      auto const p = raster.at(x, y);
                      if (p.a > 64)
                          (p.g >= p.a - 2 && p.r <= 2 && p.b <= 2 ? green : other)++;
                  }
              EXPECT_GT(green, 100);
              EXPECT_EQ(other, 0);
          } },
        { "a line of font id 5 takes 'ss01' and neither tabular figures nor kerning",
          [] {
              // Half a pixel of margin keeps rounding from passing as a narrower set of zeros.
              EXPECT_LT(advanceOf("0000", 5, 30.0f), advanceOf("0000", 4, 30.0f) - 0.5f);
              // Tabular figures would make four ones as wide as four zeros, so a clear difference
              // shows that feature is off for this id.
              EXPECT_LT(advanceOf("1111", 5, 30.0f), advanceOf("0000", 5, 30.0f) - 0.5f);
          } },
        { "outline width 2 strokes 2 wide in the outline colour under the fill; width 0 fills only",
          [] {
              auto drawn = [](int outlineWidth) {
                  // Blue fill and red outline share no channel, so each pixel tells which of the
                  // two covers it.
                  juce::WMKTextStyle const style(0, 0xff0000ff, 0, 0xffff0000, outlineWidth, 80.0f);
                  Raster raster(120, 100);
                  // An empty area leaves the line where it was shaped, with the baseline at y =
                  // 80. Row 50, read below, is then 30 above the baseline and crosses the stem.
                  shaped("I", style, SkPoint{ 30.0f, 80.0f }).draw(raster.canvas(), {}, SkRect::MakeEmpty());
                  return raster;
              };
              Raster const plain = drawn(0);
              Raster const outlined = drawn(2);
              EXPECT_EQ(reddish(plain), 0);
              EXPECT_GT(reddish(outlined), 100);
              // One pixel more on each side of the stem; its middle still the fill's blue.
              EXPECT_EQ(coveredColumns(outlined, 50) - coveredColumns(plain, 50), 2);
              auto const [first, last] = inkedColumns(plain);
              auto const middle = outlined.at((first + last) / 2, 50);
              EXPECT_EQ(middle.b, 255);
              EXPECT_EQ(middle.r, 0);
              // The fill covers the inner half of the stroke: its edge pixel is mostly blue.
              int edge = 0;
              // Walks to the first column at least half covered without the outline, which is the
              // stem's left edge. It relies on row 50 crossing the stem to have a column to stop
              // at.
              while (plain.alpha(edge, 50) < 128)
                  ++edge;
              auto const atEdge = outlined.at(edge, 50);
              // Blue wins here only if the fill is painted after the stroke; the other order would
              // leave this pixel mostly red.
              EXPECT_GT(atEdge.b, atEdge.r + 40);
          } },
        { "drawTextInRect with vertical placement 2 puts the baseline on the area's bottom",
          [] {
              Raster raster(200, 100);
              SkRect const area = SkRect::MakeLTRB(20.0f, 10.0f, 180.0f, 80.0f);
              juce::WMKHelpers::drawTextInRect(raster.canvas(), "HHH", styleOf(0, 30.0f, 1), 2, area);
              // Capital H stands flat on the baseline with nothing below it, so ink in rows 78 and
              // 79 and almost none from 80 down fixes the baseline at the area's bottom.
              EXPECT_GT(ink(raster, 0, 78, -1, 80), 2000.0); // the letters' feet
              EXPECT_LT(ink(raster, 0, 80, -1, -1), 50.0);
              EXPECT_NEAR(centroidX(raster), area.centerX(), 1.0);
              // Any other placement centres the cap height in the area.
              Raster centred(200, 100);
              juce::WMKHelpers::drawTextInRect(centred.canvas(), "HHH", styleOf(0, 30.0f, 1), 0, area);
              juce::WMKShapedText const line = shaped("HHH", styleOf(0, 30.0f, 1));
              // The bounds of a line reach from cap height to baseline, so half their height below
              // the area's centre is the baseline. With the centre at 45, a height of 21 would
              // give 55.5, rounded to row 56.
              int const baseline = static_cast<int>(std::lround(area.centerY() + line.bounds.height() * 0.5f));
              EXPECT_GT(ink(centred, 0, baseline - 2, -1, baseline), 2000.0);
              EXPECT_LT(ink(centred, 0, baseline, -1, -1), 50.0);
          } },
    };
    for (Case const& c : cases)
    {
        // Adds the case's name to each failure inside its check, as all the cases report under one
        // test.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(ParagraphEdgeCasesTest, DrawingAParagraphChangedSinceItsLayoutIsRefused)
{
    juce::WMKParagraph p = paragraphOf("Tape", 0, 16.0f);
    p.layout(100.0f);
    p.addText(" bias", styleOf(0, 16.0f));
    Raster raster(120, 40);
    // Caught by hand so that the message can be compared too; another runtime_error would not pass
    // for this refusal.
    try
    {
        p.draw(raster.canvas(), 0, 0, SkRect::MakeWH(120.0f, 40.0f));
        FAIL() << "drawn without a layout";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
    }
    // The refusal comes before any painting: the raster must not hold part of the old layout.
    EXPECT_EQ(ink(raster), 0.0);
    // A new layout takes in the added text and makes the paragraph fit to draw again.
    p.layout(100.0f);
    EXPECT_NO_THROW(p.draw(raster.canvas(), 0, 0, SkRect::MakeWH(120.0f, 40.0f)));
    EXPECT_GT(ink(raster), 500.0);

    // Empty paragraphs and text before any reset draw nothing and throw nothing.
    juce::WMKParagraph never;
    never.addText("ignored", styleOf(0, 16.0f));
    EXPECT_TRUE(never.mEmpty);
    never.layout(100.0f);
    // With no text accepted, layout builds nothing, and draw has to cope with the null paragraph.
    EXPECT_EQ(never.mParagraph, nullptr);
    juce::WMKParagraph empty;
    // The other way to be empty: reset was called, but no text followed.
    empty.reset(false);
    empty.layout(100.0f);
    Raster untouched(120, 40);
    EXPECT_NO_THROW(never.draw(untouched.canvas(), 0, 0, SkRect::MakeWH(120.0f, 40.0f)));
    EXPECT_NO_THROW(empty.draw(untouched.canvas(), 0, 0, SkRect::MakeWH(120.0f, 40.0f)));
    EXPECT_EQ(ink(untouched), 0.0);
}

} // namespace paragraph_edge_cases_test
