/*
 * Lays out styled spans as a wrapped paragraph and answers questions about its geometry. The
 * constructor builds a Pango layout from the text and spans; layout() then applies the width and
 * alignment, measures the result and has collectRuns() rebuild the placed runs. Offsets in the
 * queries count code points while Pango counts bytes, so byteOf() and codepointOf() translate
 * through a table made once in the constructor. layout() holds the font system's lock across
 * collectRuns(), which must not take it again because the mutex is not recursive.
 */
#include "platform/canvas/text/ParagraphLayout.h"

#include "platform/canvas/text/FontSystem.h"

#include <algorithm>
#include <cmath>

namespace canvastext
{

namespace
{

// Pango units are 1/1024 of a pixel: 1536 becomes 1.5.
float fromPango(int units)
{
    return static_cast<float>(units) / PANGO_SCALE;
}

PangoAlignment pangoAlignment(Alignment a)
{
    switch (a)
    {
        case Alignment::centre: return PANGO_ALIGN_CENTER;
        case Alignment::right: return PANGO_ALIGN_RIGHT;
        case Alignment::left: break;
    }
    return PANGO_ALIGN_LEFT;
}

} // namespace

ParagraphLayout::ParagraphLayout(std::string text, std::vector<TextSpan> spans, bool ellipsis)
    : mText(std::move(text)), mSpans(std::move(spans))
{
    // Bytes of the form 10xxxxxx continue a character; any other byte starts one and is recorded.
    // "aéb" gives 0, 1, 3.
    for (std::size_t i = 0; i < mText.size(); ++i)
        if ((static_cast<unsigned char>(mText[i]) & 0xc0) != 0x80)
            mCodepointBytes.push_back(i);
    // The text's length closes the table, so the offset just past the last character is valid too
    // and the number of code points is the table's size minus one.
    mCodepointBytes.push_back(mText.size());

    FontSystem& fonts = FontSystem::get();
    auto guard = fonts.lock();
    // Without a context there is no layout to build, which is the case the null checks in the
    // other methods answer.
    if (fonts.context() == nullptr)
        return;
    mLayout = pango_layout_new(fonts.context());
    pango_layout_set_text(mLayout, mText.data(), static_cast<int>(mText.size()));
    pango_layout_set_wrap(mLayout, PANGO_WRAP_WORD_CHAR);
    // Ellipsizing needs a width, so it has no effect when layout() sets none.
    if (ellipsis)
        pango_layout_set_ellipsize(mLayout, PANGO_ELLIPSIZE_END);

    PangoAttrList* attrs = pango_attr_list_new();
    for (TextSpan const& span : mSpans)
    {
        PangoFontDescription* d = pango_font_description_new();
        std::string family = span.face ? fonts.familyForFile(span.face->path(), span.face->index()) : std::string();
        pango_font_description_set_family(d, family.empty() ? "sans-serif" : family.c_str());
        pango_font_description_set_absolute_size(d, static_cast<double>(span.size) * PANGO_SCALE);
        if (span.face != nullptr && !span.face->variationText().empty())
            pango_font_description_set_variations(d, span.face->variationText().c_str());
        PangoAttribute* a = pango_attr_font_desc_new(d);
        pango_font_description_free(d);
        // Span bounds are byte offsets with the end excluded, unlike the code point offsets
        // rectsForRange() takes.
        a->start_index = static_cast<guint>(span.begin);
        a->end_index = static_cast<guint>(span.end);
        pango_attr_list_insert(attrs, a);
        std::string features;
        for (FeatureRange const& f : span.features)
            features += (features.empty() ? "" : ",") + featureText(f.tag, f.value);
        if (!features.empty())
        {
            PangoAttribute* fa = pango_attr_font_features_new(features.c_str());
            fa->start_index = static_cast<guint>(span.begin);
            fa->end_index = static_cast<guint>(span.end);
            pango_attr_list_insert(attrs, fa);
        }
    }
    pango_layout_set_attributes(mLayout, attrs);
    pango_attr_list_unref(attrs);
}

// Dropping the layout also touches Pango's shared objects, hence the lock.
ParagraphLayout::~ParagraphLayout()
{
    if (mLayout == nullptr)
        return;
    FontSystem& fonts = FontSystem::get();
    auto guard = fonts.lock();
    g_object_unref(mLayout);
}

// Takes effect at the next layout(); runs already placed stay where they are.
void ParagraphLayout::setAlignment(Alignment alignment)
{
    mAlignment = alignment;
}

void ParagraphLayout::layout(float width)
{
    if (mLayout == nullptr)
        return;
    FontSystem& fonts = FontSystem::get();
    auto guard = fonts.lock();
    pango_layout_set_alignment(mLayout, pangoAlignment(mAlignment));
    // Pango reads -1 as no wrapping, used here for infinite, NaN or huge widths. The limit of
    // 1.0e6 keeps the product with 1024, about 1.02e9, inside an int. Negative widths count as 0,
    // and 100.5 becomes 102912.
    pango_layout_set_width(mLayout, std::isfinite(width) && width < 1.0e6f
                                        ? static_cast<int>(std::lround(std::max(width, 0.0f) * PANGO_SCALE))
                                        : -1);
    PangoRectangle logical{};
    pango_layout_get_extents(mLayout, nullptr, &logical);
    mHeight = fromPango(logical.height);
    mLongestLine = 0.0f;
    for (GSList* l = pango_layout_get_lines_readonly(mLayout); l != nullptr; l = l->next)
    {
        PangoRectangle line{};
        pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &line);
        mLongestLine = std::max(mLongestLine, fromPango(line.width));
    }
    collectRuns();
}

