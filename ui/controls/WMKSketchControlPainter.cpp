/*
 * Draws a handle through the installed callback, then lays two lines of value text over it, turned
 * and clipped with the handle.
 */
#include "ui/controls/WMKSketchControl.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkRRect.h"

#include <algorithm>
#include <cmath>

namespace juce
{

WMKSketchControl::ControlPainter::ControlPainter(juce::WMKSkiaComponent& owner, WMKParameterDefinition const* definition,
                                                 float initialValue)
    : Painter(owner, 7, definition, initialValue)
{
}

WMKSketchControl::ControlPainter::~ControlPainter()
{
    mDrawCallback = nullptr;
}

void WMKSketchControl::ControlPainter::paintControl(SkCanvas* canvas, Data const& data)
{
    bool const hidden = mHandleHidden.load();
    // Runs before the save, so the callback gets the canvas without this rotation and clip, even
    // while the rectangle is empty.
    if (!hidden && mDrawCallback)
        mDrawCallback(canvas, this);
    auto const [x, y, w, h] = mHandleRect.load();
    if (hidden || w <= 0.0f || h <= 0.0f)
        return;

    canvas->save();
    float const a = mHandleAngle.load();
    if (a != 0.0f)
    {
        float const cx = x + w / 2;
        float const cy = y + h / 2;
        float const c = std::cos(a);
        float const s = std::sin(a);
        // Rotation about (cx, cy). For a quarter turn about (10, 5) the offsets are 15 and -5,
        // which map the centre onto itself.
        canvas->concat(SkMatrix::MakeAll(c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy, 0, 0, 1));
    }
    float const radius = mHandleRadius.load();
    canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeLTRB(x, y, x + w, y + h), radius, radius), SkClipOp::kIntersect,
                      true);
    if (data.text)
    {
        // A 30 by 20 handle leaves 22 by 18; the floor keeps tiny handles from giving a negative
        // size.
        SkPoint const size{std::max(w - 8, 0.0f), std::max(h - 2, 0.0f)};
        TextData::draw(data.text->main, canvas, {x + 4, y - 3}, size, 1.0f);
        TextData::draw(data.text->secondary, canvas, {x + 4, y + 8.5f}, size, 1.0f);
    }
    canvas->restore();
}

} // namespace juce
