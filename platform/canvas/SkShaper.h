#pragma once

// One-line text shaping: UTF-8 text with a font and font features on byte
// ranges becomes glyph runs in visual order, handed to a RunHandler.
//
// The run iterators carry what the line is shaped with (paragraph direction,
// language, default script, font with its fallback); the itemising itself is
// done in shape() by Pango over the private fontconfig configuration, and the
// shaping by HarfBuzz. A null iterator shapes an empty line: the handler sees
// beginLine and commitLine and no run.
//
// Threads: shaping may run on any thread (the text layer's lock is taken
// inside); a handler is used by one thread.

#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkFontMgr.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/SkRefCnt.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SkShaper
{
public:
    class RunIterator
    {
    public:
        virtual ~RunIterator() = default;
    };

    /** The paragraph's bidirectional level: 0 left to right, 1 right to left,
        0xFE and 0xFF the direction of the first strong character (default
        left to right and right to left). */
    class BiDiRunIterator : public RunIterator
    {
    public:
        explicit BiDiRunIterator(std::uint8_t level) : fLevel(level) {}
        std::uint8_t level() const { return fLevel; }

    private:
        std::uint8_t fLevel;
    };

    /** The language of the text (the process's locale). */
    class LanguageRunIterator : public RunIterator
    {
    public:
        explicit LanguageRunIterator(std::string language) : fLanguage(std::move(language)) {}
        std::string const& language() const { return fLanguage; }

    private:
        std::string fLanguage;
    };

    /** The script of characters of no script of their own. */
    class ScriptRunIterator : public RunIterator
    {
    public:
        explicit ScriptRunIterator(SkFourByteTag script) : fScript(script) {}
        SkFourByteTag script() const { return fScript; }

    private:
        SkFourByteTag fScript;
    };

    /** The font, and the family and style asked of the fallback manager for
        characters the font's typeface lacks. */
    class FontRunIterator : public RunIterator
    {
    public:
        FontRunIterator(SkFont font, sk_sp<SkFontMgr> fallback, std::string family, SkFontStyle style)
            : fFont(std::move(font)), fFallback(std::move(fallback)), fFamily(std::move(family)), fStyle(style) {}
        SkFont const& font() const { return fFont; }
        std::string const& fallbackFamily() const { return fFamily; }
        SkFontStyle fallbackStyle() const { return fStyle; }
        bool hasFallback() const { return fFallback != nullptr; }

    private:
        SkFont fFont;
        sk_sp<SkFontMgr> fFallback;
        std::string fFamily;
        SkFontStyle fStyle;
    };

    /** A font feature over the bytes [start, end) of the text. */
    struct Feature
    {
        SkFourByteTag tag;
        std::uint32_t value;
        std::size_t start;
        std::size_t end;
    };

    class RunHandler
    {
    public:
        struct Range
        {
            Range() = default;
            Range(std::size_t start, std::size_t size) : fStart(start), fSize(size) {}
            std::size_t begin() const { return fStart; }
            std::size_t end() const { return fStart + fSize; }
            std::size_t size() const { return fSize; }

        private:
            std::size_t fStart = 0;
            std::size_t fSize = 0;
        };

        struct RunInfo
        {
            SkFont const& fFont;
            std::uint8_t fBidiLevel;
            SkPoint fAdvance;
            std::size_t glyphCount;
            Range utf8Range;
        };

        /** Where the shaper writes a run: glyphs, positions (relative to
            `point`, which it adds), optional offsets and clusters (byte
            offsets in the whole text). */
        struct Buffer
        {
            SkGlyphID* glyphs;
            SkPoint* positions;
            SkPoint* offsets;
            std::uint32_t* clusters;
            SkPoint point;
        };

        virtual ~RunHandler() = default;
        virtual void beginLine() = 0;
        virtual void runInfo(RunInfo const& info) = 0;
        virtual void commitRunInfo() = 0;
        virtual Buffer runBuffer(RunInfo const& info) = 0;
        virtual void commitRunBuffer(RunInfo const& info) = 0;
        virtual void commitLine() = 0;
    };

    /** A shaper; the font manager is not used (fallback comes with the font iterator). */
    static std::unique_ptr<SkShaper> Make(sk_sp<SkFontMgr> fontMgr = nullptr);

    static std::unique_ptr<BiDiRunIterator> MakeBiDiRunIterator(char const* utf8, std::size_t utf8Bytes, std::uint8_t bidiLevel);
    static std::unique_ptr<LanguageRunIterator> MakeStdLanguageRunIterator(char const* utf8, std::size_t utf8Bytes);
    static std::unique_ptr<ScriptRunIterator> MakeScriptRunIterator(char const* utf8, std::size_t utf8Bytes, SkFourByteTag script);
    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator(char const* utf8, std::size_t utf8Bytes, SkFont const& font,
                                                                   sk_sp<SkFontMgr> fallback, char const* requestName,
                                                                   SkFontStyle requestStyle, LanguageRunIterator const* language);

    /** Drops the shaper's own cached state; fonts and glyph outlines stay. */
    static void PurgeCaches();

    /** Shapes the text as one line (the width is not used to break it). */
    void shape(char const* utf8, std::size_t utf8Bytes, FontRunIterator const* font, BiDiRunIterator const* bidi,
               ScriptRunIterator const* script, LanguageRunIterator const* language, Feature const* features,
               std::size_t featureCount, float width, RunHandler* handler) const;

private:
    SkShaper() = default;
};
