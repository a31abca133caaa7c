// The panel's per-frame step: it follows the parameters with the title, the
// VU meter's scale and the displays' level ranges, and computes the response
// of the display on the shown page of the advanced pane.

#include "ui/panel/QVL0047WMKSketch.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/QVLCheckedIndexLookup.h"
#include "definitions/ProductTables.h"
#include "dsp/filters/QVLFilterResponse.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "platform/vdsp/vdsp.h"
#include "ui/panel/QVL0047FilterTrimLine.h"
#include "ui/panel/QVL0047SharedFilterWrapper.h"
#include "ui/panel/QVL0047VariableFontSketch.h"
#include "ui/sketch/QVLColorBars.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/sketch/QVLLevelIndicator.h"
#include "ui/sketch/QVLVUMeter.h"
#include "vector/vQVL_Forwarders.h"
#include "vector/vQVL_vsMul.h"

#include <algorithm>
#include <cmath>

namespace
{

namespace P = QVL0047ParameterIndex;

/** 20 / ln 10 and ln 10 / 20: natural logarithm to decibels and back. */
constexpr float kNepersPerDecibel = 0.115129255f;
/** ln 10^6: the tilt curve's exponent puts its corners three decades apart. */
constexpr float kLnMillion = 13.815511f;
/** -96 dB: the band magnitude's floor keeps 0 away from the logarithm. */
constexpr float kMagnitudeFloor = 1.5848942e-5f;
/** The trim indicator reads on the trim's own grid of 0.5 dB. */
constexpr float kTrimStep = 0.5f;

/** The tilt curve's smallest shape: below 6 dB of tilt a 12 dB shape is scaled down. */
constexpr float kSmallestTiltShape = 12.0f;

constexpr std::uint32_t kDriveMeterScale = 1;
constexpr std::uint32_t kGainReductionScale = 2;
constexpr std::uint32_t kOutputMeterScale = 0;

/** The labelled half range of a scale choice, with a tenth more room above and below. */
float halfRangeForScale(float choice)
{
    switch (static_cast<int>(choice))
    {
    case 2:
        return 8.25f;
    case 1:
        return 16.5f;
    default:
        return 33.0f;
    }
}

bool isPending(QVLSketch const& element)
{
    return element.mLayersDirty || element.mNeedsComposite
        || std::any_of(element.mLayers.begin(), element.mLayers.end(), [](auto const& layer) {
               return layer.mState != QVLSketch::SkiaDrawLayer::State::clean;
           });
}

} // namespace

float QVL0047WMKSketch::current(int parameter) const
{
    return *checkedAt(elementParameters, parameter).value;
}

float QVL0047WMKSketch::smoothed(int parameter) const
{
    return *checkedAt(smoothedElementParameters, parameter).value;
}

bool QVL0047WMKSketch::changed(int parameter) const
{
    return *checkedAt(elementParameters, parameter).changed;
}

bool QVL0047WMKSketch::smoothedChanged(int parameter) const
{
    return *checkedAt(smoothedElementParameters, parameter).changed;
}

void QVL0047WMKSketch::update(float seconds)
{
    float const pageValue = current(P::advPage);
    int const page = pageValue == 0.0f ? 0 : pageValue == 1.0f ? 1 : -1;
    followPage(page);
    updateTitle();
    updateVUMeterMode();
    updateLevelRanges();

    bool const pageChanged = changed(P::advPage);
    bool const refresh = recomputeResponse(page, pageChanged) || mRefreshCurves;

    if (mAdvancedPaneOpen.load() && page >= 0)
    {
        auto& section = page == 0 ? *mFilterSection : *mEmphasisSection;
        feedTrimIndicator(section, seconds);
        handOverCurves(page, section, refresh);
        updateTrimLine(section, pageChanged);
        for (auto const* display : {mFilterSection.get(), mEmphasisSection.get()})
            display->mBackground->setHighlighted(display->mControls->mScaleStripHover.load());
    }
    mRefreshCurves = false;
}

void QVL0047WMKSketch::followPage(int page)
{
    // The same table again copies into the storage the description holds.
    if (page == 0)
    {
        mBands.setBands(filterBands);
        mPageTrimParameter = P::filterTrim;
        mPageTiltParameter = P::filterTilt;
    }
    else if (page == 1)
    {
        mBands.setBands(emphasisBands);
        mPageTrimParameter = P::emphasisTrim;
        mPageTiltParameter = P::emphasisTilt;
    }
}

void QVL0047WMKSketch::updateTitle()
{
    bool moved = isPending(*mTitle);
    for (auto parameter :
         {P::tubeAmount, P::tapeAmount, P::optoAmount, P::drive, P::tubeOn, P::tapeOn, P::optoOn, P::masterOn})
        moved = moved || smoothedChanged(parameter);
    if (moved)
        mTitle->update(smoothed(P::tubeAmount), smoothed(P::tapeAmount), smoothed(P::drive), smoothed(P::tubeOn),
                       smoothed(P::tapeOn), smoothed(P::optoAmount), smoothed(P::optoOn), smoothed(P::masterOn));
}

