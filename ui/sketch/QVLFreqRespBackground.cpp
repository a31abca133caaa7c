#include "ui/sketch/QVLFreqRespBackground.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/WMKDisplayDefinition.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkDashPathEffect.h"
#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkPoint.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using State = QVLSketch::SkiaDrawLayer::State;

constexpr unsigned kGridLayer = 0;
/** The embedded numbers typeface: digits, "+", "-" and "K". */
constexpr int kLabelFontId = 4;
constexpr float kHighlightDurationMs = 500.0f;

struct FrequencyLabel
{
    float frequency;
    char const* text;
};

constexpr FrequencyLabel kFrequencyLabels[] = {
    {20.0f, "20"},   {50.0f, "50"},   {100.0f, "100"},  {250.0f, "250"},    {500.0f, "500"},
    {1000.0f, "1K"}, {2000.0f, "2K"}, {4000.0f, "4K"}, {10000.0f, "10K"}, {20000.0f, "20K"},
};

/** The greys of one colour scheme (each white over black at some alpha). */
struct Palette
{
    std::uint32_t frequencyLine;
    std::uint32_t levelLine;
    std::uint32_t label;
    /** How strongly the accent is lightened: more white where labels are lighter. */
    float labelAlpha;
};

constexpr Palette kNormalPalette{0xFFE6E6E6, 0xFFC7C7C7, 0xFFBFBFBF, 0.75f};
constexpr Palette kDarkPalette{0xFF333333, 0xFF383838, 0xFF666666, 0.4f};

bool isDecade(float frequency)
{
    float const exponent = std::log10(frequency);
    return exponent - std::floor(exponent) < 0.01f;
}

int toByte(float v)
{
    return std::clamp(static_cast<int>(std::round(255.0f * v)), 0, 255);
}

/** The definition's colour with white laid over it at the palette's strength. */
std::uint32_t accentColour(WMKDisplayDefinition::Colour colour, Palette const& palette)
{
    int const a = static_cast<int>(std::round(255.0f * 0.3f * palette.labelAlpha));
    auto const lighten = [a](float v) {
        int const c = toByte(v);
        return 255 + static_cast<int>(std::floor((c - 255) * (255 - a) / 256.0));
    };
    return SkColorSetARGB(255, lighten(colour.red), lighten(colour.green), lighten(colour.blue));
}

std::uint32_t blend(std::uint32_t from, std::uint32_t to, float amount)
{
    return juce::Colour(from).interpolatedWith(juce::Colour(to), amount).getARGB();
}

