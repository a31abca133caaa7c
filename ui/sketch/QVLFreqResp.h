#pragma once

#include "dsp/core/QVLChecked.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkPath.h"
#include "ui/sketch/QVLSketch.h"
#include "vector/QVLArray.h"
#include "vector/QVLComplex.h"

#include <array>
#include <cstdint>

/**
    One response curve over a logarithmic frequency axis, drawn inside the
    rectangle of its element definition (a filter or emphasis response
    display). The owner computes the curve's values (dB) at mFrequencies and
    hands them over with setCurve; the grid and labels behind the curve are
    QVLFreqRespBackground's.

    Three cached layers: 0 the dashed reference line, 1 the level lines every
    6 units from the reference level, 2 the curve. Only layer 2 is redrawn
    when new values arrive; none of them is a metering layer, so they stay
    drawn while metering is off.

    The curve has mNumPoints points spaced evenly across the width. With a
    positive points-per-unit the heights are smoothed by a triangular kernel
    over about two points of width; the smoothing looks back only (points
    before the first repeat the first), so the smoothed curve lies h points to
    the right of the raw one.

    Threads: built, updated and drawn on the render thread inside the sketch
    host's lock. The owner reads and sets several members directly (line
    width, colours, flags, point data, the scratch buffer), so they are
    public like the base's.
*/
class QVLFreqResp : public QVLSketch
{
public:
    /**
        Binds to the element's definition. frequencyRange holds the
        frequencies at the left and right edges (positive, first below
        second); |pointsPerUnit| x width (truncated) + 1 is the point count,
        and a positive pointsPerUnit also configures smoothing. Throws
        std::out_of_range("map::at:  key not found") for an element id
        without a definition, std::bad_alloc when the buffers cannot be had.
    */
    QVLFreqResp(int elementId, QVLRange<float> frequencyRange, float pointsPerUnit);
    ~QVLFreqResp() override;

    /**
        values holds mNumPoints values in the units of mValueRange, values[i]
        at mFrequencies[i]. Maps them to heights (first at the bottom edge,
        second at the top, not clipped), smooths them when configured,
        rebuilds mPath and marks the curve layer. Any value is accepted.
    */
    void setCurve(float const* values);

    /** A changed range redraws the reference and level lines; the curve takes it at its next setCurve. */
    void setValueRange(QVLRange<float> range)
    {
        if (range.first == mValueRange.first && range.second == mValueRange.second)
            return;
        mValueRange = range;
        markGridLayers();
    }

    /** A changed level moves the dashed line and the level lines with it. */
    void setReferenceLevel(float level)
    {
        if (level == mReferenceLevel)
            return;
        mReferenceLevel = level;
        markGridLayers();
    }

    /** The curve polyline; invalid until the first setCurve. */
    QVLChecked<SkPath> mPath;
    bool mShowLevelLines = false;
    bool mShowReferenceLine = true;
    std::uint32_t mNumPoints = 0;
    /** Curve colour in the normal [0] and the dark [1] scheme. */
    std::array<SkColor4f, 2> mColours{};
    /** Colour of the reference and level lines. */
    SkColor4f mGridColour{};
    /** Value drawn at the bottom edge (first) and at the top edge (second). */
    QVLRange<float> mValueRange{-12.0f, 12.0f};
    /** Stroke width of the curve in points. */
    float mLineWidth = 2.0f;
    /** Value of the dashed line and origin of the level lines. */
    float mReferenceLevel = 0.0f;
    /** x of point i: i x width / (mNumPoints - 1). */
    QVLArray<float> mXPositions;
    /** Frequency of point i: log-spaced across the range, never below 1. */
    QVLArray<float> mFrequencies;
    /** Smoothing input: the heights after mKernelLength - 1 copies of the first. */
    QVLArray<float> mPaddedValues;
    QVLArray<float> mPathX;
    /** Heights of the path points, from setCurve. */
    QVLArray<float> mYValues;
    /** A work buffer of the curve's length for the owner; the element never touches it. */
    QVLArray<float> mScratch;
    std::uint32_t mPathPointCount = 0;
    /** Triangular weights 1, 2, .., h + 1, .., 2, 1 over (h + 1)^2; empty without smoothing. */
    QVLArray<float> mKernel;
    std::uint32_t mKernelLength = 0;
    /** Smoothing runs when this is 2 or more. */
    std::uint32_t mSmoothingSpan = 1;

private:
    void defineLayers();
    void computeFrequencies(QVLRange<float> frequencyRange);
    void configureSmoothing(float pointsPerUnit);
    void smoothHeights();
    void rebuildPath();
    void markGridLayers();

    float width() const;
    float height() const;
    /** The y at which a value lands with the current range. */
    float yForValue(float value) const;

    void drawReferenceLine(SkCanvas* canvas);
    void drawLevelLines(SkCanvas* canvas);
    void drawCurve(SkCanvas* canvas);

    /**
        The path is built here and copied into mPath: copy assignment keeps
        the storage this one already has, so rebuilding it does not allocate.
    */
    SkPath mPathBuilder;
};