void ParagraphLayout::collectRuns()
{
    mRuns.clear();
    PangoLayoutIter* it = pango_layout_get_iter(mLayout);
    do
    {
        PangoLayoutRun* pangoRun = pango_layout_iter_get_run_readonly(it);
        // A null run marks the end of a line. The continue still evaluates the loop's condition,
        // so the iterator moves on.
        if (pangoRun == nullptr)
            continue;
        PangoRectangle logical{};
        pango_layout_iter_get_run_extents(it, nullptr, &logical);
        PlacedRun placed;
        placed.baseline = fromPango(pango_layout_iter_get_baseline(it));
        PangoItem const* item = pangoRun->item;
        ShapedRun& run = placed.run;
        run.face = faceOfPangoFont(item->analysis.font);
        run.bidiLevel = item->analysis.level;
        run.utf8Begin = static_cast<std::size_t>(item->offset);
        run.utf8End = run.utf8Begin + static_cast<std::size_t>(item->length);
        // The span holding the run's first byte gives size and colour. The loop does not stop at a
        // match, so where spans overlap the later one wins.
        for (TextSpan const& span : mSpans)
            if (span.begin <= run.utf8Begin && run.utf8Begin < span.end)
            {
                run.size = span.size;
                placed.colour = span.colour;
            }
        // A run that starts in no span takes the last span's style, as a size of 0 would leave it
        // invisible.
        if (run.size == 0.0f && !mSpans.empty())
        {
            run.size = mSpans.back().size;
            placed.colour = mSpans.back().colour;
        }
        // Starting the pen at the run's own x in the layout makes origin and glyph positions
        // include the line's alignment shift.
        placeGlyphs(run, pangoRun->glyphs, item->offset, logical.x);
        mRuns.push_back(std::move(placed));
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

std::size_t ParagraphLayout::byteOf(std::size_t codepoint) const
{
    // Offsets past the end map to the text's length.
    return mCodepointBytes[std::min(codepoint, mCodepointBytes.size() - 1)];
}

// Finds the last character starting at or before the byte, so a byte inside a character maps to
// that character. With the table 0, 1, 3, 4, byte 2 gives code point 1.
std::size_t ParagraphLayout::codepointOf(std::size_t byte) const
{
    return static_cast<std::size_t>(std::upper_bound(mCodepointBytes.begin(), mCodepointBytes.end(), byte)
                                    - mCodepointBytes.begin()) - 1;
}

std::vector<LineBox> ParagraphLayout::rectsForRange(std::size_t start, std::size_t end) const
{
    std::vector<LineBox> boxes;
    if (mLayout == nullptr || start >= end)
        return boxes;
    int const startByte = static_cast<int>(byteOf(start));
    int const endByte = static_cast<int>(byteOf(end));
    FontSystem& fonts = FontSystem::get();
    auto guard = fonts.lock();
    PangoLayoutIter* it = pango_layout_get_iter(mLayout);
    do
    {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        int const lineStart = line->start_index;
        int const lineEnd = line->start_index + line->length;
        if (lineEnd <= startByte || lineStart >= endByte)
            continue;
        int top = 0, bottom = 0;
        pango_layout_iter_get_line_yrange(it, &top, &bottom);
        int* ranges = nullptr;
        int count = 0;
        // Clamping to the line matters: an index outside it makes Pango stretch the range to the
        // layout's edge. For lines [0, 6) and [6, 11), bytes 4 to 8 give [4, 6) and [6, 8). In
        // mixed-direction text one line can yield several ranges, each with its own box.
        pango_layout_line_get_x_ranges(line, std::max(startByte, lineStart), std::min(endByte, lineEnd), &ranges, &count);
        for (int i = 0; i < count; ++i)
            boxes.push_back({ fromPango(ranges[2 * i]), fromPango(top), fromPango(ranges[2 * i + 1]), fromPango(bottom),
                              line->resolved_dir == PANGO_DIRECTION_RTL });
        g_free(ranges);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return boxes;
}

std::size_t ParagraphLayout::positionAt(float x, float y, bool* upstream) const
{
    if (upstream != nullptr)
        *upstream = false;
    if (mLayout == nullptr)
        return 0;
    int index = 0, trailing = 0;
    {
        FontSystem& fonts = FontSystem::get();
        auto guard = fonts.lock();
        pango_layout_xy_to_index(mLayout, static_cast<int>(std::lround(x * PANGO_SCALE)),
                                 static_cast<int>(std::lround(y * PANGO_SCALE)), &index, &trailing);
    }
    if (upstream != nullptr)
        *upstream = trailing > 0;
    // trailing counts characters, not bytes, so it is added after the conversion. It is above 0
    // when the point falls on the far half of a cluster.
    return std::min(codepointOf(static_cast<std::size_t>(index)) + static_cast<std::size_t>(trailing),
                    mCodepointBytes.size() - 1);
}

std::pair<std::size_t, std::size_t> ParagraphLayout::wordBoundary(std::size_t offset) const
{
    std::size_t const count = mCodepointBytes.size() - 1;
    if (mLayout == nullptr || count == 0)
        return { 0, 0 };
    offset = std::min(offset, count);
    std::vector<bool> boundary(count + 1, false);
    {
        FontSystem& fonts = FontSystem::get();
        auto guard = fonts.lock();
        int n = 0;
        PangoLogAttr const* attrs = pango_layout_get_log_attrs_readonly(mLayout, &n);
        // Pango has one entry per character plus one for the end of the text, matching the size of
        // boundary.
        for (int i = 0; i < n && static_cast<std::size_t>(i) <= count; ++i)
            boundary[static_cast<std::size_t>(i)] = attrs[i].is_word_start || attrs[i].is_word_end;
    }
    // Both ends count as boundaries, so the searches below stop there even in text without words.
    boundary[0] = boundary[count] = true;
    // An offset at the very end belongs to the last character. In "ab cd" the boundaries are 0, 2,
    // 3 and 5: offsets 4 and 5 both give 3 to 5, and offset 2 gives the space, 2 to 3.
    std::size_t first = std::min(offset, count - 1);
    while (first > 0 && !boundary[first])
        --first;
    std::size_t last = first + 1;
    while (last < count && !boundary[last])
        ++last;
    return { first, last };
}

std::string ParagraphLayout::textOf(ShapedRun const& run) const
{
    std::size_t const begin = std::min(run.utf8Begin, mText.size());
    // Clamping keeps begin <= end <= size, so substr cannot throw and the length cannot wrap below
    // zero.
    std::size_t const end = std::min(std::max(run.utf8End, begin), mText.size());
    std::string text = mText.substr(begin, end - begin);
    if (pango_layout_is_ellipsized(mLayout))
        text += "\u2026";
    return text;
}

} // namespace canvastext
