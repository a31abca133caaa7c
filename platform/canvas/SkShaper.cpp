/*
 * Shapes one line of UTF-8 text and replays the result to a RunHandler. The factories wrap the
 * caller's direction, language, script and font in iterators; shape() builds a LineRequest, has
 * canvastext::shapeLine() do the actual work, and then walks the returned runs twice, first for
 * their infos and then for their glyphs. A factory that returns null is no error for shape(),
 * which then reports an empty line. The shaper object itself holds no state.
 */
#include "platform/canvas/SkShaper.h"

#include "platform/canvas/text/LineShaper.h"
#include "platform/canvas/text/ShaperSeam.h"

#include <pango/pango.h>

#include <algorithm>
#include <vector>

using canvastext::FailingIterator;
using canvastext::failingIterator;

std::unique_ptr<SkShaper> SkShaper::Make(sk_sp<SkFontMgr>)
{
    return std::unique_ptr<SkShaper>(new SkShaper());
}

std::unique_ptr<SkShaper::BiDiRunIterator> SkShaper::MakeBiDiRunIterator(char const* utf8, std::size_t, std::uint8_t level)
{
    // failingIterator() can select one factory that has to return null even for good text; the
    // three other factories test it the same way.
    if (utf8 == nullptr || failingIterator() == FailingIterator::bidi)
        return nullptr;
    return std::make_unique<BiDiRunIterator>(level);
}

std::unique_ptr<SkShaper::LanguageRunIterator> SkShaper::MakeStdLanguageRunIterator(char const* utf8, std::size_t)
{
    if (utf8 == nullptr || failingIterator() == FailingIterator::language)
        return nullptr;
    return std::make_unique<LanguageRunIterator>(pango_language_to_string(pango_language_get_default()));
}

std::unique_ptr<SkShaper::ScriptRunIterator> SkShaper::MakeScriptRunIterator(char const* utf8, std::size_t, SkFourByteTag script)
{
    if (utf8 == nullptr || failingIterator() == FailingIterator::script)
        return nullptr;
    return std::make_unique<ScriptRunIterator>(script);
}

std::unique_ptr<SkShaper::FontRunIterator> SkShaper::MakeFontMgrRunIterator(char const* utf8, std::size_t, SkFont const& font,
                                                                            sk_sp<SkFontMgr> fallback, char const* requestName,
                                                                            SkFontStyle requestStyle, LanguageRunIterator const*)
{
    if (utf8 == nullptr || failingIterator() == FailingIterator::font)
        return nullptr;
    // The name is stored as a std::string, which must not be built from null, so a missing name
    // becomes an empty one.
    return std::make_unique<FontRunIterator>(font, std::move(fallback), requestName ? requestName : "", requestStyle);
}

void SkShaper::PurgeCaches()
{
    canvastext::purgeShaperState();
}

void SkShaper::shape(char const* utf8, std::size_t utf8Bytes, FontRunIterator const* font, BiDiRunIterator const* bidi,
                     ScriptRunIterator const* script, LanguageRunIterator const* language, Feature const* features,
                     std::size_t featureCount, float, RunHandler* handler) const
{
    if (handler == nullptr)
        return;
    // Sent before the iterators are checked, so that every non-null handler sees a beginLine
    // matched by a commitLine.
    handler->beginLine();
    if (font == nullptr || bidi == nullptr || script == nullptr || language == nullptr || utf8 == nullptr)
    {
        handler->commitLine(); // a missing iterator leaves the line empty
        return;
    }

    canvastext::LineRequest request;
    request.text = utf8;
    request.bytes = utf8Bytes;
    request.face = font->font().instance();
    request.size = font->font().getSize();
    // Only the presence of a fallback manager counts here: the request carries the family name and
    // the weight, and the manager itself is not asked for a face.
    if (font->hasFallback())
    {
        request.fallbackFamily = font->fallbackFamily();
        request.fallbackWeight = font->fallbackStyle().weight();
    }
    using Direction = canvastext::LineRequest::Direction;
    // Level 0xFE has no case of its own and takes the default branch, as does any other unlisted
    // level such as 2.
    switch (bidi->level())
    {
        case 0: request.direction = Direction::leftToRight; break;
        case 1: request.direction = Direction::rightToLeft; break;
        case 0xff: request.direction = Direction::firstStrongElseRightToLeft; break;
        default: request.direction = Direction::firstStrongElseLeftToRight; break;
    }
    request.language = language->language();
    for (std::size_t i = 0; i < featureCount; ++i)
        request.features.push_back({ features[i].tag, features[i].value, features[i].start, features[i].end });

    std::vector<canvastext::ShapedRun> const runs = canvastext::shapeLine(request);

    // Each run's font: the requested typeface where the run used it, else a
    // typeface of the fallback face, with the requested font's settings.
    std::vector<SkFont> fonts;
    fonts.reserve(runs.size());
    for (canvastext::ShapedRun const& run : runs)
    {
        SkFont runFont = font->font();
        // Faces are compared by pointer. A run without a face keeps the requested typeface, as
        // does one shaped with the requested face.
        if (run.face != nullptr && run.face != request.face)
            runFont.setTypeface(sk_make_sp<SkTypeface>(run.face));
        fonts.push_back(runFont);
    }
    // RunInfo refers to its font by reference, so the infos point into fonts, which must stay
    // unchanged until the last handler call. Range takes a start and a size: bytes 3 to 8 become
    // Range(3, 5).
    auto infoOf = [&](std::size_t i) {
        canvastext::ShapedRun const& run = runs[i];
        return RunHandler::RunInfo{ fonts[i], run.bidiLevel, SkPoint{ run.advance, 0.0f }, run.glyphs.size(),
                        RunHandler::Range(run.utf8Begin, run.utf8End - run.utf8Begin) };
    };
    // The handler learns of all runs before the first buffer is asked for, so it can measure the
    // line before placing anything.
    for (std::size_t i = 0; i < runs.size(); ++i)
        handler->runInfo(infoOf(i));
    handler->commitRunInfo();
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        canvastext::ShapedRun const& run = runs[i];
        RunHandler::RunInfo const info = infoOf(i);
        // The handler owns this memory. Each non-null array needs room for glyphCount entries,
        // since the loop below checks only for null.
        RunHandler::Buffer const buffer = handler->runBuffer(info);
        for (std::size_t g = 0; g < run.glyphs.size(); ++g)
        {
            if (buffer.glyphs != nullptr)
                buffer.glyphs[g] = run.glyphs[g];
            // Subtracting the origin makes x relative to the run's start before the handler's
            // point is added: with point 100, x 57 and origin 50 the glyph lands at 107.
            if (buffer.positions != nullptr)
                buffer.positions[g] = SkPoint{ buffer.point.fX + run.x[g] - run.origin, buffer.point.fY + run.y[g] };
            // The positions already hold the full placement, so the offsets are zero.
            if (buffer.offsets != nullptr)
                buffer.offsets[g] = SkPoint{ 0.0f, 0.0f };
            if (buffer.clusters != nullptr)
                buffer.clusters[g] = run.clusters[g];
        }
        handler->commitRunBuffer(info);
    }
    handler->commitLine();
}
