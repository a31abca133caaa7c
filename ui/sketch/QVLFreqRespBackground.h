#pragma once

#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/core/WMKAnimatedFloat.h"
#include "vector/QVLComplex.h"

/**
    The grid behind a response display's curves and band handles: a
    logarithmic frequency axis with lines at the decades 100 Hz, 1 kHz and
    10 kHz and ten labelled frequencies along the top edge, and a symmetric
    level scale from -mLevelRange (bottom edge) to +mLevelRange (top edge)
    with a dashed line at 0, ticks at both edges and signed labels at the
    right edge.

    While the pointer is over the right-hand scale the owner switches the
    highlight on; the right-hand labels and ticks then ease towards an accent
    made from the definition's colour lightened with white, over about 500 ms
    (30 drawn frames), and back when it goes off.

    One cached layer, redrawn when the level range or the highlight changes,
    on every frame of a highlight run and when the host redraws everything
    (scheme change among others). It is not a metering layer.

    Threads: built, driven and drawn on the render thread inside the sketch
    host's lock; the whole highlight animation, starting included, lives on
    that thread.
*/
class QVLFreqRespBackground : public QVLSketch
{
public:
    /**
        frequencyRange holds the frequencies at the left and right edges
        (positive, first below second). Throws
        std::out_of_range("map::at:  key not found") for an element id
        without a definition.
    */
    QVLFreqRespBackground(int elementId, QVLRange<float> frequencyRange);
    ~QVLFreqRespBackground() override;

    /**
        Keeps the layer redrawn while the highlight animates and until the
        amount has reached its target; the time is not used.
    */
    void advance(float seconds) override;

    /** The half-span of the level scale; 0 or less draws no scale. */
    void setLevelRange(float range)
    {
        if (range == mLevelRange)
            return;
        mLevelRange = range;
        markGrid();
    }

    /** Starts easing the right-hand scale towards (or away from) the accent. */
    void setHighlighted(bool highlighted)
    {
        if (highlighted == mHighlighted)
            return;
        mHighlighted = highlighted;
        mHighlightAnimation.start();
        markGrid();
    }

    /** Frequencies at the left (first) and right (second) edge. */
    QVLRange<float> mFrequencyRange;
    /** The scale shows -mLevelRange at the bottom edge and +mLevelRange at the top. */
    float mLevelRange = 0.0f;
    /** Where the highlight is heading. */
    bool mHighlighted = false;
    /** 0 plain to 1 full accent, eased towards mHighlighted. */
    float mHighlightAmount = 0.0f;
    /** Paces the easing: one step per drawn frame. */
    juce::WMKAnimatedFloat mHighlightAnimation;

private:
    void markGrid();
    void drawGrid(SkCanvas* canvas);
};
