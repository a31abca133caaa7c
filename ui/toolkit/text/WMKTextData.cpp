/*
 * Shapes pieces of text side by side on one baseline and draws them as a block, scaled and aligned
 * in a rectangle. One matrix, derived from the union of the line bounds, places the whole block,
 * so the pieces keep their relative spacing at any scale. The measured bounds come from that same
 * matrix and match the drawn block at scale 1.
 */
#include "ui/toolkit/text/WMKTextData.h"

#include "platform/canvas/SkColor.h"

namespace juce
{

WMKTextData::WMKTextData() = default;

void WMKTextData::reserveLines()
{
    main.lines.reserve(1);
    secondary.lines.reserve(1);
}

float WMKTextData::appendText(Block& block, std::string const& text, WMKTextStyle const& style)
{
    WMKShapedText line;
    line.shape(text, style, SkPoint::Make(block.totalWidth, 0.0f));
    // Pieces 30 and 12 wide start at 0 and 30 and leave a total of 42.
    block.totalWidth += line.bounds.width();
    block.lines.push_back(std::move(line));
    return block.totalWidth;
}

SkRect WMKTextData::unionOfLines(Block const& block)
{
    SkRect united = SkRect::MakeEmpty();
    for (auto const& line : block.lines)
        united.join(line.bounds);
    return united;
}

SkMatrix WMKTextData::placementMatrix(Block const& block, SkPoint origin, SkPoint size, float scale)
{
    SkRect const u = unionOfLines(block);
    float tx;
    if (block.alignment == 2)
        tx = origin.fX + size.fX - u.fRight * scale;
    else if (block.alignment == 1)
        tx = origin.fX - u.fLeft * scale;
    else
        tx = origin.fX + size.fX / 2.0f - (u.fLeft + (u.fRight - u.fLeft) / 2.0f) * scale;
    // With a union from -17 to 0, scale 2 and a rectangle 40 high at y 0, ty is 20 + 17 = 37,
    // which puts the block from 3 to 37.
    float const ty = origin.fY + size.fY / 2.0f - (u.fTop + (u.fBottom - u.fTop) / 2.0f) * scale;
    return SkMatrix::MakeAll(scale, 0.0f, tx, 0.0f, scale, ty, 0.0f, 0.0f, 1.0f);
}

U8CPU WMKTextData::opacityByte(float opacity)
{
    return SkColorGetA(SkColor4f{ 0.0f, 0.0f, 0.0f, opacity }.toSkColor());
}

void WMKTextData::draw(Block const& block, SkCanvas* canvas, SkPoint origin, SkPoint size, float scale)
{
    if (!block.visible.load(std::memory_order_acquire))
        return;
    int const saved = canvas->save();
    canvas->concat(placementMatrix(block, origin, size, scale));
    // The layer fades the finished block as one picture; fading each paint instead would let an
    // outline show through its fill.
    if (block.opacity != 1.0f)
        canvas->saveLayerAlpha(nullptr, opacityByte(block.opacity));
    for (auto const& line : block.lines)
        line.draw(canvas, SkPoint::Make(0.0f, 0.0f), SkRect::MakeEmpty());
    // Undoes the matrix and, if one was pushed, the layer as well.
    canvas->restoreToCount(saved);
}

SkRect WMKTextData::placedBounds(Block const& block, SkPoint origin, SkPoint size)
{
    SkRect const u = unionOfLines(block);
    SkMatrix const placement = placementMatrix(block, origin, size, 1.0f);
    return SkRect::MakeXYWH(u.fLeft + placement.getTranslateX(), u.fTop + placement.getTranslateY(), u.width(),
                            u.height());
}

} // namespace juce
