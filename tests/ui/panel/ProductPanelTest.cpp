// The product's panel as built: its elements and their drawing order, the
// displays' frequency axis and the spectral weightings behind the trim
// indicators, and the meter streams reaching their elements through the real
// transport with the channel counts of the audio description.

#include "tests/ui/panel/ProductPanelFixture.h"
#include "tests/ui/sketch/MeterFeed.h"

#include "dsp/filters/QVLFilterResponse.h"
#include "engine/handover/MeterIds.h"
#include "ui/panel/QVL0047FilterTrimLine.h"
#include "ui/panel/QVL0047SharedFilterWrapper.h"
#include "ui/panel/QVL0047VariableFontSketch.h"
#include "ui/sketch/QVLColorBars.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/sketch/QVLLevelIndicator.h"
#include "ui/sketch/QVLLevelMeter.h"
#include "ui/sketch/QVLVUMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace product_panel_test {

namespace
{

using product_panel::audioDescription;
using product_panel::makePanel;

/** The value of a curve sampled at the panel's points, at frequency f: interpolated in log-log. */
float weightingAt(QVL0047WMKSketch const& panel, QVLArray<float> const& weighting, float f)
{
    // Both weightings are read against the filter display's first curve, because the panel's
    // arrays and the curves of both displays share one frequency axis, point for point.
    auto const& frequencies = panel.mFilterSection->mCurves.front()->mFrequencies;
    auto const upper = std::upper_bound(frequencies.begin(), frequencies.end(), f);
    // upper_bound gives the first point above f, and the clamp keeps i in 1 to 318 for 319 points,
    // so that i - 1 and i both exist. A frequency beyond either end is then extrapolated from the
    // outermost segment.
    auto const i = static_cast<unsigned>(std::clamp<long>(upper - frequencies.begin(), 1, panel.mPointCount - 1));
    // t is the position of f between the two points on a logarithmic axis: 0 at point i - 1, 1 at
    // point i, 0.5 at their geometric mean.
    float const t = std::log(f / frequencies[i - 1]) / std::log(frequencies[i] / frequencies[i - 1]);
    // The weighting must be positive here, since its logarithm is taken. With neighbours of 0.1
    // and 0.4, t = 0.5 gives 0.2, their geometric mean, not 0.25.
    return std::exp(std::log(weighting[i - 1]) + t * (std::log(weighting[i]) - std::log(weighting[i - 1])));
}

/** The point where the weighting is largest: its frequency and value. */
std::pair<float, float> peakOf(QVL0047WMKSketch const& panel, QVLArray<float> const& weighting)
{
    // The peak is always one of the curve's points, with no interpolation between them, and the
    // first one wins among equal maxima. The reported frequency can therefore miss the true
    // maximum by part of a step.
    auto const peak = std::max_element(weighting.begin(), weighting.end()) - weighting.begin();
    return {panel.mFilterSection->mCurves.front()->mFrequencies[static_cast<unsigned>(peak)],
            weighting[static_cast<unsigned>(peak)]};
}

/** An element of the emphasis display's rectangle that only carries a drawing order. */
class KeyedElement : public QVLSketch
{
public:
    // The key is set during construction, so it is in place before the element is handed to
    // addElement.
    explicit KeyedElement(int drawOrder) : QVLSketch(10) { mDrawOrder = drawOrder; }
};

} // namespace

