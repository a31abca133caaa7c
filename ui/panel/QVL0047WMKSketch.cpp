/*
 * Assembles the panel: meters, title and two response displays, all placed on one logarithmic
 * frequency axis derived from the filter display's width. The constructor builds the elements
 * first, because the point count, the work arrays and the weighting curves are taken from the
 * filter display's first curve. It then configures the elements, connects them to the meter
 * streams if there is a messaging object, and hands them to the base class. The last steps select
 * the filter section as the starting page.
 */
#include "ui/panel/QVL0047WMKSketch.h"

#include "definitions/ProductTables.h"
#include "definitions/WMKDisplayDefinition.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/filters/QVLFilterResponse.h"
#include "engine/handover/MeterIds.h"
#include "engine/handover/MeterMessaging.h"
#include "platform/vdsp/vdsp.h"
#include "ui/panel/QVL0047FilterTrimLine.h"
#include "ui/panel/QVL0047SharedFilterWrapper.h"
#include "ui/panel/QVL0047VariableFontSketch.h"
#include "ui/sketch/QVLColorBars.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/sketch/QVLLevelIndicator.h"
#include "ui/sketch/QVLLevelMeter.h"
#include "ui/sketch/QVLVUMeter.h"
#include "vector/vQVL_Forwarders.h"
#include "vector/vQVL_vsMul.h"

#include <algorithm>
#include <cmath>

namespace
{

// These ids also serve as keys into displayDefinitions, as the lookups for the filter display and
// the gain reduction meter show. The title's id has to stay 3, because the title element reads its
// glyph document from definition 3 by its own constant.
enum ElementId : int
{
    kInputMeterId = 0,
    kOutputMeterId = 1,
    kGainReductionMeterId = 2,
    kTitleId = 3,
    kVUMeterId = 4,
    kFilterTrimLineId = 5,
    kFilterDisplayId = 6,
    kFilterTrimIndicatorId = 7,
    kCalibrationMeterId = 8,
    kEmphasisTrimLineId = 9,
    kEmphasisDisplayId = 10,
    kEmphasisTrimIndicatorId = 11,
};

// Natural logarithms of 20 and 1000. The second is the distance from 20 Hz to 20 kHz on a
// logarithmic axis.
constexpr float kLn20 = 2.9957323f;
constexpr float kLn1000 = 6.9077549f;
/** 20 Hz and 20 kHz lie this many points inside the displays' edges. */
constexpr float kAudioBandInset = 39.0f;

/** Room for every parameter's id in the shown display's band description. */
constexpr std::size_t kControlIdCapacity = 48;

constexpr int kCurveDrawOrder = 9;
/** The emphasis display's mirror image lies under its response. */
constexpr int kMirrorCurveDrawOrder = 8;
constexpr float kCurveLineWidth = 2.5f;
constexpr float kMirrorLineWidth = 0.5f;

/** The VU meter's font and text sizes. */
constexpr int kVUFontId = 12;
constexpr float kVULabelSize = 12.0f;
constexpr float kVUNumberSize = 9.0f;
constexpr float kVUReferenceOffset = -12.0f;

constexpr float kCalibrationTimeMs = 3000.0f;
constexpr float kGainReductionThickness = 9.0f;
constexpr float kGainReductionAlpha = 0.35f;

/** Frequency of the curve points: the weighting formulas need at least 1 Hz. */
float pointFrequency(float frequency)
{
    // At 0 Hz the division 63 / f would be infinite and the logarithm in computeWeightings minus
    // infinity.
    return std::max(frequency, 1.0f);
}

/** sqrt(1 / (x + 1)) in double, each step rounded to single precision. */
float invSqrtOnePlus(double x)
{
    // An x of 1 gives 0.707, so each factor built with this function is 3 dB down at its corner
    // frequency. An infinite x gives 0.
    auto const quotient = static_cast<float>(1.0 / (x + 1.0));
    return static_cast<float>(std::sqrt(static_cast<double>(quotient)));
}

/**
    The filter display's weighting: two high-pass corners (63 Hz, 500 Hz) and
    two low-pass corners (5 kHz, 100 Hz), a band-pass peaking near 370 Hz.
*/
float filterWeighting(float f)
{
    float const a = invSqrtOnePlus(std::pow(63.0f / f, 2.7f));
    float const highCorner = 500.0f / f;
    float const b = invSqrtOnePlus(highCorner * highCorner);
    float const c = invSqrtOnePlus(std::pow(f / 5000.0f, 4.8f));
    float const d = invSqrtOnePlus(std::pow(static_cast<double>(f / 100.0f), 1.5));
    // At 1 kHz the factors are about 1, 0.894, 1 and 0.175, which gives a weight of about 0.157.
    return a * b * c * d;
}

/** Marks an element's first layer, which holds what a changed setting moves. */
void markFirstLayer(QVLSketch& element)
{
    if (!element.mLayers.empty())
        element.mLayers.front().mState = QVLSketch::SkiaDrawLayer::State::dirty;
}

} // namespace

