// Paragraphs over the committed fonts: line height without leading, wrapping,
// ellipsis, alignment, code-point queries, word boundaries, styled runs side
// by side, unknown families, and a specimen of the fourteen faces saved as PNG.

#include "platform/canvas/text/FaceInstance.h"
#include "platform/canvas/textlayout/Paragraph.h"
#include "tests/platform/canvas/TextPixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace paragraph_test
{

using namespace textsupport;
using namespace skia::textlayout;

// The position in this table is the face id that the tests pass around, so the order must match
// the ids.
char const* const kAliases[14] = { "WMKTextRegular", "WMKTextItalic", "WMKTextBold", "WMKSymbols",
                                   "WMKNumbers", "WMKNumbersNarrow", "WMKPluginSymbols", "WMKTextBoldNarrow",
                                   "WMKTextBoldNumbers", "WMKTextNarrowest", "WMKTextTableNumbers",
                                   "WMKSwissNumbers", "WMKCustomEmbed", "WMKTextVariable" };

sk_sp<FontCollection> collection()
{
    // Built on first use and then shared by all tests, so the faces are registered only once.
    static sk_sp<FontCollection> const shared = [] {
        auto provider = sk_make_sp<TypefaceFontProvider>();
        for (int id : { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11 }) // ids 10 and 12 stay unregistered
            provider->registerTypeface(face(id), SkString(kAliases[id]));
        auto fonts = sk_make_sp<FontCollection>();
        fonts->setAssetFontManager(provider);
        // Asked when a family is not among the registered ones, which is the path the two skipped
        // ids take.
        fonts->setDefaultFontManager(SkFontMgr::RefDefault());
        return fonts;
    }();
    return shared;
}

struct Piece
{
    std::string text;
    int id = 0;
    float size = 20.0f;
    SkColor colour = 0xff000000;
};

// Lays out the pieces as one paragraph, each in its own style. The result is ready for queries and
// painting.
std::unique_ptr<Paragraph> build(std::vector<Piece> const& pieces, float width, TextAlign align = TextAlign::kLeft,
                                 bool ellipsis = false)
{
    ParagraphStyle style;
    if (ellipsis)
        style.setEllipsis(SkString("\xe2\x80\xa6"));
    auto builder = ParagraphBuilder::make(style, collection());
    for (Piece const& p : pieces)
    {
        TextStyle text;
        text.setFontFamilies({ SkString(kAliases[p.id]) });
        text.setFontSize(p.size);
        text.setColor(p.colour);
        text.addFontFeature(SkString("tnum"), 1);
        builder->pushStyle(text);
        builder->addText(p.text.c_str());
        // Ends this piece's style, so that the next piece does not stack on top of it.
        builder->pop();
    }
    auto paragraph = builder->Build();
    // The alignment is set before the layout, which places the lines. Measurements and painting
    // need the layout to have run.
    paragraph->updateTextAlign(align);
    paragraph->layout(width);
    return paragraph;
}

float lineHeight(int id, float size)
{
    SkFontMetrics m;
    fontOf(id, size).getMetrics(&m);
    // The ascent is negative, as it points up from the baseline, so subtracting it adds its size:
    // -18 and 5 would give 23. The leading is left out on purpose, because the paragraphs are
    // expected to have none.
    return m.fDescent - m.fAscent;
}

TEST(ParagraphTest, LinesAreAscentPlusDescentTallAndWrapWithinTheWidth)
{
    auto const one = build({ { "Hello", 0, 20.0f } }, 300.0f);
    EXPECT_NEAR(one->getHeight(), lineHeight(0, 20.0f), 0.5f);

    auto const wrapped = build({ { "The quick brown fox jumps over the lazy dog again", 0, 20.0f } }, 100.0f);
    EXPECT_LE(wrapped->getLongestLine(), 100.0f);
    // The number of lines is recovered from the height. Rounding it and multiplying back then
    // checks that the paragraph is a whole number of equal lines.
    float const lines = std::round(wrapped->getHeight() / one->getHeight());
    // Guards against text that did not wrap, for which the height check below would hold
    // trivially.
    EXPECT_GE(lines, 3.0f);
    EXPECT_NEAR(wrapped->getHeight(), lines * one->getHeight(), 1.0f);
}

TEST(ParagraphTest, TheEllipsisKeepsOneLineInsideTheWidth)
{
    auto paragraph = build({ { "A long preset name that does not fit in the row", 0, 20.0f } }, 150.0f,
                           TextAlign::kLeft, true);
    // One line's height shows that the text was cut and not wrapped.
    EXPECT_NEAR(paragraph->getHeight(), lineHeight(0, 20.0f), 0.5f);
    Raster raster(300, 40);
    paragraph->paint(raster.canvas(), 0.0f, 0.0f);
    EXPECT_GT(ink(raster, 0, 0, 150, 40), 1000.0);
    // Starts one pixel past the width, and the raster is twice as wide as the layout, so text
    // running over would be seen.
    EXPECT_EQ(ink(raster, 151, 0, 300, 40), 0.0);
}

TEST(ParagraphTest, CentredTextStartsHalfTheSpareWidthIn)
{
    auto paragraph = build({ { "Centre", 0, 20.0f } }, 300.0f, TextAlign::kCenter);
    auto const boxes = paragraph->getRectsForRange(0, 6, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].rect.fLeft, (300.0f - paragraph->getLongestLine()) / 2.0f, 0.5f);
}