TEST(ProductPanel, elementsAreListedInDrawingOrderAndALaterKeyNineLandsBetweenTheCurvesAndTheTitle)
{
    auto panel = makePanel();
    auto const& filter = *panel->mFilterSection;
    auto const& emphasis = *panel->mEmphasisSection;
    // Elements are compared by address, and an earlier entry is drawn beneath a later one: each
    // spectrum lies under its display's curves, and the emphasis display's second curve under its
    // first. The 19 entries take the indices 0 to 18, with the title at 16.
    std::vector<QVLSketch const*> const expected{
        panel->mVUMeter.get(),           panel->mInputMeter.get(),        panel->mOutputMeter.get(),
        panel->mCalibrationMeter.get(),  panel->mGainReductionMeter.get(), filter.mTrimLine.get(),
        filter.mBackground.get(),        filter.mTrimIndicator.get(),     filter.mColorBars.get(),
        emphasis.mTrimLine.get(),        emphasis.mBackground.get(),      emphasis.mTrimIndicator.get(),
        emphasis.mColorBars.get(),       emphasis.mCurves.at(1).get(),    filter.mCurves.at(0).get(),
        emphasis.mCurves.at(0).get(),    panel->mTitle.get(),             filter.mControls.get(),
        emphasis.mControls.get()};
    std::vector<QVLSketch const*> listed;
    for (auto const& element : panel->mElements)
        listed.push_back(element.get());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(filter.mCurves.size(), 1u);
    EXPECT_EQ(emphasis.mCurves.size(), 2u);
    // Room for all 19 elements is already reserved, so a frame in which every one of them is
    // visible does not have to grow this list.
    EXPECT_GE(panel->mVisibleElements.capacity(), expected.size());

    auto const later = std::make_shared<KeyedElement>(9);
    panel->addElement(later);
    // The size is asserted first because index 17 is read below. The new element takes index 16,
    // directly behind the first emphasis curve at 15, and pushes the title from 16 to 17.
    ASSERT_EQ(panel->mElements.size(), expected.size() + 1);
    EXPECT_EQ(panel->mElements[16].get(), later.get());
    EXPECT_EQ(panel->mElements[15].get(), emphasis.mCurves.at(0).get());
    EXPECT_EQ(panel->mElements[17].get(), panel->mTitle.get());
}

TEST(ProductPanel, theDisplaysSpanTwentyHertzToTwentyKilohertzThirtyNinePointsInsideTheirEdges)
{
    auto panel = makePanel();
    // Points 39 and 279 are 240 steps apart and span three decades, so one step multiplies the
    // frequency by 10^(1/80), about 1.029. Going 39 steps outward divides 20 Hz by 3.0726, which
    // gives 6.509 Hz, and multiplies 20 kHz by the same factor, which gives about 61451 Hz.
    EXPECT_NEAR(panel->mFrequencyRange.first, 6.5092f, 0.0005f);
    EXPECT_NEAR(panel->mFrequencyRange.second, 61451.0f, 5.0f);
    EXPECT_EQ(panel->mPointCount, 319u);

    std::vector<QVLFreqResp const*> curves{panel->mFilterSection->mCurves[0].get(),
                                           panel->mEmphasisSection->mCurves[0].get(),
                                           panel->mEmphasisSection->mCurves[1].get()};
    for (auto const* curve : curves)
    {
        ASSERT_EQ(curve->mNumPoints, 319u);
        EXPECT_NEAR(curve->mFrequencies[39], 20.0f, 0.01f);
        EXPECT_NEAR(curve->mFrequencies[279], 20000.0f, 10.0f);
    }
    // An index must mean the same frequency in each of these arrays and in the curves, so their
    // lengths have to agree with the axis.
    for (auto* array : {&panel->mResponseDb, &panel->mWorkCurve, &panel->mBandMagnitude, &panel->mFilterWeighting,
                        &panel->mEmphasisWeighting})
        EXPECT_EQ(array->size(), 319u);

    // Both band responses read the curve's own frequencies; Nyquist lies just above the right edge.
    for (auto const* response : {panel->mHighBandResponse.get(), panel->mLowBandResponse.get()})
    {
        // This compares addresses, not contents: the response keeps a pointer into the curve's
        // array, so that array must stay where it is for as long as the response is used.
        EXPECT_EQ(response->frequencies, panel->mFilterSection->mCurves[0]->mFrequencies.data());
        EXPECT_EQ(response->numPoints, 319u);
        // Half of 123000 is 61500 Hz, against a last point near 61451 Hz. The rate belongs to the
        // display and is independent of the 48 kHz in the audio description.
        EXPECT_EQ(response->peak->sampleRate, 123000.0);
    }
    // The two responses are not interchangeable: only the low band's has its highpass flag set.
    EXPECT_FALSE(panel->mHighBandResponse->highpass);
    EXPECT_TRUE(panel->mLowBandResponse->highpass);
}

