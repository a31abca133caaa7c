/*
 * Turns styles and text into a ParagraphLayout and passes that layout's measurements, hit tests
 * and glyph runs on in the canvas's types. The builder collects one string and one span per added
 * piece, each span taking the style on top of the stack at that moment, so a later push or pop
 * does not alter text already added. Build gives copies of both to a new layout. layout(width) has
 * to run before measuring or painting, because it fixes the runs that paint walks.
 */
#include "platform/canvas/textlayout/Paragraph.h"

#include "platform/canvas/SkPaint.h"
#include "platform/canvas/text/DrawnText.h"
#include "platform/canvas/text/GlyphDrawing.h"
#include "platform/canvas/text/ParagraphLayout.h"

#include <algorithm>
#include <cstring>

namespace skia::textlayout
{

namespace
{

canvastext::Alignment alignmentOf(TextAlign align)
{
    switch (align)
    {
        case TextAlign::kCenter: return canvastext::Alignment::centre;
        case TextAlign::kRight: return canvastext::Alignment::right;
        case TextAlign::kLeft: break;
    }
    return canvastext::Alignment::left;
}

// Packs a feature name into a four-byte tag: a short name is padded with spaces and bytes past the
// fourth are dropped, so "ss1" gives 's', 's', '1', ' '.
std::uint32_t tagOf(SkString const& name)
{
    char tag[4] = { ' ', ' ', ' ', ' ' };
    std::memcpy(tag, name.c_str(), std::min<std::size_t>(4, std::strlen(name.c_str())));
    return SkSetFourByteTag(tag[0], tag[1], tag[2], tag[3]);
}

} // namespace

Paragraph::Paragraph(std::unique_ptr<canvastext::ParagraphLayout> layout) : fLayout(std::move(layout)) {}

Paragraph::~Paragraph() = default;

void Paragraph::updateTextAlign(TextAlign align)
{
    fLayout->setAlignment(alignmentOf(align));
}

void Paragraph::layout(float width)
{
    fLayout->layout(width);
}

float Paragraph::getHeight() const
{
    return fLayout->height();
}

float Paragraph::getLongestLine() const
{
    return fLayout->longestLine();
}

void Paragraph::paint(SkCanvas* canvas, float x, float y)
{
    if (canvas == nullptr)
        return;
    SkPaint paint;
    paint.setAntiAlias(true);
    // Both buffers are refilled for each run, so their storage is reused across the loop.
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions;
    for (canvastext::PlacedRun const& placed : fLayout->runs())
    {
        canvastext::ShapedRun const& run = placed.run;
        if (run.face == nullptr || run.glyphs.empty())
            continue;
        glyphs.assign(run.glyphs.begin(), run.glyphs.end());
        positions.resize(run.glyphs.size());
        // Positions stay relative to the paragraph; the origin passed to drawGlyphs moves them.
        // With y = 10 and a baseline of 12, the run's origin is at height 22.
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            positions[i] = SkPoint{ run.x[i], run.y[i] };
        paint.setColor(placed.colour);
        // The run's text is built only while a draw observer is set; otherwise an empty string
        // goes along.
        canvastext::drawGlyphs(*canvas, paint, *run.face, run.size, glyphs.data(), positions.data(),
                               static_cast<int>(glyphs.size()), SkPoint{ x, y + placed.baseline },
                               canvastext::drawObserver().load(std::memory_order_relaxed) != nullptr
                                   ? fLayout->textOf(run)
                                   : std::string());
    }
}

std::vector<TextBox> Paragraph::getRectsForRange(unsigned start, unsigned end, RectHeightStyle, RectWidthStyle)
{
    std::vector<TextBox> boxes;
    for (canvastext::LineBox const& b : fLayout->rectsForRange(start, end))
        boxes.push_back({ SkRect::MakeLTRB(b.left, b.top, b.right, b.bottom),
                          b.rightToLeft ? TextDirection::kRtl : TextDirection::kLtr });
    return boxes;
}

PositionWithAffinity Paragraph::getGlyphPositionAtCoordinate(float dx, float dy)
{
    bool upstream = false;
    std::size_t const position = fLayout->positionAt(dx, dy, &upstream);
    return { static_cast<std::int32_t>(position), upstream ? kUpstream : kDownstream };
}

SkRange<std::size_t> Paragraph::getWordBoundary(unsigned offset)
{
    auto const [first, last] = fLayout->wordBoundary(offset);
    return { first, last };
}

ParagraphBuilder::ParagraphBuilder(ParagraphStyle const& style, sk_sp<FontCollection> fontCollection)
    : fStyle(style), fCollection(std::move(fontCollection))
{
    // The default style at the bottom lets addText work before any pushStyle.
    fStyles.emplace_back();
}

ParagraphBuilder::~ParagraphBuilder() = default;

std::unique_ptr<ParagraphBuilder> ParagraphBuilder::make(ParagraphStyle const& style, sk_sp<FontCollection> fontCollection)
{
    return std::unique_ptr<ParagraphBuilder>(new ParagraphBuilder(style, std::move(fontCollection)));
}

void ParagraphBuilder::pushStyle(TextStyle const& style)
{
    fStyles.push_back(style);
}

void ParagraphBuilder::pop()
{
    // The bottom style is never removed, since addText reads fStyles.back(); surplus pops do
    // nothing.
    if (fStyles.size() > 1)
        fStyles.pop_back();
}

void ParagraphBuilder::addText(char const* text)
{
    if (text != nullptr)
        addText(text, std::strlen(text));
}

void ParagraphBuilder::addText(char const* text, std::size_t length)
{
    if (text == nullptr || length == 0)
        return;
    TextStyle const& style = fStyles.back();
    canvastext::TextSpan span;
    // Span ends are byte offsets, not code points: adding "é" and then "a" in UTF-8 gives [0, 2)
    // and [2, 3).
    span.begin = fText.size();
    fText.append(text, length);
    span.end = fText.size();
    sk_sp<SkTypeface> typeface;
    // The first family that resolves wins. If none does, or there is no collection, typeface ends
    // up null and so does the span's face.
    for (SkString const& family : style.getFontFamilies())
        if (fCollection != nullptr && (typeface = fCollection->findTypeface(family.c_str())) != nullptr)
            break;
    span.face = typeface ? typeface->instance() : nullptr;
    span.size = style.getFontSize();
    span.colour = style.getColor();
    for (FontFeature const& f : style.getFontFeatures())
        span.features.push_back({ tagOf(f.fName), static_cast<std::uint32_t>(f.fValue), 0, 0 });
    fSpans.push_back(std::move(span));
}

std::unique_ptr<Paragraph> ParagraphBuilder::Build()
{
    // Only whether an ellipsis is set reaches the layout, not its characters.
    auto layout = std::make_unique<canvastext::ParagraphLayout>(fText, fSpans, fStyle.getEllipsis().size() > 0);
    layout->setAlignment(alignmentOf(fStyle.getTextAlign()));
    return std::unique_ptr<Paragraph>(new Paragraph(std::move(layout)));
}

} // namespace skia::textlayout
