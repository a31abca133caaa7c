#pragma once

#include "engine/handover/WMSketchAudioParams.h"
#include "vector/QVLComplex.h"

#include <cstdint>
#include <memory>
#include <vector>

class QVLColorBars;
class QVLFreqResp;
class QVLFreqRespBackground;
class QVLFreqRespControls;
class QVLLevelIndicator;
class QVL0047FilterTrimLine;

/**
    The elements of one response display of the advanced pane (the filter
    display, section 0, or the emphasis display, section 1): its spectrum,
    band handles, trim line, grid, trim indicator and response curves. The
    panel holds it and reaches into it every frame.

    Thread: built, driven and released on the render thread under the sketch
    host's mutex, like its elements. A plain holder: the panel sets the
    members' configuration beyond what this constructor does.
*/
struct QVL0047SharedFilterWrapper
{
    /**
        Builds the display's elements in member order: the spectrum and the
        grid over sectionElementId, the handles with the section's band table
        (emphasisBands for a section other than 0, else filterBands), the
        trim line over trimLineElementId, the trim indicator over
        indicatorElementId and curveCount curves of one point per point of
        width. Throws what the elements' constructors throw
        (std::out_of_range "map::at:  key not found" for a missing display
        definition, std::bad_alloc).
    */
    QVL0047SharedFilterWrapper(int sectionElementId, int indicatorElementId, int trimLineElementId,
                               WMSketchAudioParams const& audioParams, std::uint32_t curveCount,
                               QVLRange<float> frequencyRange, std::uint32_t section);
    ~QVL0047SharedFilterWrapper();

    QVL0047SharedFilterWrapper(QVL0047SharedFilterWrapper const&) = delete;
    QVL0047SharedFilterWrapper& operator=(QVL0047SharedFilterWrapper const&) = delete;

    /**
        The display's level scale becomes -halfRange .. +halfRange on every
        curve, the handles, the trim line and the grid; each marks its layers
        only when its value changed.
    */
    void setRange(float halfRange);

    std::shared_ptr<QVLColorBars> mColorBars;
    std::shared_ptr<QVLFreqRespControls> mControls;
    std::shared_ptr<QVL0047FilterTrimLine> mTrimLine;
    std::shared_ptr<QVLFreqRespBackground> mBackground;
    std::shared_ptr<QVLLevelIndicator> mTrimIndicator;
    /** The response first; the emphasis display adds its mirror image. */
    std::vector<std::shared_ptr<QVLFreqResp>> mCurves;
};
