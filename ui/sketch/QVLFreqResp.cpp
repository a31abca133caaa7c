/*
 * Turns response values into a polyline and paints it together with its reference and level lines.
 * Construction fixes the point count, and with it the x positions, the frequencies and the
 * smoothing kernel, so later steps can run over mNumPoints without resizing anything. setCurve
 * maps the values to heights, smooths them when configured and copies the finished path into
 * mPath, which drawCurve strokes when its layer is drawn. The grid lines get their heights from
 * yForValue, which must use the same mapping as setCurve or the curve no longer lines up with
 * them.
 */
#include "ui/sketch/QVLFreqResp.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/WMKDisplayDefinition.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkDashPathEffect.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPoint.h"
#include "platform/vdsp/vdsp.h"
#include "vector/vQVL_Forwarders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using State = QVLSketch::SkiaDrawLayer::State;

// These index mLayers, so the highest one must stay below the count given to resizeLayers in
// defineLayers.
constexpr unsigned kReferenceLayer = 0;
constexpr unsigned kLevelLinesLayer = 1;
constexpr unsigned kCurveLayer = 2;

/** Level lines are drawn every this many value units from the reference level. */
constexpr float kLevelLineStep = 6.0f;

SkPaint strokePaint(SkColor4f colour, float width)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(width);
    paint.setColor(colour);
    return paint;
}

} // namespace

// The buffers take their length from mNumPoints, so it has to be initialised before them. With a
// width of 300 and 0.5 points per unit there are 151 points, 2 apart. A negative pointsPerUnit
// gives the same count but skips smoothing.
QVLFreqResp::QVLFreqResp(int elementId, QVLRange<float> frequencyRange, float pointsPerUnit)
    : QVLSketch(elementId),
      mNumPoints(static_cast<std::uint32_t>(std::trunc(std::abs(pointsPerUnit) * mDefinition->bounds.width)) + 1u),
      mColours{opaque(mDefinition->colour), opaque(mDefinition->darkColour)}, mXPositions(mNumPoints, true),
      mFrequencies(mNumPoints, true), mPaddedValues(mNumPoints, true), mPathX(mNumPoints, true),
      mYValues(mNumPoints, true), mScratch(mNumPoints, true)
{
    defineLayers();
    auto const colour = mDefinition->colour;
    mGridColour = {0.9f * colour.red, 0.9f * colour.green, 0.9f * colour.blue, 0.6f};
    computeFrequencies(frequencyRange);
    float const start = 0.0f;
    // A single point has no spacing; it sits at x = 0 (vramp writes only the start).
    float const step = mNumPoints > 1 ? width() / static_cast<float>(mNumPoints - 1) : 0.0f;
    vdsp::vramp(&start, &step, mXPositions, 1, mNumPoints);
    setReferenceLevel(0.0f);
    if (pointsPerUnit > 0.0f)
        configureSmoothing(pointsPerUnit);
    // Give the builder its full storage now, so setCurve never has to grow it.
    rebuildPath();
}

QVLFreqResp::~QVLFreqResp() = default;

void QVLFreqResp::defineLayers()
{
    resizeLayers(3);
    defineSkiaDrawLayer(kReferenceLayer, [this](SkCanvas* canvas) { drawReferenceLine(canvas); });
    mLayers[kReferenceLayer].mMeteringLayer = false;
    defineSkiaDrawLayer(kLevelLinesLayer, [this](SkCanvas* canvas) { drawLevelLines(canvas); });
    mLayers[kLevelLinesLayer].mMeteringLayer = false;
    defineSkiaDrawLayer(kCurveLayer, [this](SkCanvas* canvas) { drawCurve(canvas); });
    mLayers[kCurveLayer].mMeteringLayer = false;
}

// Interpolates linearly between the logarithms of the edges, so neighbouring points differ by a
// constant ratio: from 20 to 20000 the middle point is about 632, not 10010.
void QVLFreqResp::computeFrequencies(QVLRange<float> frequencyRange)
{
    float const a = std::log(frequencyRange.first);
    float const b = std::log(frequencyRange.second);
    float const last = static_cast<float>(mNumPoints - 1);
    for (std::uint32_t i = 0; i < mNumPoints; ++i)
    {
        float const fraction = mNumPoints > 1 ? static_cast<float>(i) / last : 0.0f;
        // Below 1 Hz the owner's response formulas have nothing meaningful to say.
        mFrequencies[i] = std::max(std::exp(a + fraction * (b - a)), 1.0f);
    }
}

void QVLFreqResp::configureSmoothing(float pointsPerUnit)
{
    // The rounding decides whether smoothing runs: 0.5 points per unit gives m = 1 and span 2,
    // while 0.2 gives m = 0 and span 1, which setCurve skips.
    auto const m = static_cast<std::uint32_t>(std::round(2.0f * pointsPerUnit));
    mSmoothingSpan = m != 0 ? 2 * m : 1;
    std::uint32_t const h = mSmoothingSpan / 2;
    mKernelLength = 2 * h + 1;
    mKernel = QVLArray<float>(mKernelLength, true);
    mPaddedValues = QVLArray<float>(mNumPoints + mKernelLength - 1, true);
    // The triangle 1, 2, .., h + 1, .., 2, 1 adds up to (h + 1)^2, so the weights sum to 1 and a
    // flat curve keeps its height. For h = 1 they are 1/4, 2/4, 1/4.
    float const sum = static_cast<float>((h + 1) * (h + 1));
    for (std::uint32_t i = 0; i < mKernelLength; ++i)
        mKernel[i] = static_cast<float>(std::min(i + 1, 2 * h + 1 - i)) / sum;
}

