#pragma once

// Styled text laid out in lines by Pango at a width, measured, queried and
// reduced to glyph runs that draw without Pango.
//
// Threads: a layout is made and queried on one thread at a time (every Pango
// call holds the font system's lock); its glyph runs are plain data, fixed by
// layout(), that another thread may draw.
// Indices taken and returned are code points, not bytes.

#include "platform/canvas/text/LineShaper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace canvastext
{

/** A style over the bytes [begin, end) of the text. */
struct TextSpan
{
    std::size_t begin = 0, end = 0;
    std::shared_ptr<FaceInstance const> face; // null: a family the collection does not know
    float size = 14.0f;
    std::uint32_t colour = 0xff000000;
    std::vector<FeatureRange> features;       // start and end ignored: the whole span
};

/** A run ready to draw: positions relative to the paragraph's top left. */
struct PlacedRun
{
    ShapedRun run;
    float baseline = 0.0f;
    std::uint32_t colour = 0xff000000;
};

struct LineBox
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool rightToLeft = false;
};

enum class Alignment { left, centre, right };

class ParagraphLayout
{
public:
    ParagraphLayout(std::string text, std::vector<TextSpan> spans, bool ellipsis);
    ~ParagraphLayout();
    ParagraphLayout(ParagraphLayout const&) = delete;
    ParagraphLayout& operator=(ParagraphLayout const&) = delete;

    void setAlignment(Alignment alignment);
    void layout(float width);

    float height() const { return mHeight; }
    float longestLine() const { return mLongestLine; }
    std::vector<PlacedRun> const& runs() const { return mRuns; }
    /** The text a run shows, followed by "…" when the layout cut the text short (for the drawn-text observer). */
    std::string textOf(ShapedRun const& run) const;

    /** Boxes of the code points [start, end), one per line piece. */
    std::vector<LineBox> rectsForRange(std::size_t start, std::size_t end) const;
    /** The code-point index nearest (x, y); `upstream` when it follows the character hit. */
    std::size_t positionAt(float x, float y, bool* upstream) const;
    /** The word (or the gap between words) around a code point: [first, second). */
    std::pair<std::size_t, std::size_t> wordBoundary(std::size_t offset) const;

private:
    std::size_t byteOf(std::size_t codepoint) const;
    std::size_t codepointOf(std::size_t byte) const;
    void collectRuns();

    std::string mText;
    std::vector<TextSpan> mSpans;
    std::vector<std::size_t> mCodepointBytes; // byte offset of each code point, plus the end
    PangoLayout* mLayout = nullptr;
    Alignment mAlignment = Alignment::left;
    float mHeight = 0.0f;
    float mLongestLine = 0.0f;
    std::vector<PlacedRun> mRuns;
};

} // namespace canvastext