/**
    Draws one label in the numbers font inside the box topLeft-bottomRight:
    placed by its advance width (0 left, 1 centred, 2 right) and centred
    vertically on the cap height, so digits sit in the middle of the box
    whatever the font's ascent.
*/
void drawLabel(SkCanvas* canvas, char const* text, std::uint32_t colour, int justification, SkPoint topLeft,
               SkPoint bottomRight, float size)
{
    juce::WMKTextStyle const style(kLabelFontId, colour, justification, 0xff111111, 0, size);
    auto const bytes = std::strlen(text);
    float const width = style.font.measureText(text, bytes, SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    float x = topLeft.fX + (bottomRight.fX - topLeft.fX) / 2.0f - width / 2.0f;
    if (style.justification == 0)
        x = topLeft.fX;
    else if (style.justification == 2)
        x = bottomRight.fX - width;
    float const y = topLeft.fY + (bottomRight.fY - topLeft.fY) / 2.0f + metrics.fCapHeight / 2.0f;
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(style.colour);
    canvas->drawSimpleText(text, bytes, SkTextEncoding::kUTF8, x, y, style.font, paint);
}

/** The level step of the scale: finer for smaller ranges, so the labels stay a few. */
float levelStep(float range)
{
    if (range >= 20.0f)
        return 6.0f;
    if (range >= 15.0f)
        return 3.0f;
    return 1.5f;
}

/** What drawGrid needs of one frame. */
struct GridFrame
{
    SkCanvas* canvas;
    Palette const& palette;
    float width;
    float height;
    SkPaint& linePaint;
};

void drawFrequencyGrid(GridFrame const& frame, QVLRange<float> frequencyRange)
{
    float const lnLo = std::log(frequencyRange.first);
    float const lnHi = std::log(frequencyRange.second);
    SkPath lines;
    for (auto const& label : kFrequencyLabels)
    {
        float const x = std::round((std::log(label.frequency) - lnLo) * frame.width / (lnHi - lnLo));
        if (x < 0.0f || x > frame.width)
            continue;
        if (isDecade(label.frequency))
        {
            // A gap around the middle keeps the dashed 0 line readable.
            float const middle = frame.height * 0.5f;
            lines.moveTo(x, 14.0f).lineTo(x, middle - 2.0f);
            lines.moveTo(x, middle + 2.0f).lineTo(x, frame.height);
            drawLabel(frame.canvas, label.text, frame.palette.label, kCentred, {x - 20.0f, 1.0f}, {x + 20.0f, 13.0f},
                      12.0f);
        }
        else
        {
            drawLabel(frame.canvas, label.text, frame.palette.label, kCentred, {x - 20.0f, 0.5f},
                      {x + 20.0f, 12.5f}, 10.0f);
        }
    }
    frame.linePaint.setColor(frame.palette.frequencyLine);
    frame.canvas->drawPath(lines, frame.linePaint);
}

void drawLevelScale(GridFrame const& frame, float range, std::uint32_t rightLabelColour, std::uint32_t rightTickColour)
{
    float const step = levelStep(range);
    auto const count = static_cast<int>(std::floor(range / step));
    float const w = frame.width;
    float const h = frame.height;
    auto const yOf = [h, range](float level) { return std::round(h - h * (range + level) / (2.0f * range)); };

    SkPath left;
    SkPath right;
    for (int k = 0; k <= count; ++k)
    {
        float const level = static_cast<float>(k) * step;
        if (level == 0.0f || level == range)
        {
            SkScalar const intervals[] = {3.0f, 3.0f};
            frame.linePaint.setPathEffect(SkDashPathEffect::Make(intervals, 2, 0.0f));
            frame.linePaint.setColor(frame.palette.levelLine);
            float const y = yOf(level);
            frame.canvas->drawLine(0.0f, y, w, y, frame.linePaint);
            continue;
        }
        bool const labelled = k % 2 == 0;
        float const tick = labelled ? 12.0f : 5.0f;
        // Half a point up puts the 1-point hairline on one pixel row.
        float const marks[] = {yOf(level) - 0.5f, yOf(-level) - 0.5f};
        for (int mark = 0; mark < 2; ++mark)
        {
            float const y = marks[mark];
            left.moveTo(0.0f, y).lineTo(tick, y);
            if (labelled)
            {
                auto const text = mark == 0 ? "+" + juce::String(static_cast<double>(level))
                                            : juce::String(static_cast<double>(-level));
                drawLabel(frame.canvas, text.toRawUTF8(), rightLabelColour, kCentred, {w - 15.0f, y - 6.0f},
                          {w - 3.0f, y + 6.0f}, 12.0f);
            }
            else
            {
                right.moveTo(w - 5.0f, y).lineTo(w, y);
            }
        }
    }
    frame.linePaint.setPathEffect(nullptr);
    frame.linePaint.setColor(frame.palette.levelLine);
    frame.canvas->drawPath(left, frame.linePaint);
    frame.linePaint.setColor(rightTickColour);
    frame.canvas->drawPath(right, frame.linePaint);
}

} // namespace

QVLFreqRespBackground::QVLFreqRespBackground(int elementId, QVLRange<float> frequencyRange)
    : QVLSketch(elementId), mFrequencyRange(frequencyRange)
{
    mHighlightAnimation.setDuration(kHighlightDurationMs);
    defineSkiaDrawLayer(kGridLayer, [this](SkCanvas* canvas) { drawGrid(canvas); });
    mLayers[kGridLayer].mMeteringLayer = false;
}

QVLFreqRespBackground::~QVLFreqRespBackground() = default;

void QVLFreqRespBackground::advance(float)
{
    // The animation ends its run in the frame whose step reaches the end,
    // after the last eased draw; one more draw then lands the amount exactly
    // on the target (drawGrid sets it there once the run is over).
    float const target = mHighlighted ? 1.0f : 0.0f;
    if (mHighlightAnimation.running || mHighlightAmount != target)
        markGrid();
}

void QVLFreqRespBackground::markGrid()
{
    if (kGridLayer < mLayers.size())
        mLayers[kGridLayer].mState = State::dirty;
}

void QVLFreqRespBackground::drawGrid(SkCanvas* canvas)
{
    // The animation's frame start: nothing else takes its finish, and starts
    // from now on are visible runs.
    auto& animation = mHighlightAnimation;
    if (animation.justFinished.exchange(false))
        animation.finished.emit();
    animation.skipNextStart = false;
    animation.restartPending = false;

    Palette const& palette = mDarkScheme ? kDarkPalette : kNormalPalette;
    SkPaint linePaint;
    linePaint.setStyle(SkPaint::kStroke_Style);
    linePaint.setStrokeWidth(1.0f);
    GridFrame const frame{canvas, palette, mDefinition->bounds.width, mDefinition->bounds.height, linePaint};
    drawFrequencyGrid(frame, mFrequencyRange);

    float const target = mHighlighted ? 1.0f : 0.0f;
    if (animation.running && animation.progress != 1.0f)
        mHighlightAmount = target + animation.factor * (mHighlightAmount - target);
    else
        mHighlightAmount = target;

    // A range that is not a positive finite number has no scale to show.
    if (mLevelRange > 0.0f && std::isfinite(mLevelRange))
    {
        auto const accent = accentColour(mDefinition->colour, palette);
        drawLevelScale(frame, mLevelRange, blend(palette.label, accent, mHighlightAmount),
                       blend(palette.levelLine, accent, mHighlightAmount));
    }

    animation.advance();
}
