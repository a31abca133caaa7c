/*
 * Turns a font id, a size and a string into a blob of placed glyphs. The id picks a face from a
 * static table, built on first use after the cache folder has been chosen, and also picks the
 * features. shapeLine() then drives the shaper, which calls back into a BlobHandler that gathers
 * glyphs, pen position and cap height. The handler's results are read only after shaping has
 * returned, and leave as a Line.
 */
#pragma once

// What the text tests and benchmarks share: the committed fonts loaded by
// path as the fourteen text faces of the editor, and one-line shaping the way
// the toolkit does it (iterators checked in turn, features on byte ranges, a
// handler collecting the runs into a blob with bounds from the baseline up to
// the largest cap height).

#include "platform/canvas/SkData.h"
#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkFontMgr.h"
#include "platform/canvas/SkShaper.h"
#include "platform/canvas/SkTextBlob.h"
#include "platform/canvas/SkTypeface.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef VARN_SOURCE_DIR
#error "VARN_SOURCE_DIR must name the source tree's root"
#endif

namespace textsupport
{

inline std::string fontPath(char const* name)
{
    return std::string(VARN_SOURCE_DIR) + "/resources/fonts/" + name;
}

inline sk_sp<SkTypeface> fromBytes(char const* name)
{
    std::ifstream in(fontPath(name), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SkTypeface::MakeFromData(SkData::MakeWithCopy(bytes.data(), bytes.size()));
}

inline sk_sp<SkTypeface> instanceOf(sk_sp<SkTypeface> const& base, float weight, float width, float slant)
{
    // The position passed to makeClone() is built over this local array, which therefore has to
    // stay alive until the call returns.
    SkFontArguments::VariationPosition::Coordinate const coords[] = {
        { SkSetFourByteTag('w', 'g', 'h', 't'), weight },
        { SkSetFourByteTag('w', 'd', 't', 'h'), width },
        { SkSetFourByteTag('s', 'l', 'n', 't'), slant },
    };
    return base->makeClone(SkFontArguments().setCollectionIndex(0).setVariationDesignPosition({ coords, 3 }));
}

/** Points the font cache at a temporary folder, removed at exit, unless the run names one. */
inline void useTemporaryCache()
{
    struct Folder
    {
        std::string path;
        Folder()
        {
            // With a folder already named, path stays empty, and the destructor then deletes
            // nothing that belongs to the caller.
            if (std::getenv("XDG_CACHE_HOME") != nullptr)
                return;
            // mkdtemp() writes the final name over the X characters, so this must be a writable
            // array and not a pointer to a literal.
            char name[] = "/tmp/varn-text-cache-XXXXXX";
            if (mkdtemp(name) == nullptr)
                return;
            path = name;
            setenv("XDG_CACHE_HOME", name, 1);
        }
        ~Folder()
        {
            // The overload with an error code reports failure without throwing, which matters
            // inside a destructor that runs at exit.
            std::error_code error;
            if (!path.empty())
                std::filesystem::remove_all(path, error);
        }
    };
    static Folder const folder;
}

/** The fourteen faces by font id, loaded once. */
inline sk_sp<SkTypeface> face(int id)
{
    // A function-local static is initialised once even when several threads make the first call;
    // the others wait until the table is complete.
    static std::vector<sk_sp<SkTypeface>> const faces = [] {
        // Runs before any face is made, so font files written to the cache go to the chosen
        // folder. The folder object is also finished before the table is, so at exit the faces are
        // released first and the folder is removed after them.
        useTemporaryCache();
        sk_sp<SkTypeface> const text = SkTypeface::MakeFromFile(fontPath(".textv.1").c_str());
        sk_sp<SkTypeface> const numbers = fromBytes("QvlNumbersCompressed.ttf");
        // The position in this list is the font id. Ids 3, 4 and 5 share one face, and id 5
        // differs only through its features.
        return std::vector<sk_sp<SkTypeface>>{
            instanceOf(text, 600, 90, 0),   instanceOf(text, 500, 90, -10), instanceOf(text, 800, 100, 0),
            numbers,                        numbers,                        numbers,
            fromBytes("PluginSymbols.otf"), instanceOf(text, 800, 60, 0),   instanceOf(text, 800, 50, 0),
            instanceOf(text, 500, 50, -10), instanceOf(text, 550, 80, 0),   instanceOf(text, 700, 50, 0),
            fromBytes("CustomEmbedFont.ttf"), SkTypeface::MakeFromFile(fontPath(".text2v.1").c_str()),
        };
    }();
    // An id outside 0 to 13 falls back to face 0, so -1 and 14 both give the first face.
    return faces[static_cast<std::size_t>(id < 0 || id > 13 ? 0 : id)];
}

inline SkFont fontOf(int id, float size)
{
    SkFont font(face(id), size);
    // Lets glyphs sit at fractional x positions, which the quarter-pixel test in TextTest depends
    // on.
    font.setSubpixel(true);
    font.setHinting(SkFontHinting::kNone);
    font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    return font;
}

/** Collects runs into a blob; bounds reach from the baseline up to the largest cap height. */
class BlobHandler final : public SkShaper::RunHandler
{
public:
    // The text is borrowed, not copied, so it must outlive the shaping call that uses this
    // handler.
    explicit BlobHandler(char const* text) : mText(text) {}

    void beginLine() override
    {
        // Only the pen and the cap height start afresh. The builder keeps its runs, so a second
        // line would join the same blob, again from x 0.
        mPosition = SkPoint{ 0.0f, 0.0f };
        mCapHeight = 0.0f;
    }
    void runInfo(RunInfo const& info) override
    {
        SkFontMetrics m;
        info.fFont.getMetrics(&m);
        // The maximum is taken over the runs, so a fallback font with taller capitals raises the
        // bounds of the whole line.
        mCapHeight = std::max(mCapHeight, m.fCapHeight);
    }
    void commitRunInfo() override {}
    Buffer runBuffer(RunInfo const& info) override
    {
        int const glyphs = static_cast<int>(std::min<std::size_t>(info.glyphCount, INT_MAX));
        int const bytes = static_cast<int>(std::min<std::size_t>(info.utf8Range.size(), INT_MAX));
        auto const& run = mBuilder.allocRunTextPos(info.fFont, glyphs, bytes);
        if (run.utf8text != nullptr && mText != nullptr)
            std::memcpy(run.utf8text, mText + info.utf8Range.begin(), static_cast<std::size_t>(bytes));
        // Kept for commitRunBuffer(), because the shaper fills the clusters in between the two
        // calls.
        mClusters = run.clusters;
        mGlyphCount = glyphs;
        mClusterOffset = static_cast<std::uint32_t>(info.utf8Range.begin());
        return { run.glyphs, run.points(), nullptr, run.clusters, mPosition };
    }
    void commitRunBuffer(RunInfo const& info) override
    {
        // Clusters arrive as byte offsets into the whole text, while the blob holds only the run's
        // own bytes. For a run that starts at byte 6, cluster 8 becomes 2.
        for (int i = 0; mClusters != nullptr && i < mGlyphCount; ++i)
            mClusters[i] -= mClusterOffset;
        // Moving the pen only after the run is filled makes the next runBuffer() hand out the
        // point where this run ended.
        mPosition.fX += info.fAdvance.fX;
        mPosition.fY += info.fAdvance.fY;
    }
    void commitLine() override {}

    sk_sp<SkTextBlob> make() { return mBuilder.make(); }
    float advance() const { return mPosition.fX; }
    float capHeight() const { return mCapHeight; }

private:
    char const* mText;
    SkPoint mPosition{ 0.0f, 0.0f };
    float mCapHeight = 0.0f;
    SkTextBlobBuilder mBuilder;
    std::uint32_t* mClusters = nullptr;
    std::uint32_t mClusterOffset = 0;
    int mGlyphCount = 0;
};

// The blob's glyphs start at x 0 whatever origin was asked for; only bounds include the origin.
// Whoever draws the blob has to pass the position again.
struct Line
{
    sk_sp<SkTextBlob> blob;
    SkRect bounds;
    float advance = 0.0f;
};

/** The features a line of a font id is shaped with: 'ss01' for id 5, else 'tnum' and 'kern'. */
inline std::vector<SkShaper::Feature> featuresOf(int id)
{
    // The last two numbers are a byte range, so the first feature of either list stops at byte 100
    // while kerning goes on to byte 1000.
    if (id == 5)
        return { { SkSetFourByteTag('s', 's', '0', '1'), 1, 0, 100 } };
    return { { SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100 }, { SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, 1000 } };
}

/** Shapes one line at the origin; a missing iterator prints its line and leaves the line empty. */
inline Line shapeLine(std::string const& text, SkFont const& font, std::vector<SkShaper::Feature> const& features,
                      SkPoint origin = SkPoint{ 0.0f, 0.0f })
{
    SkShaper::PurgeCaches();
    // Counting up to the first zero byte means that a string with an embedded zero is shaped only
    // as far as that byte.
    std::size_t const bytes = std::strlen(text.c_str());
    BlobHandler handler(text.c_str());
    auto shaper = SkShaper::Make();
    auto bidi = SkShaper::MakeBiDiRunIterator(text.c_str(), bytes, 0xfe);
    if (!bidi)
        std::printf("no bidi\n");
    auto language = SkShaper::MakeStdLanguageRunIterator(text.c_str(), bytes);
    if (!language)
        std::printf("no lang\n");
    auto script = SkShaper::MakeScriptRunIterator(text.c_str(), bytes, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    if (!script)
        std::printf("no script\n");
    // This iterator takes the language iterator as an argument, so the language one has to be
    // created first and stay alive through shaping.
    auto fonts = SkShaper::MakeFontMgrRunIterator(text.c_str(), bytes, font, SkFontMgr::RefDefault(), "Times",
                                                  SkFontStyle(700, 5, SkFontStyle::kUpright_Slant), language.get());
    if (!fonts)
        std::printf("no font\n");
    std::fflush(stdout);
    shaper->shape(text.c_str(), bytes, fonts.get(), bidi.get(), script.get(), language.get(), features.data(),
                  features.size(), 5000.0f, &handler);
    Line line;
    line.blob = handler.make();
    line.advance = handler.advance();
    // The box ignores descenders and overhang. With origin (10, 50), cap height 21 and advance 18
    // it runs from (10, 29) to (28, 50).
    line.bounds = SkRect::MakeLTRB(origin.fX, origin.fY - handler.capHeight(), origin.fX + handler.advance(), origin.fY);
    return line;
}

inline Line shapeLine(std::string const& text, int id, float size, SkPoint origin = SkPoint{ 0.0f, 0.0f })
{
    return shapeLine(text, fontOf(id, size), featuresOf(id), origin);
}


} // namespace textsupport
