#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkShaper.h"
#include "platform/canvas/SkTextBlob.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <cstdint>
#include <string>

namespace juce
{

/**
    Collects the shaper's runs into a text blob, each run placed after the one
    before, and keeps the largest cap height of the runs' fonts. Used by one
    thread for one line at a time.
*/
class WMKSkTextBlobBuilderRunHandler final : public SkShaper::RunHandler
{
public:
    /** `text` is the whole UTF-8 text being shaped; each run's bytes are copied from it. */
    explicit WMKSkTextBlobBuilderRunHandler(char const* text) : mText(text) {}

    void beginLine() override;
    void runInfo(RunInfo const& info) override;
    void commitRunInfo() override {}
    Buffer runBuffer(RunInfo const& info) override;
    void commitRunBuffer(RunInfo const& info) override;
    void commitLine() override {}

    /** The blob of the runs so far (null for none). */
    sk_sp<SkTextBlob> makeBlob() { return mBuilder.make(); }
    /** The pen position after the last run: its x is the line's advance. */
    SkPoint endPoint() const { return mPosition; }
    float capHeight() const { return mCapHeight; }

private:
    SkPoint mPosition{ 0.0f, 0.0f };
    float mCapHeight = 0.0f;
    SkTextBlobBuilder mBuilder;
    char const* mText;
    std::uint32_t* mClusters = nullptr;
    std::uint32_t mClusterOffset = 0;
    int mGlyphCount = 0;
};

/**
    One line of text shaped with a text style: the glyph runs as a blob and
    bounds reaching from the baseline up to the largest cap height of its
    fonts (descenders hang below), from the origin's x to x plus the advance.

    Shaped on one thread and then drawn on any (a line is not changed while
    another thread draws it).
*/
class WMKShapedText
{
public:
    /** An empty line with the usual style (font id 0, 0xff111111, centred, size 24). */
    WMKShapedText();

    /**
        Shapes the text (up to its first NUL byte) into this line, the
        baseline's left end at `origin`. Font id 5 is shaped with the
        stylistic set 'ss01'; every other id with tabular figures ('tnum') on
        the first 100 bytes and kerning on the first 1000. Characters the
        style's typeface lacks come from the system's fonts. Should a run
        iterator fail to be made, a line naming it is printed ("no bidi",
        "no lang", "no script" or "no font") and the line stays empty, its
        bounds at the origin.
    */
    void shape(std::string const& text, WMKTextStyle const& style, SkPoint origin);

    /**
        Draws the line (stroked in the outline colour first when the style has
        an outline, then filled in its colour), moved by `origin`. A non-empty
        `area` also aligns the line in it: horizontally by the style's
        justification, vertically centred. Returns where the bounds were drawn.
    */
    SkRect draw(SkCanvas* canvas, SkPoint origin, SkRect area) const;

    std::string text;
    SkFont font;
    WMKTextStyle style;
    sk_sp<SkTextBlob> blob;
    SkRect bounds = SkRect::MakeEmpty();
};

} // namespace juce
