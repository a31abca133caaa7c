#pragma once

// Paragraphs: styled text laid out in lines at a width, measured, queried
// and painted. Indices are code points.
//
// Threads: a paragraph is built and laid out on one thread; once laid out it
// may be painted on another (painting reads only the glyph runs fixed by
// layout). It must not be changed while another thread paints it.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/textlayout/FontCollection.h"
#include "platform/canvas/textlayout/ParagraphStyle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace canvastext
{
class ParagraphLayout;
struct TextSpan;
}

namespace skia::textlayout
{

enum class TextDirection { kRtl, kLtr };
enum class RectHeightStyle { kTight };
enum class RectWidthStyle { kTight };
enum Affinity { kUpstream, kDownstream };

struct PositionWithAffinity
{
    std::int32_t position;
    Affinity affinity;
};

template <typename T>
struct SkRange
{
    T start;
    T end;
};

struct TextBox
{
    SkRect rect;
    TextDirection direction;
};

class Paragraph
{
public:
    ~Paragraph();

    void updateTextAlign(TextAlign align);
    void layout(float width);

    float getHeight() const;
    float getLongestLine() const;

    /** Paints the laid-out lines with their top left at (x, y). */
    void paint(SkCanvas* canvas, float x, float y);

    /** One box per line piece of the code points [start, end). */
    std::vector<TextBox> getRectsForRange(unsigned start, unsigned end, RectHeightStyle heightStyle,
                                          RectWidthStyle widthStyle);
    PositionWithAffinity getGlyphPositionAtCoordinate(float dx, float dy);
    SkRange<std::size_t> getWordBoundary(unsigned offset);

private:
    friend class ParagraphBuilder;
    explicit Paragraph(std::unique_ptr<canvastext::ParagraphLayout> layout);
    std::unique_ptr<canvastext::ParagraphLayout> fLayout;
};

class ParagraphBuilder
{
public:
    static std::unique_ptr<ParagraphBuilder> make(ParagraphStyle const& style, sk_sp<FontCollection> fontCollection);

    void pushStyle(TextStyle const& style);
    void pop();
    /** Adds UTF-8 text up to its first NUL byte. */
    void addText(char const* text);
    void addText(char const* text, std::size_t length);

    /** A paragraph of all the text so far; the builder keeps it, so it can
        build again. */
    std::unique_ptr<Paragraph> Build();

    ~ParagraphBuilder();

private:
    ParagraphBuilder(ParagraphStyle const& style, sk_sp<FontCollection> fontCollection);

    ParagraphStyle fStyle;
    sk_sp<FontCollection> fCollection;
    std::vector<TextStyle> fStyles; // the stack; the bottom one is the default
    std::string fText;
    std::vector<canvastext::TextSpan> fSpans;
};

} // namespace skia::textlayout