void QVL0047WMKSketch::updateVUMeterMode()
{
    if (!changed(P::vuMeterMode))
        return;
    switch (static_cast<int>(current(P::vuMeterMode)))
    {
    case 0: // "Drive Meter"
        mVUMeter->setScaleMode(kDriveMeterScale);
        break;
    case 1: // "Gain Reduction"
        mVUMeter->setScaleMode(kGainReductionScale);
        mVUMeter->setLabel("dB");
        break;
    case 2: // "Output Meter"
        mVUMeter->setScaleMode(kOutputMeterScale);
        break;
    default:
        break;
    }
}

void QVL0047WMKSketch::updateLevelRanges()
{
    if (changed(P::filterScale))
        mFilterSection->setRange(halfRangeForScale(current(P::filterScale)));
    if (changed(P::emphasisScale))
        mEmphasisSection->setRange(halfRangeForScale(current(P::emphasisScale)));
}

bool QVL0047WMKSketch::recomputeResponse(int page, bool pageChanged)
{
    if (page < 0)
        return false;
    bool moved = pageChanged;
    for (int parameter : page == 0 ? mFilterParameters : mEmphasisParameters)
        moved = smoothedChanged(parameter) || moved;
    if (!moved)
        return false;

    float const tilt = smoothed(mPageTiltParameter);
    float const trim = smoothed(mPageTrimParameter);
    computeBandMagnitude(page);
    computeTilt(tilt);

    // Total response: tilt and bands in dB around the trim, the tilt centred
    // so that it tends to -t below the audio band and to +t above it.
    int const n = static_cast<int>(mPointCount);
    float const scale = kDecibelsPerNeper;
    float const offset = trim - tilt;
    vdsp::vvlogf(mResponseDb, mResponseDb, &n);
    vdsp::vsmsa(mResponseDb, 1, &scale, &offset, mResponseDb, 1, mPointCount);
    vdsp::vvlogf(mBandMagnitude, mBandMagnitude, &n);
    vQVL_vsMul(mBandMagnitude.data(), kDecibelsPerNeper, mBandMagnitude.data(), mPointCount);
    vQVL_vAdd(mBandMagnitude.data(), mResponseDb.data(), mPointCount);

    computeLevelCompensation(page);
    return true;
}

void QVL0047WMKSketch::computeBandResponse(QVLFilterResponse& response, QVLFilterBand const& band,
                                           QVLChecked<int> const& slopeId, bool emphasis)
{
    response.tiltMode = emphasis;
    response.frequency = smoothed(band.frequencyId.get());
    response.slope = smoothed(slopeId.get()) * 0.01f;
    response.resonance = smoothed(band.resonanceId.get());
    response.update();
}

void QVL0047WMKSketch::computeBandMagnitude(int page)
{
    bool const emphasis = page == 1;
    auto const& upper = checkedAt(mBands.bands, 1);
    computeBandResponse(*mHighBandResponse, upper, upper.highSlopeId, emphasis);
    auto const& lower = checkedAt(mBands.bands, 0);
    computeBandResponse(*mLowBandResponse, lower, lower.lowSlopeId, emphasis);

    vQVL_vMul(mHighBandResponse->magnitude.data(), mLowBandResponse->magnitude.data(), mBandMagnitude.data(),
              mPointCount);
    float const floor = kMagnitudeFloor;
    vdsp::vthr(mBandMagnitude, 1, &floor, mBandMagnitude, 1, mPointCount);
}

void QVL0047WMKSketch::computeTilt(float tilt)
{
    // A high shelf of |2t| dB (at least the 12 dB shape) with corners at
    // 20 Hz and 20 kHz, raised to the power 2t / a so that small tilts scale
    // the 12 dB shape down.
    float const a = std::max(std::fabs(2.0f * tilt), kSmallestTiltShape);
    float const g = std::exp(-kNepersPerDecibel * a);
    float const x = 1.0f / (g * g) - 1.0f;
    float const p = 2.0f * std::log(x) / kLnMillion;
    float const k = std::pow(1000.0f, p);
    float const c = 1.0f / (k + 1.0f);

    float const* frequencies = mFilterSection->mCurves.front()->mFrequencies.data();
    for (std::uint32_t i = 0; i < mPointCount; ++i)
    {
        float const f = std::max(frequencies[i], 1.0f);
        float const lowPart = 1.0f / (std::pow(f / 20.0f, p) + 1.0f);
        float const highPart = std::sqrt(1.0f / (std::pow(20000.0f / f, p) + 1.0f));
        mResponseDb[i] = lowPart + c * highPart;
    }
    int const n = static_cast<int>(mPointCount);
    vdsp::vvsqrtf(mResponseDb, mResponseDb, &n);

    float const r = 2.0f * tilt / -a;
    if (r == 0.0f)
    {
        vQVL_vFill(mResponseDb.data(), 1.0f, mPointCount);
        return;
    }
    if (std::fabs(r) != 1.0f)
    {
        vdsp::vvlogf(mResponseDb, mResponseDb, &n);
        vQVL_vsMul(mResponseDb.data(), std::fabs(r), mResponseDb.data(), mPointCount);
        vdsp::vvexpf(mResponseDb, mResponseDb, &n);
    }
    if (r < 0.0f)
        vQVL_vRec(mResponseDb.data(), mResponseDb.data(), mPointCount);
}