TEST(ProductPanel, weightingsPeakInTheLowMidsAndFallOffTowardsBothEnds)
{
    auto panel = makePanel();
    struct Row
    {
        char const* name;
        // A row refers to the panel's own array instead of copying it, so the panel has to outlive
        // the table.
        QVLArray<float> const& weighting;
        float peakHz;
        float peak;
        float at20;
        float at1k;
        float at10k;
    };
    Row const rows[] = {
        {"filter", panel->mFilterWeighting, 370.0f, 0.208f, 0.00796f, 0.1565f, 0.00588f},
        {"emphasis", panel->mEmphasisWeighting, 171.0f, 0.108f, 0.00771f, 0.0322f, 0.00022f},
    };
    for (auto const& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto const [frequency, value] = peakOf(*panel, row.weighting);
        // One point of the axis is about 2.2 % in frequency.
        EXPECT_NEAR(frequency / row.peakHz, 1.0f, 0.04f);
        // Values are compared as ratios because they run from 0.208 down to 0.00022. An absolute
        // margin of 0.01 would accept nearly anything at the small end.
        EXPECT_NEAR(value / row.peak, 1.0f, 0.01f);
        EXPECT_NEAR(weightingAt(*panel, row.weighting, 20.0f) / row.at20, 1.0f, 0.01f);
        EXPECT_NEAR(weightingAt(*panel, row.weighting, 1000.0f) / row.at1k, 1.0f, 0.01f);
        // The margin is wider here: one unit in the last digit of the reference 0.00022 is already
        // about 4.5 % of it.
        EXPECT_NEAR(weightingAt(*panel, row.weighting, 10000.0f) / row.at10k, 1.0f, 0.02f);
    }
}

TEST(ProductPanel, metersAreScaledForTheirStreams)
{
    auto panel = makePanel();
    // Input bar: -24 dB at the bottom, +24 dB at the top.
    EXPECT_FLOAT_EQ(panel->mInputMeter->mValueMapping(-24.0f), 0.0f);
    EXPECT_FLOAT_EQ(panel->mInputMeter->mValueMapping(24.0f), 1.0f);
    // Gain reduction grows from the far end: empty at 0 dB, full at -20 dB.
    auto const& reduction = *panel->mGainReductionMeter;
    EXPECT_EQ(reduction.mMinimum, -20.0f);
    EXPECT_EQ(reduction.mMaximum, 0.0f);
    // The mapping itself runs upwards, from 0 at -20 dB to 1 at 0 dB. The growth from the far end
    // is carried by mInverted, so the two have to be changed together.
    EXPECT_FLOAT_EQ(reduction.mValueMapping(-20.0f), 0.0f);
    EXPECT_FLOAT_EQ(reduction.mValueMapping(0.0f), 1.0f);
    EXPECT_NE(reduction.mInverted, 0);
    EXPECT_EQ(reduction.mOrientation, QVLLevelMeter::Horizontal);
    EXPECT_EQ(panel->mVUMeter->mReferenceOffset, -12.0f);
}