void QVLFreqResp::setCurve(float const* values)
{
    float const first = mValueRange.first;
    float const h = height();
    vQVL_vsAdd(values, -first, mYValues, mNumPoints);
    // The scale is negative because y grows downwards. With the range -12 to 12 and a height of
    // 120, the value 6 becomes 18 * -5 + 120 = 30.
    float const scale = -h / (mValueRange.second - first);
    vdsp::vsmsa(mYValues, 1, &scale, &h, mYValues, 1, mNumPoints);
    if (mSmoothingSpan >= 2)
        smoothHeights();
    std::copy_n(mXPositions.data(), mNumPoints, mPathX.data());
    mPathPointCount = mNumPoints;
    rebuildPath();
    mPath = mPathBuilder;
    if (mLayers.size() > kCurveLayer)
        mLayers[kCurveLayer].mState = State::dirty;
}

void QVLFreqResp::smoothHeights()
{
    // Point i becomes the triangular average of points i - 2h .. i; the
    // padding stands for the points before the first.
    std::uint32_t const pad = mKernelLength - 1;
    // The heights are copied out first because the convolution writes its result back over
    // mYValues. It reads mNumPoints + mKernelLength - 1 inputs, exactly the length of
    // mPaddedValues.
    std::copy_n(mYValues.data(), mNumPoints, mPaddedValues.data() + pad);
    vQVL_vFill(mPaddedValues, mYValues[0], pad);
    vdsp::conv(mPaddedValues, 1, mKernel, 1, mYValues, 1, mNumPoints, mKernelLength);
}

void QVLFreqResp::rebuildPath()
{
    // Copying from an empty path empties the builder but keeps its storage.
    static SkPath const empty;
    mPathBuilder = empty;
    // Index 0 exists because the constructor gives at least one point; with a single point the
    // path holds only this move.
    mPathBuilder.moveTo(mPathX[0], mYValues[0]);
    for (std::uint32_t i = 1; i < mNumPoints; ++i)
        mPathBuilder.lineTo(mPathX[i], mYValues[i]);
}

void QVLFreqResp::markGridLayers()
{
    for (unsigned index : {kReferenceLayer, kLevelLinesLayer})
        if (index < mLayers.size())
            mLayers[index].mState = State::dirty;
}

float QVLFreqResp::width() const
{
    return mDefinition->bounds.width;
}

float QVLFreqResp::height() const
{
    return mDefinition->bounds.height;
}

// Scalar form of the mapping in setCurve. It does not clip, so a value outside the range lands
// above or below the element.
float QVLFreqResp::yForValue(float value) const
{
    float const h = height();
    return h - (value - mValueRange.first) * h / (mValueRange.second - mValueRange.first);
}

void QVLFreqResp::drawReferenceLine(SkCanvas* canvas)
{
    if (!mShowReferenceLine)
        return;
    // Thinner than the curve, so the curve stays in front where they meet.
    auto paint = strokePaint(mGridColour, std::max(mLineWidth - 0.5f, 0.5f));
    SkScalar const intervals[] = {3.0f, 1.5f};
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 2, 0.0f));
    float const y = yForValue(mReferenceLevel);
    canvas->drawLine(0.0f, y, width(), y, paint);
}

void QVLFreqResp::drawLevelLines(SkCanvas* canvas)
{
    if (!mShowLevelLines)
        return;
    // Rounding inwards keeps just the multiples inside the range. For -12 to 12 with the reference
    // at 3, k runs from -2 to 1 and, without 0, the lines fall at -9, -3 and 9.
    auto const lowest = static_cast<long>(std::ceil((mValueRange.first - mReferenceLevel) / kLevelLineStep));
    auto const highest = static_cast<long>(std::floor((mValueRange.second - mReferenceLevel) / kLevelLineStep));
    float const h = height();
    std::vector<SkPoint> segments;
    for (long k = lowest; k <= highest; ++k)
    {
        // The reference level has its own dashed line.
        if (k == 0)
            continue;
        float const y = yForValue(kLevelLineStep * static_cast<float>(k) + mReferenceLevel);
        if (y < 0.0f || y > h)
            continue;
        // kLines_PointMode joins points in pairs, so each level must add both of its ends.
        segments.push_back({0.0f, y});
        segments.push_back({width(), y});
    }
    if (segments.empty())
        return;
    canvas->drawPoints(SkCanvas::kLines_PointMode, segments.size(), segments.data(), strokePaint(mGridColour, 1.0f));
}

void QVLFreqResp::drawCurve(SkCanvas* canvas)
{
    if (!mPath.isValid())
        return;
    auto paint = strokePaint(mColours[mDarkScheme ? 1 : 0], mLineWidth);
    // Round joins keep sharp peaks of the polyline from growing long mitred tips.
    paint.setStrokeJoin(SkPaint::kRound_Join);
    canvas->drawPath(mPath.get(), paint);
}