void QVL0047WMKSketch::computeLevelCompensation(int page)
{
    QVLArray<float> const& weighting = page == 0 ? mFilterWeighting : mEmphasisWeighting;
    float weightingRms = 0.0f;
    vdsp::rmsqv(weighting, 1, &weightingRms, mPointCount);

    // The linear response, weighted.
    float const scale = kNepersPerDecibel;
    float const zero = 0.0f;
    int const n = static_cast<int>(mPointCount);
    vdsp::vsmsa(mResponseDb, 1, &scale, &zero, mWorkCurve, 1, mPointCount);
    vdsp::vvexpf(mWorkCurve, mWorkCurve, &n);
    vQVL_vMul(weighting.data(), mWorkCurve.data(), mPointCount);
    float responseRms = 0.0f;
    vdsp::rmsqv(mWorkCurve, 1, &responseRms, mPointCount);

    mLevelCompensation = kDecibelsPerNeper * std::log(weightingRms / responseRms);
}

void QVL0047WMKSketch::feedTrimIndicator(QVL0047SharedFilterWrapper& section, float seconds)
{
    // Toward zero onto the trim's grid: what the trim control could be set to.
    float const level = mLevelCompensation + smoothed(mPageTrimParameter);
    section.mTrimIndicator->addLevel(std::trunc(level / kTrimStep) * kTrimStep, seconds);
}

void QVL0047WMKSketch::handOverCurves(int page, QVL0047SharedFilterWrapper& section, bool refresh)
{
    auto& curve = *section.mCurves.front();
    if (refresh)
    {
        curve.setCurve(mResponseDb);
        QVLFreqResp* clipCurve = &curve;
        if (page == 1)
        {
            // The mirror image about the trim: 2 trim - response.
            float const trim = smoothed(mPageTrimParameter);
            vQVL_vsAdd(mResponseDb.data(), -2.0f * trim, mWorkCurve.data(), mPointCount);
            vdsp::vneg(mWorkCurve, 1, mWorkCurve, 1, mPointCount);
            clipCurve = section.mCurves[1].get();
            clipCurve->setCurve(mWorkCurve);
        }
        if (clipCurve->mPath.isValid())
        {
            // The spectrum shows below the curve only.
            auto& bars = *section.mColorBars;
            bars.mClipPath = clipCurve->mPath.ref();
            bars.mClipPath.lineTo(bars.mDefinition->bounds.width, bars.mDefinition->bounds.height);
            bars.mClipPath.lineTo(0.0f, bars.mDefinition->bounds.height);
        }
    }

    auto& controls = *section.mControls;
    bool moved = false;
    for (auto& [parameter, value] : controls.mParameterValues)
    {
        // The section's own ids lie beyond the parameters and follow nothing.
        if (parameter >= static_cast<unsigned>(kParameterCount))
            continue;
        value.exchange(current(static_cast<int>(parameter)));
        moved = changed(static_cast<int>(parameter)) || moved;
    }
    if (moved || refresh)
    {
        // Heights above the bottom edge, where the handles sit on the drawn curve.
        float const height = curve.mDefinition->bounds.height;
        float const minusOne = -1.0f;
        vQVL_vsAdd(curve.mYValues.data(), -0.0f, curve.mScratch.data(), mPointCount);
        vdsp::vsmsa(curve.mScratch, 1, &minusOne, &height, curve.mScratch, 1, mPointCount);
        controls.setCurveHeights(curve.mScratch);
    }
}

void QVL0047WMKSketch::updateTrimLine(QVL0047SharedFilterWrapper& section, bool pageChanged)
{
    bool const highlighted = mHighlightedControl == mPageTrimParameter;
    bool force = false;
    if (pageChanged || highlighted != mTrimHighlighted)
    {
        mTrimHighlighted = highlighted;
        force = true;
    }
    else if (!smoothedChanged(mPageTrimParameter))
        return;
    float const trim = smoothed(mPageTrimParameter);
    if (section.mTrimLine->mValue != trim || force)
        section.mTrimLine->setValue(trim);
}
