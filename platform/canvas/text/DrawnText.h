#pragma once

// A seam for tests that judge text as it lands on screen: while an observer
// is set, every text the canvases draw (glyph runs, and outlines that their
// drawing marks as text) is reported with where it went and in which colour,
// and every surface drawn into another canvas is reported with its place, so
// that the observer can follow a text's pixels up to the window. Without an
// observer the cost is one relaxed atomic load per text.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRect.h"

#include <atomic>
#include <string>
#include <string_view>

namespace canvastext
{

struct DrawnText
{
    /** The first pixel of the surface the canvas draws into: names the surface. */
    void const* surfacePixels = nullptr;
    /** Bounds of the glyph outlines in the surface's pixels. */
    SkRect bounds = SkRect::MakeEmpty();
    /** Bounds of the clip in the surface's pixels when the text was drawn: what could show of it. */
    SkRect clip = SkRect::MakeEmpty();
    /** The paint's colour, its alpha multiplied by the alphas of the layers open on the canvas. */
    SkColor colour = 0;
    /** UTF-8; empty when only the outlines are known. */
    std::string text;
};

/** One surface drawn into another canvas, its pixel (0, 0) at `x`, `y` of the target's pixels. */
struct DrawnSurface
{
    void const* surfacePixels = nullptr;
    void const* targetPixels = nullptr;
    float x = 0.0f;
    float y = 0.0f;
};

/** A surface's pixels cleared within `area` (its own pixels): what was drawn there is gone. */
struct ClearedArea
{
    void const* surfacePixels = nullptr;
    SkRect area = SkRect::MakeEmpty();
};

struct DrawObserver
{
    void (*text)(DrawnText const&) = nullptr;
    void (*surface)(DrawnSurface const&) = nullptr;
    void (*cleared)(ClearedArea const&) = nullptr;
};

/** Called on the drawing thread; set it only while no canvas draws, or accept that a draw in flight is missed. */
std::atomic<DrawObserver const*>& drawObserver();

/** Reports a text drawn with `path` (local coordinates) and `paint` on the canvas, when an observer is set. */
void reportText(SkCanvas const& canvas, SkPath const& path, SkPaint const& paint, std::string_view text);

/** Reports the clip of the canvas as cleared, when an observer is set. */
void reportCleared(SkCanvas const& canvas);

} // namespace canvastext

/** What the report reads of a canvas's private state. */
class SkCanvasProbe
{
public:
    static void const* SurfacePixels(SkCanvas const& canvas);
    static SkRect DeviceClip(SkCanvas const& canvas);
    static float LayerAlpha(SkCanvas const& canvas);
};
