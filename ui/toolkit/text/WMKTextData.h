#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/text/WMKShapedText.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace juce
{

/**
    Shaped text ready to draw: two blocks of one-line pieces (main and
    secondary), each piece placed after the one before it on a common
    baseline. A control shows its value in the main block and, where it has
    one, its unit in the secondary block; a text button shows its label in
    the main block.

    Threads. The message thread builds a record (appendText, the flags) and
    then publishes it by shared pointer; after that it never changes it. The
    render thread places and draws the blocks; a block's `opacity` is the
    only field it may write (a painter dimming the text). A record is neither
    copied nor moved: the blocks' visible flags are atomics.
*/
class WMKTextData
{
public:
    struct Block
    {
        /** Draw the block at all; raised (release) once its lines are complete. */
        std::atomic<bool> visible{ false };
        /** 1 draws straight onto the canvas, anything else through a layer of that alpha. */
        float opacity = 1.0f;
        std::vector<WMKShapedText> lines;
        /** Where the next piece starts on the baseline: the sum of the pieces' bound widths. */
        float totalWidth = 0.0f;
        /** 0 centred, 1 left, 2 right; any other value centres. */
        std::int32_t alignment = 0;
    };

    WMKTextData();
    WMKTextData(WMKTextData const&) = delete;
    WMKTextData& operator=(WMKTextData const&) = delete;

    /** Gives both blocks' line lists room for their first line. */
    void reserveLines();

    /**
        Message thread: shapes text with style as a new line whose baseline
        starts at (totalWidth, 0), appends it to block and returns the new total
        width (the old one plus the new line's bounds width).
    */
    static float appendText(Block& block, std::string const& text, WMKTextStyle const& style);

    /**
        The union of the block's line bounds (SkRect::join: empty lines add
        nothing); all zero for a block without lines.
    */
    static SkRect unionOfLines(Block const& block);

    /**
        The transform that scales the block by `scale` and puts the centre of
        its union, or its left or right edge by alignment, on the centre, left
        or right edge of the rectangle (origin, size); vertically always
        centred:
            right:   tx = ox + w - R s
            left:    tx = ox - L s
            centred: tx = ox + w/2 - (L + (R - L)/2) s
            ty = oy + h/2 - (T + (B - T)/2) s
    */
    static SkMatrix placementMatrix(Block const& block, SkPoint origin, SkPoint size, float scale);

    /**
        Render thread: nothing while the block is not visible; otherwise draws
        the lines under placementMatrix, through a layer of the opacity's 8-bit
        alpha when the opacity is not exactly 1. The canvas's save count is
        the same afterwards.
    */
    static void draw(Block const& block, SkCanvas* canvas, SkPoint origin, SkPoint size, float scale);

    /**
        The 8-bit alpha a layer of this opacity is drawn with: the opacity
        clamped to 0..1 and rounded to the nearest of 256 levels (0.75 gives 191).
    */
    static U8CPU opacityByte(float opacity);

    /** The rectangle the block's union covers once placed at scale 1. */
    static SkRect placedBounds(Block const& block, SkPoint origin, SkPoint size);

    Block main;
    Block secondary;
};

} // namespace juce
