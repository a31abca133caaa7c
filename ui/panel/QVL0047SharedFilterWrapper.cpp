/*
 * Builds the elements of one response display and keeps them on one level scale. The constructor
 * turns the section number into a band table, a scale parameter and a control id, creates the
 * elements on a shared frequency range, then sets up the trim indicator and the spectrum's
 * colours. Afterwards setRange hands one half range to the curves, handles, trim line and grid, so
 * that they agree on where a level lies.
 */
#include "ui/panel/QVL0047SharedFilterWrapper.h"

#include "definitions/ProductTables.h"
#include "ui/panel/QVL0047FilterTrimLine.h"
#include "ui/sketch/QVLColorBars.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/sketch/QVLFreqRespControls.h"
#include "ui/sketch/QVLLevelIndicator.h"

namespace
{

// The handles' scale strip steps "Filter Scale" (30) or "Emphasis Scale" (40);
// 49 and 50 stand for the whole section and 48 for the control the handles
// track, both beyond the 48 parameters.
constexpr unsigned kFilterScaleParameter = 30;
constexpr unsigned kEmphasisScaleParameter = 40;
// The section number is added to this id: section 0 gives 49 and section 1 gives 50.
constexpr unsigned kFirstSectionControlId = 49;
constexpr unsigned kTrackedControlId = 48;

/** One curve point per point of the display's width. */
constexpr float kCurvePointsPerPoint = 1.0f;

/** The trim indicator glides over a quarter second and shows the mean of its windows. */
constexpr float kTrimIndicatorTimeMs = 250.0f;

QVLFreqRespControls::FilterBands bandDescription(std::uint32_t section)
{
    QVLFreqRespControls::FilterBands description;
    description.setBands(section != 0 ? emphasisBands : filterBands);
    return description;
}

} // namespace

QVL0047SharedFilterWrapper::QVL0047SharedFilterWrapper(int sectionElementId, int indicatorElementId,
                                                       int trimLineElementId, WMSketchAudioParams const& audioParams,
                                                       std::uint32_t curveCount, QVLRange<float> frequencyRange,
                                                       std::uint32_t section)
{
    mColorBars = std::make_shared<QVLColorBars>(sectionElementId, audioParams, frequencyRange);
    mControls = std::make_shared<QVLFreqRespControls>(
        sectionElementId, frequencyRange, bandDescription(section),
        section != 0 ? kEmphasisScaleParameter : kFilterScaleParameter, kFirstSectionControlId + section,
        kTrackedControlId);
    mTrimLine = std::make_shared<QVL0047FilterTrimLine>(trimLineElementId, section);
    mBackground = std::make_shared<QVLFreqRespBackground>(sectionElementId, frequencyRange);
    mTrimIndicator = std::make_shared<QVLLevelIndicator>(indicatorElementId, audioParams, 0.0f);
    mCurves.reserve(curveCount);
    for (std::uint32_t i = 0; i < curveCount; ++i)
        mCurves.push_back(std::make_shared<QVLFreqResp>(sectionElementId, frequencyRange, kCurvePointsPerPoint));

    mTrimIndicator->mSide = QVLLevelIndicator::Right;
    mTrimIndicator->mVertical = true;
    mTrimIndicator->mMode = QVLLevelIndicator::Mean;
    mTrimIndicator->mPositionTimeMs = kTrimIndicatorTimeMs;

    // The table's first ramp holds hue, saturation and lightness stops in that order, so indices 0
    // to 2 are tied to its layout.
    auto const& ramp = spectrumColourRamp.front();
    mColorBars->mHueStops = ramp[0];
    mColorBars->mSaturationStops = ramp[1];
    mColorBars->mLightnessStops = ramp[2];
    mColorBars->mSaturationScale = 1.18f;
    mColorBars->mLightnessScale = 0.94f;
}

QVL0047SharedFilterWrapper::~QVL0047SharedFilterWrapper() = default;

void QVL0047SharedFilterWrapper::setRange(float halfRange)
{
    // A half range of 12 gives each curve the pair -12 and 12; the other elements take the single
    // 12. It must be above 0, because the trim line divides by it.
    for (auto const& curve : mCurves)
        curve->setValueRange({-halfRange, halfRange});
    mControls->setValueHalfRange(halfRange);
    mTrimLine->setRange(halfRange);
    mBackground->setLevelRange(halfRange);
}