QVL0047WMKSketch::QVL0047WMKSketch(QVLSketch::VisualParams const& visualParams,
                                   WMSketchAudioParams const& audioParams, MeterMessaging* meterMessaging)
    : WMKSketchAbstract(visualParams)
{
    // 20 Hz at x = 39 and 20 kHz at x = w - 39 on a logarithmic axis.
    float const w = checkedAt(displayDefinitions, int{kFilterDisplayId}).bounds.width;
    // The display must be wider than 78 points, or the span is zero or negative and the range
    // below is meaningless.
    float const span = w - 2.0f * kAudioBandInset;
    // With a width of 478 the span is 400. The left edge is then 20 x 1000^(-39/400), about 10.2
    // Hz, and the right edge 20 x 1000^(439/400), about 39.2 kHz.
    mFrequencyRange = {std::exp(kLn20 + kLn1000 * -kAudioBandInset / span),
                       std::exp(kLn20 + kLn1000 * (w - kAudioBandInset) / span)};

    mVUMeter = std::make_shared<QVLVUMeter>(kVUMeterId, audioParams, false);
    mInputMeter = std::make_shared<QVLLevelMeter>(kInputMeterId, QVLLevelMeter::Neutral);
    mOutputMeter = std::make_shared<QVLLevelMeter>(kOutputMeterId, QVLLevelMeter::Neutral);
    mCalibrationMeter = std::make_shared<QVLLevelIndicator>(kCalibrationMeterId, audioParams, 0.0f);
    mTitle = std::make_shared<QVL0047VariableFontSketch>(kTitleId);
    mGainReductionMeter = std::make_shared<QVLLevelMeter>(kGainReductionMeterId, QVLLevelMeter::Neutral);
    // The filter display gets one curve and the emphasis display two. configureCurves relies on
    // the second one being there.
    mFilterSection = std::make_shared<QVL0047SharedFilterWrapper>(kFilterDisplayId, kFilterTrimIndicatorId,
                                                                  kFilterTrimLineId, audioParams, 1,
                                                                  mFrequencyRange, 0);
    mEmphasisSection = std::make_shared<QVL0047SharedFilterWrapper>(kEmphasisDisplayId, kEmphasisTrimIndicatorId,
                                                                    kEmphasisTrimLineId, audioParams, 2,
                                                                    mFrequencyRange, 1);

    // The filter curve's point count sizes all five arrays, and its frequencies feed both
    // weightings. The emphasis display must therefore keep the same range and point count, or an
    // index would mean different frequencies in the two displays.
    mPointCount = mFilterSection->mCurves.front()->mNumPoints;
    for (auto* array : {&mResponseDb, &mWorkCurve, &mBandMagnitude, &mFilterWeighting, &mEmphasisWeighting})
        *array = QVLArray<float>(mPointCount, true);
    mBands.controlIds.reserve(kControlIdCapacity);

    // The order matters: the weightings write into the arrays sized above, and the meters get
    // their mappings before they are handed to the messaging. Without a messaging object the panel
    // is still built in full, but its meters are not registered for data.
    configureMeters();
    configureCurves();
    computeWeightings();
    if (meterMessaging != nullptr)
        registerMeterConsumers(*meterMessaging, audioParams);

    // Nyquist just above the displays' right edge.
    float const sampleRate = std::ceil(2.0f * mFrequencyRange.second / 1000.0f) * 1000.0f;
    float const* frequencies = mFilterSection->mCurves.front()->mFrequencies.data();
    // In the 478 point example twice the right edge is about 78.4 kHz, which rounds up to a sample
    // rate of 79 kHz. Its Nyquist frequency of 39.5 kHz keeps every curve point below the limit.
    mHighBandResponse = std::make_unique<QVLFilterResponse>(frequencies, mPointCount, sampleRate);
    mLowBandResponse = std::make_unique<QVLFilterResponse>(frequencies, mPointCount, sampleRate);
    // Only the low band is switched to a high-pass response; the high band keeps the flag's
    // initial value.
    mLowBandResponse->highpass = true;

    addElements();

    // Both lists use the same order, and each emphasis entry is its filter counterpart plus 10.
    // Position 7 holds the tilt (23, 33), position 8 the scale (30, 40) and position 9 the trim
    // (31, 41). Keep the order the same in both when changing one.
    mFilterParameters = {24, 27, 25, 28, 26, 29, 23, 30, 31};
    mEmphasisParameters = {34, 37, 35, 38, 36, 39, 33, 40, 41};
    // The band table, trim and tilt set here all belong to the filter section and have to change
    // together when another section is shown.
    mBands.setBands(filterBands);
    mPageTrimParameter = 31;
    mPageTiltParameter = 23;
}