/** Which stream reaches which element, and with how many channels, for mono in / stereo out and back. */
TEST(ProductPanel, eachMeterStreamReachesItsElementWithTheChannelCountOfItsSide)
{
    struct Layout
    {
        std::int32_t inputs;
        std::int32_t outputs;
    };
    // One side is mono in each layout. With equal counts on both sides, an element wired to the
    // wrong side's channel count would still pass.
    for (Layout const layout : {Layout{1, 2}, Layout{2, 1}})
    {
        SCOPED_TRACE(std::to_string(layout.inputs) + " in, " + std::to_string(layout.outputs) + " out");
        // The transport is declared before the panel and so destroyed after it, since the panel
        // was built with a pointer to it.
        MeterMessaging transport(12);
        auto panel = makePanel(&transport, audioDescription(layout.inputs, layout.outputs));
        transport.open();
        auto& filterBars = *panel->mFilterSection->mColorBars;
        auto& emphasisBars = *panel->mEmphasisSection->mColorBars;
        filterBars.mVisible = true;
        emphasisBars.mVisible = true;

        // Silent on the left, full scale on the right: only a two-channel record hears it.
        auto const block = meter_feed::makeBlock(2, 256, [](std::uint32_t c, std::uint32_t) { return c == 1 ? 1.0f : 0.0f; });
        // Every stream gets the same two-channel block, so any difference between elements comes
        // from the channel count each was set up with.
        for (std::uint32_t id : {MeterIds::inputLevel, MeterIds::outputLevel, MeterIds::optoGainReduction,
                                 MeterIds::vuSource, MeterIds::filterSpectrum, MeterIds::emphasisSpectrum})
            transport.postAudioBuffer(id, &block, 256);
        float const pair[2] = {-3.5f, 256.0f};
        transport.postDataArray(pair, 2);
        // The targets below are read only after the pending records have been dispatched.
        transport.dispatchPending();

        bool const inputHears = layout.inputs == 2;
        bool const outputHears = layout.outputs == 2;
        // Full scale is 1.0, which is 0 dB. An element that takes only the silent left channel
        // falls to its own minimum, -24 dB for the input meter and -20 dB for gain reduction.
        auto levelOf = [](QVLLevelMeter const& meter, bool hears) { return hears ? 0.0f : meter.mMinimum; };
        EXPECT_EQ(panel->mInputMeter->mTarget, levelOf(*panel->mInputMeter, inputHears));
        EXPECT_EQ(panel->mOutputMeter->mTarget, levelOf(*panel->mOutputMeter, outputHears));
        EXPECT_EQ(panel->mGainReductionMeter->mTarget, levelOf(*panel->mGainReductionMeter, outputHears));
        EXPECT_EQ(panel->mVUMeter->mScratch[0], outputHears ? 1.0f : 0.0f);
        // The spectrum averages its channels, (0 + 1) / 2 = 0.5, whereas the VU meter's scratch
        // above holds the full 1.0.
        EXPECT_EQ(filterBars.mMonoBlock[0], outputHears ? 0.5f : 0.0f);
        EXPECT_EQ(emphasisBars.mMonoBlock[0], outputHears ? 0.5f : 0.0f);
        // The data array carries no channels, so the calibration meter receives its value in both
        // layouts.
        EXPECT_EQ(panel->mCalibrationMeter->mWindowValue, -3.5f);
        EXPECT_GT(panel->mCalibrationMeter->mWindowSeconds, 0.0);
    }
}

TEST(ProductPanel, withoutATransportTheMetersRest)
{
    auto panel = makePanel();
    for (auto const& element : panel->mElements)
        element->advance(WMKSketchAbstract::kFrameSeconds);
    EXPECT_EQ(panel->mInputMeter->mDisplayed, panel->mInputMeter->mMinimum);
    EXPECT_EQ(panel->mOutputMeter->mDisplayed, panel->mOutputMeter->mMinimum);
    // Rest means no reduction, which is 0 dB and this meter's maximum. The level meters rest at
    // their minimum instead.
    EXPECT_EQ(panel->mGainReductionMeter->mDisplayed, panel->mGainReductionMeter->mMaximum);
    EXPECT_EQ(panel->mVUMeter->mNeedlePositions[0], 0.0f);
}

} // namespace product_panel_test