TEST(ParagraphTest, QueriesCountCodePoints)
{
    // The accented letter takes two bytes in UTF-8, so the text has 5 code points but 6 bytes.
    auto paragraph = build({ { "h\xc3\xa9llo", 0, 20.0f } }, 300.0f);
    auto const h = paragraph->getRectsForRange(0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto const e = paragraph->getRectsForRange(1, 2, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(h.size(), 1u);
    ASSERT_EQ(e.size(), 1u);
    // The expected edges come from shaping growing prefixes on their own: where one prefix ends,
    // the next character begins.
    float const hWidth = shapeLine("h", 0, 20.0f).advance;
    float const heWidth = shapeLine("h\xc3\xa9", 0, 20.0f).advance;
    EXPECT_NEAR(e[0].rect.fLeft, hWidth, 0.05f);
    EXPECT_NEAR(e[0].rect.fRight, heWidth, 0.05f);

    float const middle = lineHeight(0, 20.0f) / 2.0f;
    // Points beyond the text clamp to its ends: 5 is after the last code point, and the negative x
    // below gives 0.
    EXPECT_EQ(paragraph->getGlyphPositionAtCoordinate(1000.0f, middle).position, 5);
    // The nearer edge of a character wins: a fifth of the way in gives the position before it, and
    // four fifths gives the one after.
    EXPECT_EQ(paragraph->getGlyphPositionAtCoordinate(hWidth + 0.2f * (heWidth - hWidth), middle).position, 1);
    EXPECT_EQ(paragraph->getGlyphPositionAtCoordinate(hWidth + 0.8f * (heWidth - hWidth), middle).position, 2);
    EXPECT_EQ(paragraph->getGlyphPositionAtCoordinate(-5.0f, middle).position, 0);

    // Past the two-byte character, code points and bytes part ways.
    float const all = shapeLine("h\xc3\xa9llo", 0, 20.0f).advance;
    float const allButO = shapeLine("h\xc3\xa9ll", 0, 20.0f).advance;
    // Counted in bytes, 4..5 would be the second l and not the o, so this range exposes a mix-up.
    auto const o = paragraph->getRectsForRange(4, 5, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_NEAR(o[0].rect.fLeft, allButO, 0.05f);
    EXPECT_NEAR(o[0].rect.fRight, all, 0.05f);
    EXPECT_EQ(paragraph->getGlyphPositionAtCoordinate(allButO + 0.2f * (all - allButO), middle).position, 4);
}

TEST(ParagraphTest, WordBoundaries)
{
    auto paragraph = build({ { "hello world", 0, 20.0f } }, 300.0f);
    struct Case { unsigned offset; std::size_t start, end; };
    // The end is exclusive: "hello" is 0..5, the space is 5 and "world" is 6..11. The offsets
    // include the first and last letter of the text.
    for (Case c : { Case{ 7, 6, 11 }, Case{ 2, 0, 5 }, Case{ 0, 0, 5 }, Case{ 10, 6, 11 } })
    {
        auto const range = paragraph->getWordBoundary(c.offset);
        EXPECT_EQ(range.start, c.start) << "offset " << c.offset;
        EXPECT_EQ(range.end, c.end) << "offset " << c.offset;
    }
}

TEST(ParagraphTest, StyledRunsLieSideBySide)
{
    auto paragraph = build({ { "RRRR", 0, 20.0f, 0xffff0000 }, { "BBBB", 0, 20.0f, 0xff0000ff } }, 300.0f);
    auto const red = paragraph->getRectsForRange(0, 4, RectHeightStyle::kTight, RectWidthStyle::kTight);
    auto const blue = paragraph->getRectsForRange(4, 8, RectHeightStyle::kTight, RectWidthStyle::kTight);
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(blue.size(), 1u);
    // The second run must begin where the first one ends, with no gap or overlap at the change of
    // style.
    EXPECT_NEAR(red[0].rect.fRight, blue[0].rect.fLeft, 0.01f);

    Raster raster(300, 40);
    paragraph->paint(raster.canvas(), 0.0f, 0.0f);
    auto colourInk = [&](int left, int right, bool redChannel) {
        double sum = 0.0;
        for (int y = 0; y < raster.height(); ++y)
            for (int x = left; x < right; ++x)
                sum += redChannel ? raster.at(x, y).r : raster.at(x, y).b;
        return sum;
    };
    // Truncated to a whole pixel, so the column at the seam may hold ink of both colours. The
    // checks for zero ink therefore keep one column away from it.
    int const seam = static_cast<int>(red[0].rect.fRight);
    EXPECT_GT(colourInk(0, seam, true), 1000.0);      // red left of the seam
    EXPECT_EQ(colourInk(0, seam - 1, false), 0.0);    // no blue there
    EXPECT_GT(colourInk(seam, 300, false), 1000.0);   // blue right of it
    EXPECT_EQ(colourInk(seam + 1, 300, true), 0.0);   // no red there
}

TEST(ParagraphTest, UnregisteredFamiliesUseTheSystemSansSerifFace)
{
    auto const defaultFace = SkFont(nullptr, 20.0f).instance();
    ASSERT_NE(defaultFace, nullptr);
    std::string const text = "Unknown family 123";
    // The reference is the same text shaped with the default face's own file, without the
    // paragraph code.
    float const system = shapeLine(text, SkFont(SkTypeface::MakeFromFile(defaultFace->path().c_str()), 20.0f), {}).advance;
    // These two aliases are in the table but were never registered. The width of 1000 keeps the
    // text on one line, so the longest line is its full advance.
    for (int id : { 10, 12 })
        EXPECT_NEAR(build({ { text, id, 20.0f } }, 1000.0f)->getLongestLine(), system, 0.05f) << "id " << id;
    // A registered face must measure differently. Otherwise the match above would say nothing
    // about which face was used.
    EXPECT_GT(std::fabs(build({ { text, 0, 20.0f } }, 1000.0f)->getLongestLine() - system), 1.0f);
}

TEST(ParagraphTest, SpecimenOfTheFourteenFaces)
{
    float const size = 22.0f;
    float const pitch = 34.0f;
    // Baselines lie at 34, 68 and so on up to 476, and a fifteenth pitch leaves room under the
    // last one.
    Raster raster(520, static_cast<int>(pitch * 15));
    raster.canvas()->drawColor(0xffffffff);
    // One text for each face, in the order of the ids.
    std::vector<std::string> const texts = {
        "AVATAR Wave 12.5 kHz", "Italic slant -10", "Bold 800 AV To", "\xee\xa0\x81 0123", "1111 0000 5\xd0\xb6",
        "0000 1111 ss01", "\xee\xa0\x80\xee\xa0\x81\xee\xa0\x82", "Bold narrow 60", "BOLD NUMBERS 0123456789",
        "Narrowest slanted", "Table 0123456789", "Swiss 0123456789", "Display font", "Second variable font" };
    for (int id = 0; id < 14; ++id)
    {
        SkPoint const origin{ 10.0f, pitch * static_cast<float>(id + 1) };
        Line const line = shapeLine(texts[static_cast<std::size_t>(id)], id, size, origin);
        ASSERT_NE(line.blob, nullptr) << "id " << id;
        if (id == 2)
        {
            // The outline is drawn first, so the fill covers its inner half and about 1 px of blue
            // remains around the letters.
            SkPaint outline;
            outline.setAntiAlias(true);
            outline.setStyle(SkPaint::kStroke_Style);
            outline.setStrokeWidth(2.0f);
            outline.setColor(0xff2060c0);
            raster.canvas()->drawTextBlob(line.blob, origin.fX, origin.fY, outline);
        }
        drawLine(raster.canvas(), line, 0xff111111, origin.fX, origin.fY);
        // Ink inside the shaped bounds (coverage darkens the white page).
        double dark = 0.0;
        for (int y = static_cast<int>(line.bounds.fTop); y < static_cast<int>(line.bounds.fBottom); ++y)
            for (int x = static_cast<int>(line.bounds.fLeft); x < static_cast<int>(line.bounds.fRight); ++x)
                dark += 255 - raster.at(x, y).b;
        EXPECT_GT(dark, 2000.0) << "id " << id;
    }
    raster.save("text-specimen");
}

} // namespace paragraph_test
