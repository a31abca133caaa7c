#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/textlayout/FontCollection.h"
#include "platform/canvas/textlayout/Paragraph.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace juce
{

/**
    Styled text of one or more lines: filled by addText after reset, laid out
    at a width, then drawn placed in an area. Runs find their typefaces by the
    font aliases in one shared font collection.

    No lock: a paragraph is built on one thread and may then be drawn on
    another, but it must not be changed while another thread lays it out or
    draws it.
*/
class WMKParagraph
{
public:
    /** Starts a new, empty paragraph; with `ellipsis` it lays out as one line cut with "…". */
    void reset(bool ellipsis);

    /** Adds text (up to its first NUL byte) in the style's font, size and
        colour, with tabular figures; the paragraph takes the style's
        justification. Ignored before the first reset. */
    void addText(std::string const& text, WMKTextStyle style);

    /** Lays the text out at `width`; nothing when empty, or when laid out at this width since the last change. */
    void layout(float width);

    /**
        Paints the paragraph's layout box in `area`: horizontal placement 0
        at the left, 2 at the right, otherwise centred; vertical placement 0
        at the top, 2 at the bottom, otherwise centred; then moved by
        mDrawOffset. Nothing for an empty paragraph; throws
        std::runtime_error when the text changed since the last layout.
    */
    void draw(SkCanvas* canvas, int horizontalPlacement, int verticalPlacement, SkRect area) const;

    /** The collection of the font aliases, with the system's fonts for what they lack; made once, any thread. */
    static sk_sp<skia::textlayout::FontCollection> sharedFontCollection();

    std::unique_ptr<skia::textlayout::Paragraph> mParagraph;
    std::unique_ptr<skia::textlayout::ParagraphBuilder> mBuilder;
    float mLayoutWidth = 0.0f;
    bool mLaidOut = false;
    int mJustification = 1;
    bool mEmpty = true;
    SkPoint mDrawOffset{ 0.0f, 0.0f };
};

/**
    Text added in pieces, one paragraph per run of equal justification, every
    piece in the list's colour.
*/
class WMKParagraphList
{
public:
    /** Adds the text to the current paragraph, or to a new one when the
        style's justification differs from the current one (an empty last
        paragraph is reused). Sets the style's colour to the list's. */
    void addText(juce::String const& text, WMKTextStyle& style);

    std::optional<int> justification;
    std::vector<WMKParagraph> paragraphs;
    std::uint32_t colour = 0xff000000;
};

} // namespace juce