QVL0047WMKSketch::~QVL0047WMKSketch() = default;

// The returned function captures nothing, so it can outlive the caller. Each call builds a new
// panel that the caller owns, and a null messaging pointer is passed on and accepted by the
// constructor.
WMKSketchPublic::PanelFactory QVL0047WMKSketch::factory()
{
    return [](QVLSketch::VisualParams const& visualParams, WMSketchAudioParams const& audioParams,
              MeterMessaging* meterMessaging) -> std::unique_ptr<WMKSketchAbstract> {
        return std::make_unique<QVL0047WMKSketch>(visualParams, audioParams, meterMessaging);
    };
}

void QVL0047WMKSketch::configureMeters()
{
    // -24 dB at the bottom of the input bar, +24 dB at the top; the output
    // meter keeps its parameter's scale.
    mInputMeter->mValueMapping = [](float level) { return (level + 24.0f) / 48.0f; };

    mCalibrationMeter->mSide = QVLLevelIndicator::Bottom;
    mCalibrationMeter->mVertical = false;
    mCalibrationMeter->mMode = QVLLevelIndicator::MinHold;
    mCalibrationMeter->mPositionTimeMs = kCalibrationTimeMs;

    // Gain reduction grows from the far end: empty at 0 dB, full at -20 dB.
    auto& reduction = *mGainReductionMeter;
    reduction.mOrientation = QVLLevelMeter::Horizontal;
    reduction.mInverted = 1;
    reduction.mCapStyle = QVLLevelMeter::Round;
    reduction.mShowClipping = false;
    // The layer is marked only when the thickness really changes, which avoids a needless redraw.
    if (reduction.mThickness != kGainReductionThickness)
    {
        reduction.mThickness = kGainReductionThickness;
        markFirstLayer(reduction);
    }
    // All three colour entries receive the same translucent colour, so the bar has no zones of a
    // different colour.
    auto const& colour = checkedAt(displayDefinitions, int{kGainReductionMeterId}).colour;
    for (std::size_t i = 0; i < 3; ++i)
        reduction.mColours[i] = {colour.red, colour.green, colour.blue, kGainReductionAlpha};
    reduction.mDecibels = true;
    // These limits must match the mapping below, which sends -20 to 0 and 0 to 1. A level of -5 dB
    // maps to 0.75, and as the bar is inverted this fills the remaining quarter.
    reduction.mMinimum = -20.0f;
    reduction.mMaximum = 0.0f;
    reduction.mValueMapping = [](float level) { return (level + 20.0f) / 20.0f; };

    // The offset moves the scale, so the marks have to be rebuilt after it changes. Setting the
    // member alone would leave the old marks in place.
    if (mVUMeter->mReferenceOffset != kVUReferenceOffset)
    {
        mVUMeter->mReferenceOffset = kVUReferenceOffset;
        mVUMeter->updateScaleMarks();
    }
    mVUMeter->setFonts(kVUFontId, {}, {}, kVULabelSize, kVUNumberSize);
}

void QVL0047WMKSketch::configureCurves()
{
    // The first curve of each display is its response, so both get the same line width and drawing
    // order.
    for (auto const& curve : {mFilterSection->mCurves.front(), mEmphasisSection->mCurves.front()})
    {
        curve->mShowLevelLines = false;
        curve->mShowReferenceLine = false;
        curve->mLineWidth = kCurveLineWidth;
        curve->mDrawOrder = kCurveDrawOrder;
    }
    // Index 1 exists only in the emphasis section, which was built with two curves. Its colours
    // are black and white at a quarter opacity, and its line is a fifth as wide as the response's.
    auto& mirror = *mEmphasisSection->mCurves[1];
    mirror.mShowLevelLines = false;
    mirror.mShowReferenceLine = false;
    mirror.mColours = {SkColor4f{0.0f, 0.0f, 0.0f, 0.25f}, SkColor4f{1.0f, 1.0f, 1.0f, 0.25f}};
    mirror.mLineWidth = kMirrorLineWidth;
    mirror.mDrawOrder = kMirrorCurveDrawOrder;
}

