/*
 * Builds text blobs run by run and draws them, along with plain unshaped text. The builder hands
 * out pointers into its newest run, the caller fills them in, and make() moves all runs into a
 * blob. Both drawing methods end in canvastext::drawGlyphs, which gets the glyphs, their positions
 * relative to an origin, and the UTF-8 text if there is any.
 */
#include "platform/canvas/SkTextBlob.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/text/FaceInstance.h"
#include "platform/canvas/text/GlyphDrawing.h"

#include <algorithm>
#include <climits>
#include <type_traits>

// allocRunTextPos() casts the SkPoint array to float pointers, which relies on this layout.
static_assert(sizeof(SkPoint) == 2 * sizeof(float) && std::is_standard_layout_v<SkPoint>,
              "run buffers hand out positions as x, y pairs");

SkTextBlob::~SkTextBlob() = default;

bool SkTextBlob::Iter::next(Run* run)
{
    if (fIndex >= fBlob.fRuns.size())
        return false;
    // The font is copied into the caller's Run, but the glyph and position pointers lead into the
    // blob, which must outlive their use. A null run just skips ahead.
    RunData const& data = fBlob.fRuns[fIndex++];
    if (run != nullptr)
    {
        run->fFont = data.font;
        run->fGlyphCount = static_cast<int>(data.glyphs.size());
        run->fGlyphIndices = data.glyphs.data();
        run->fPositions = data.positions.data();
    }
    return true;
}

SkTextBlobBuilder::SkTextBlobBuilder() = default;
SkTextBlobBuilder::~SkTextBlobBuilder() = default;

SkTextBlobBuilder::RunBuffer const& SkTextBlobBuilder::allocRunTextPos(SkFont const& font, int count, int textByteCount,
                                                                       SkRect const*)
{
    // Clears the pointers of the previous run, so a count of zero or less returns an all-null
    // buffer and adds no run.
    fBuffer = RunBuffer{};
    if (count <= 0)
        return fBuffer;
    SkTextBlob::RunData& run = fRuns.emplace_back();
    run.font = font;
    run.glyphs.assign(static_cast<std::size_t>(count), 0);
    run.positions.assign(static_cast<std::size_t>(count), SkPoint{ 0.0f, 0.0f });
    fBuffer.glyphs = run.glyphs.data();
    fBuffer.pos = reinterpret_cast<float*>(run.positions.data());
    // Text is sized in bytes and clusters in glyphs: 3 glyphs with 5 bytes get 3 clusters. Without
    // text both pointers stay null.
    if (textByteCount > 0)
    {
        run.utf8.assign(static_cast<std::size_t>(textByteCount), 0);
        run.clusters.assign(static_cast<std::size_t>(count), 0);
        fBuffer.utf8text = run.utf8.data();
        fBuffer.clusters = run.clusters.data();
    }
    return fBuffer;
}

sk_sp<SkTextBlob> SkTextBlobBuilder::make()
{
    // The runs are about to move into the blob, so the builder drops its pointers into them.
    fBuffer = RunBuffer{};
    if (fRuns.empty())
        return nullptr;
    auto blob = sk_make_sp<SkTextBlob>();
    blob->fRuns = std::move(fRuns);
    // A moved-from vector has no guaranteed content; clearing it ensures that the next blob starts
    // without runs.
    fRuns.clear();
    return blob;
}

void SkCanvas::drawTextBlob(SkTextBlob const* blob, float x, float y, SkPaint const& paint)
{
    if (blob == nullptr)
        return;
    // A run whose font has no face instance is skipped, and the others are still drawn.
    for (SkTextBlob::RunData const& run : blob->fRuns)
        if (auto face = run.font.instance())
            canvastext::drawGlyphs(*this, paint, *face, run.font.getSize(), run.glyphs.data(), run.positions.data(),
                                   static_cast<int>(run.glyphs.size()), SkPoint{ x, y },
                                   std::string_view(run.utf8.data(), run.utf8.size()));
}

void SkCanvas::drawSimpleText(void const* text, std::size_t byteLength, SkTextEncoding encoding, float x, float y,
                              SkFont const& font, SkPaint const& paint)
{
    auto face = font.instance();
    if (face == nullptr || text == nullptr)
        return;
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions;
    float pen = 0.0f;
    // Each glyph sits at the sum of the advances before it: advances of 10 and 12 put the first
    // glyphs at 0, 10 and 22.
    for (std::uint32_t glyph : canvastext::nominalGlyphs(*face, text, byteLength, encoding))
    {
        glyphs.push_back(static_cast<SkGlyphID>(glyph));
        positions.push_back(SkPoint{ pen, 0.0f });
        pen += face->advance(glyph, font.getSize());
    }
    // Text in other encodings is passed as an empty view, since the last argument is for UTF-8.
    canvastext::drawGlyphs(*this, paint, *face, font.getSize(), glyphs.data(), positions.data(),
                           static_cast<int>(glyphs.size()), SkPoint{ x, y },
                           encoding == SkTextEncoding::kUTF8
                               ? std::string_view(static_cast<char const*>(text), byteLength)
                               : std::string_view());
}