void QVL0047WMKSketch::computeWeightings()
{
    float const* frequencies = mFilterSection->mCurves.front()->mFrequencies.data();
    for (std::uint32_t i = 0; i < mPointCount; ++i)
        mFilterWeighting[i] = filterWeighting(pointFrequency(frequencies[i]));

    // The emphasis display's extra factor 1 / sqrt(1 + (0.008 f)^1.5) falls above 125 Hz.
    float* t = mEmphasisWeighting.data();
    int const n = static_cast<int>(mPointCount);
    // Fills t with frequencies, which the next steps turn into the factor in place. At 125 Hz
    // 0.008 f is 1 and the factor 0.707; at 500 Hz it is 4, 4^1.5 is 8, and 1 / sqrt(9) gives one
    // third.
    for (std::uint32_t i = 0; i < mPointCount; ++i)
        t[i] = pointFrequency(frequencies[i]);
    vQVL_vsMul(t, 0.008f, t, mPointCount);
    // The power is computed as exp(1.5 ln(x)), which needs x above 0. The 1 Hz floor on the
    // frequencies guarantees that.
    vdsp::vvlogf(t, t, &n);
    vQVL_vsMul(t, 1.5f, t, mPointCount);
    vdsp::vvexpf(t, t, &n);
    vQVL_vsAdd(t, 1.0f, t, mPointCount);
    vdsp::vvrsqrtf(t, t, &n);
    // Multiplies the factor by the filter weighting, so mFilterWeighting has to be filled first.
    vQVL_vMul(mFilterWeighting.data(), t, mPointCount);
}

void QVL0047WMKSketch::registerMeterConsumers(MeterMessaging& meterMessaging, WMSketchAudioParams const& audioParams)
{
    auto const inputs = static_cast<std::uint32_t>(audioParams.numInputChannels);
    auto const outputs = static_cast<std::uint32_t>(audioParams.numOutputChannels);
    auto const blockSize = static_cast<std::uint32_t>(audioParams.blockSize);

    meterMessaging.addElementConsumer(MeterIds::inputLevel, &QVLLevelMeter::handleMeterData, mInputMeter, inputs,
                                      blockSize);
    // The output stream carries the output channels: with a mono input and a
    // stereo output a record of the input's width would drop the right channel.
    meterMessaging.addElementConsumer(MeterIds::outputLevel, &QVLLevelMeter::handleMeterData, mOutputMeter, outputs,
                                      blockSize);
    // This consumer is a plain function taking the record, with a size of 2 rather than a channel
    // count and block size. The lambda holds its own shared pointer, so the meter lives at least
    // as long as the lambda.
    meterMessaging.addDataArrayConsumer(
        MeterIds::calibration,
        [element = mCalibrationMeter](MeterData const& record) { element->handleMeterData(record); }, 2);
    meterMessaging.addElementConsumer(MeterIds::vuSource, &QVLVUMeter::handleMeterData, mVUMeter, outputs, blockSize);
    // Each display's spectrum listens to its own stream; exchanging the two ids would show each
    // spectrum behind the other section's curve.
    meterMessaging.addElementConsumer(MeterIds::filterSpectrum, &QVLColorBars::handleMeterData,
                                      mFilterSection->mColorBars, outputs, blockSize);
    meterMessaging.addElementConsumer(MeterIds::emphasisSpectrum, &QVLColorBars::handleMeterData,
                                      mEmphasisSection->mColorBars, outputs, blockSize);
    meterMessaging.addElementConsumer(MeterIds::optoGainReduction, &QVLLevelMeter::handleMeterData, mGainReductionMeter,
                                      outputs, blockSize);
}

void QVL0047WMKSketch::addElements()
{
    // Naming the list's type lets the different element pointers convert to the base pointer. The
    // loop variable is a copy because list entries are const and could not be moved from.
    for (std::shared_ptr<QVLSketch> element :
         std::initializer_list<std::shared_ptr<QVLSketch>>{mVUMeter, mInputMeter, mOutputMeter, mCalibrationMeter,
                                                           mTitle, mGainReductionMeter})
        addElement(std::move(element));
    for (auto const* section : {mFilterSection.get(), mEmphasisSection.get()})
    {
        addElement(section->mControls);
        addElement(section->mTrimLine);
        addElement(section->mBackground);
        addElement(section->mTrimIndicator);
        addElement(section->mColorBars);
        // The response is added before its mirror image although it lies on top; mDrawOrder, 9
        // against 8, settles which is above.
        for (auto const& curve : section->mCurves)
            addElement(curve);
    }
}

void QVL0047WMKSketch::addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> controls)
{
    // Both displays receive the full list. Moving it into the first call could leave nothing for
    // the second.
    mFilterSection->mControls->addSketchComponents(controls);
    mEmphasisSection->mControls->addSketchComponents(controls);
}

void QVL0047WMKSketch::advancedPaneChanged()
{
    // Only raises a flag and recomputes nothing here, so several changes in a row cost no more
    // than one.
    mRefreshCurves = true;
}
