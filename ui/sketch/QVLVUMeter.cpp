#include "ui/sketch/QVLVUMeter.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/WMKDisplayDefinition.h"
#include "engine/handover/SharedMeterTypes.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRect.h"
#include "platform/vdsp/vdsp.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

/** ln 10 / 20: dB to the natural exponent of the amplitude. */
constexpr float kDbToExponent = 0.115129255f;
/** 85 degrees of travel, centred on vertical. */
constexpr float kTravelRadians = 1.4835298f;
constexpr float kHalfTravelRadians = 0.7417649f;
/** sin 42.5 degrees: the half-width of the scale relative to its radius. */
constexpr float kHalfTravelSine = 0.67559016f;
constexpr float kDegreesPerRadian = 57.29577951f;
/** -ln 0.01: the integrator covers 99 % of a step in the response time. */
constexpr double kResponseDecay = 4.6051712;
constexpr double kResponseSeconds = 0.3;
constexpr std::uint32_t kNoOutline = 0xff111111;
constexpr std::uint32_t kSidebarText = 0x66ffffff;
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

using Scale = QVLVUMeter::Scale;

/** One column of the scale modes. */
struct ScaleMode
{
    QVLVUMeter::Response response;
    float referenceOffset;
    float power;
    /** Top of the range the mode sets (dB), the bottom being minus infinity: levelRange for Level, else gainRange. */
    float rangeTop;
    float lightThreshold;
    std::int32_t lightOnPeakOnly;
    std::vector<float> majorTicks;
    std::vector<float> minorTicks;
    std::vector<QVLVUMeter::ScaleLabel> numbers;
    char const* label;
};

std::array<ScaleMode, 4> const& scaleModes()
{
    // -26.0206 dB is 20 log10 0.05: the drive scale reads percent of full-scale amplitude.
    static std::array<ScaleMode, 4> const modes{{
        {QVLVUMeter::Level, -3.0f, 0.73f, 3.0f, 1.0f, 1,
         {-20.0f, -10.0f, -5.0f, 0.0f},
         {-15.0f, -7.0f, -3.0f, -2.0f, -1.0f, 1.0f, 2.0f, 3.0f},
         {{-20.0f, "20"}, {-5.0f, "5"}, {0.0f, "0"}},
         "vu"},
        {QVLVUMeter::Level, 0.0f, 0.75f, -18.25f, 0.099999994f, 0,
         {-40.0f, -26.0206f, -20.0f},
         {},
         {{-40.0f, "1"}, {-26.0206f, "5"}, {-20.0f, "10"}},
         "%"},
        {QVLVUMeter::GainReduction, 0.0f, 0.85f, -0.6f, 1.0f, 0,
         {-20.0f, -10.0f, -5.0f, 0.0f},
         {-15.0f, -7.0f, -3.0f, -2.0f, -1.0f},
         {{-20.0f, "20"}, {-10.0f, "10"}, {-5.0f, "5"}, {-3.0f, "3"}, {-1.0f, "1"}},
         "gr"},
        {QVLVUMeter::GainReductionInstant, 0.0f, 0.85f, -0.6f, 1.0f, 0,
         {-20.0f, -10.0f, -5.0f, 0.0f},
         {-15.0f, -7.0f, -3.0f, -2.0f, -1.0f},
         {{-20.0f, "20"}, {-10.0f, "10"}, {-5.0f, "5"}, {-3.0f, "3"}, {-1.0f, "1"}},
         "gr"},
    }};
    return modes;
}

/** 0xAARRGGBB of RGBA floats, each channel rounded with halves away from zero. */
SkColor4f withAlpha(std::array<float, 3> const& rgb, float alpha)
{
    return SkColor4f{rgb[0], rgb[1], rgb[2], alpha};
}

std::uint32_t meterChannels(WMSketchAudioParams const& audioParams, bool perChannel)
{
    return perChannel ? static_cast<std::uint32_t>(audioParams.numOutputChannels) : 1u;
}

/** The smallest whole number of blocks that holds 1/30 s: two frames may wait when blocks and frames are out of step. */
std::uint32_t ringCapacity(WMSketchAudioParams const& audioParams)
{
    auto const blockSize = static_cast<std::uint32_t>(audioParams.blockSize);
    auto const blocks = std::ceil(audioParams.sampleRate / 30.0 / static_cast<double>(blockSize));
    return blockSize * static_cast<std::uint32_t>(blocks);
}

} // namespace

QVLVUMeter::QVLVUMeter(int elementId, WMSketchAudioParams const& audioParams, bool perChannel)
    : QVLSketch(elementId), mAudioParams(audioParams),
      mSquares(meterChannels(audioParams, perChannel), ringCapacity(audioParams)),
      mBlock(meterChannels(audioParams, perChannel), ringCapacity(audioParams)),
      mRing(std::make_unique<QVLCircularBuffer<float>>(meterChannels(audioParams, perChannel),
                                                        ringCapacity(audioParams), false)),
      mPerChannel(perChannel), mNumChannels(meterChannels(audioParams, perChannel)),
      mNeedlePositions(mNumChannels, 0.0f), mIntegrators(mNumChannels, 0.0f),
      mScratch(static_cast<unsigned int>(audioParams.blockSize), true),
      mNumberStyle(0, kNoOutline, kCentred, kNoOutline, 0, 24.0f),
      mLabelStyle(0, kNoOutline, kCentred, kNoOutline, 0, 24.0f), mLightRise(0.21544339f),
      mLightFall(0.92611873f), mLight(0.0f)
{
    auto const& bounds = mDefinition->bounds;
    mCentreX = bounds.width / 2.0f;
    mRadius = std::min(bounds.height, (bounds.width / 2.0f) / kHalfTravelSine) - 6.0f;
    mHubRadius = 0.2f * mRadius;
    // Below the bottom edge: only the upper part of the hub shows.
    mCentreY = bounds.height + mHubRadius / 2.0f;

    resizeLayers(2);
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawScale(canvas); });
    defineSkiaDrawLayer(1, [this](SkCanvas* canvas) { drawNeedles(canvas); });
    // The scale stays visible while metering is off.
    mLayers[0].mMeteringLayer = false;
    defineSkiaDrawLayerAnimatesContinuously(1);

    setFonts(7, {}, {}, 12.0f, 9.0f);
    mReferenceOffset = -18.0f;
    updateScaleMarks();
    mLightThreshold = 1.0f;
    mLightOnPeakOnly = 0;
}

QVLVUMeter::~QVLVUMeter() = default;

void QVLVUMeter::setFonts(int fontId, std::vector<juce::WMKTextStyle::Coordinate> const& labelAxes,
                          std::vector<juce::WMKTextStyle::Coordinate> const& numberAxes, float labelSize,
                          float numberSize)
{
    auto const colour = mTextColour.toSkColor();
    mLabelStyle = juce::WMKTextStyle(fontId, colour, kCentred, kNoOutline, 0, labelSize, labelAxes);
    mNumberStyle = juce::WMKTextStyle(fontId, colour, kCentred, kNoOutline, 0, numberSize, numberAxes);
}

void QVLVUMeter::setScaleMode(std::uint32_t mode)
{
    if (mode >= scaleModes().size())
        return;
    auto const& column = scaleModes()[mode];

    reset();
    mResponse = column.response;
    mReferenceOffset = column.referenceOffset;
    mPower = column.power;
    // The range this mode does not use keeps what an earlier mode set.
    auto& range = column.response == Level ? mScaleDb.levelRange : mScaleDb.gainRange;
    range = {kMinusInfinity, column.rangeTop};
    mLightThreshold = column.lightThreshold;
    mLightOnPeakOnly = column.lightOnPeakOnly;
    mScaleDb.majorTicks = column.majorTicks;
    mScaleDb.minorTicks = column.minorTicks;
    mScaleDb.numbers = column.numbers;
    setLabel(column.label);
    updateScaleMarks();
}

void QVLVUMeter::setLabel(std::string const& label)
{
    if (label == mLabel)
        return;
    mLabel = label;
    mLayers[0].mState = SkiaDrawLayer::State::dirty;
}

void QVLVUMeter::updateScaleMarks()
{
    mScale = mScaleDb;
    for (auto* values : {&mScale.majorTicks, &mScale.minorTicks})
        for (auto& value : *values)
            value = toNeedleUnits(value);
    for (auto& number : mScale.numbers)
        number.value = toNeedleUnits(number.value);
    for (auto* range : {&mScale.levelRange, &mScale.gainRange})
        *range = {toNeedleUnits(range->first), toNeedleUnits(range->second)};
    reset();
}

void QVLVUMeter::handleMeterData(MeterData const& data)
{
    mHasData = true;
    auto const& record = dynamic_cast<SharedMeterTypes::QVLAudioBufferMeter<float> const&>(data);
    auto const& block = *record.buffer;
    auto& ring = *mRing;
    std::uint32_t n = record.numSamples;

    if (n > ring.freeSpace())
        ring.consume(std::min(ring.fill, n - ring.freeSpace()));

    if (mPerChannel)
    {
        // A block that does not fit even into the emptied ring is refused by the write and lost.
        ring.write(block.channels.data(), 0, n);
        return;
    }

    // The transport's records hold at most one block; the scratch holds one block.
    n = std::min(n, mScratch.size());
    float* const combined = mScratch.data();
    auto const* const kernels = vQVL_currentSIMD;
    if (mResponse == Level)
    {
        kernels->vAbs(block.channels[0], combined, n);
        for (std::uint32_t c = 1; c < block.numChannels; ++c)
            kernels->vMaxMag(combined, block.channels[c], combined, n);
    }
    else
    {
        // The deepest reduction of any channel is what the needle shows.
        vQVL_vCopy(block.channels[0], combined, n);
        for (std::uint32_t c = 1; c < block.numChannels; ++c)
            vdsp::vmin(combined, 1, block.channels[c], 1, combined, 1, n);
    }
    float const* const channels[1] = {combined};
    ring.write(channels, 0, n);
}

void QVLVUMeter::advance(float seconds)
{
    mHasData = true;
    double const wanted = std::floor(static_cast<double>(seconds) * mAudioParams.sampleRate);
    std::uint32_t const n =
        wanted > 0.0 ? static_cast<std::uint32_t>(std::min(wanted, static_cast<double>(mRing->fill))) : 0u;

    if (n > 0)
    {
        takeFromRing(n);
        auto const coefficient =
            static_cast<float>(std::exp(-kResponseDecay / (kResponseSeconds * mAudioParams.sampleRate)));
        for (std::uint32_t c = 0; c < mNumChannels; ++c)
        {
            vQVL_currentSIMD->vSq(mBlock.channels[c], mSquares.channels[c], n);
            integrate(c, n, coefficient);
        }
    }

    // Also without new samples, so that the needles hold where they are.
    auto const& range = currentRange();
    bool moved = false;
    for (std::uint32_t c = 0; c < mNumChannels; ++c)
    {
        float level = std::sqrt(mIntegrators[c]);
        if (mPower != 1.0f)
            level = std::pow(level, mPower);
        // An empty range (no scale mode yet) gives infinities or NaN here: NaN counts as the left end.
        float const position = (level - range.first) / (range.second - range.first);
        float const clamped = position > 0.0f ? std::min(position, 1.0f) : 0.0f;
        moved = moved || clamped != mNeedlePositions[c];
        mNeedlePositions[c] = clamped;
    }
    float const lightBefore = mLight;
    stepLight(n);
    // The lamp is drawn at half its brightness in 8-bit alpha: below 1/255 a change cannot show.
    constexpr float kVisibleLight = 1.0f / 255.0f;
    mMoving = moved || (mLight != lightBefore && std::max(mLight, lightBefore) >= kVisibleLight);
}

bool QVLVUMeter::isMoving() const
{
    return mMoving;
}

void QVLVUMeter::takeFromRing(std::uint32_t n)
{
    auto& ring = *mRing;
    // Every stored run is contiguous from the read index (the ring keeps each sample twice).
    for (std::uint32_t c = 0; c < mNumChannels; ++c)
        std::memcpy(mBlock.channels[c], ring.channels[c].data() + ring.readIndex, n * sizeof(float));
    ring.consume(n);
}

void QVLVUMeter::integrate(std::uint32_t channel, std::uint32_t n, float coefficient)
{
    float const* const squares = mSquares.channels[channel];
    float& integrator = mIntegrators[channel];
    if (mResponse == GainReductionInstant)
    {
        // A deeper reduction shows at once; only the recovery takes the response time.
        float smallest = 0.0f;
        vdsp::minv(squares, 1, &smallest, n);
        if (integrator > smallest)
        {
            integrator = smallest;
            return;
        }
    }
    float value = integrator;
    for (std::uint32_t i = 0; i < n; ++i)
        value = (value - squares[i]) * coefficient + squares[i];
    integrator = value;
}

void QVLVUMeter::stepLight(std::uint32_t n)
{
    if (mResponse != Level)
    {
        mLight = 0.0f;
        return;
    }
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < mNumChannels && n > 0; ++c)
    {
        float channelPeak = 0.0f;
        vdsp::maxmgv(mBlock.channels[c], 1, &channelPeak, n);
        peak = std::max(peak, channelPeak);
    }
    bool const atFullScale =
        mLightOnPeakOnly == 0
        && std::any_of(mNeedlePositions.begin(), mNeedlePositions.end(), [](float p) { return p >= 1.0f; });
    if (peak >= mLightThreshold || atFullScale)
        mLight = (mLight - 1.0f) * mLightRise + 1.0f;
    else
        mLight *= mLightFall;
}

void QVLVUMeter::reset()
{
    if (mHasData)
    {
        mLight = 0.0f;
        std::fill(mIntegrators.begin(), mIntegrators.end(), 0.0f);
        mRing->clear();
        mHasData = false;
    }
    // The needles follow at the next advance.
    mLayers[0].mState = SkiaDrawLayer::State::dirty;
}

void QVLVUMeter::colourSchemeChanged()
{
    // The sidebar is dark in both schemes.
    mTextColour = {1.0f, 1.0f, 1.0f, 0.4f};
    mNumberStyle.colour = kSidebarText;
    mLabelStyle.colour = kSidebarText;
}

void QVLVUMeter::drawTextInBox(SkCanvas* canvas, char const* text, juce::WMKTextStyle style, int verticalMode,
                               SkPoint a, SkPoint b)
{
    juce::WMKHelpers::drawTextInRect(canvas, text, style, verticalMode, SkRect::MakeLTRB(a.fX, a.fY, b.fX, b.fY));
}

SkPoint QVLVUMeter::pointAt(float position, float r) const
{
    // Clockwise from vertical, y down.
    float const angle = position * kTravelRadians - kHalfTravelRadians;
    return {mCentreX + r * std::sin(angle), mCentreY - r * std::cos(angle)};
}

float QVLVUMeter::scalePosition(float needleUnits) const
{
    auto const& range = currentRange();
    return (needleUnits - range.first) / (range.second - range.first);
}

float QVLVUMeter::toNeedleUnits(float dB) const
{
    if (dB == kMinusInfinity)
        return 0.0f;
    float const amplitude = std::exp((dB + mReferenceOffset) * kDbToExponent);
    return mPower != 1.0f ? std::pow(amplitude, mPower) : amplitude;
}

QVLRange<float> const& QVLVUMeter::currentRange() const
{
    return mResponse == Level ? mScale.levelRange : mScale.gainRange;
}

void QVLVUMeter::drawScale(SkCanvas* canvas)
{
    SkPaint stroke;
    stroke.setAntiAlias(true);
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(0.5f);
    stroke.setColor(SkColor4f{1.0f, 1.0f, 1.0f, 0.4f});

    // Ticks are drawn where their values fall, also beyond the ends of the travel.
    SkPath marks;
    auto const addTicks = [&](std::vector<float> const& values, float length) {
        for (float const value : values)
        {
            float const position = scalePosition(value);
            marks.moveTo(pointAt(position, mRadius - length));
            marks.lineTo(pointAt(position, mRadius));
        }
    };
    addTicks(mScale.minorTicks, 3.0f);
    addTicks(mScale.majorTicks, 6.0f);
    // Just short of 85 degrees, so that the arc ends inside the outer ticks.
    marks.addArc(SkRect::MakeLTRB(mCentreX - mRadius, mCentreY - mRadius, mCentreX + mRadius, mCentreY + mRadius),
                 -132.5f, 84.99999f);
    canvas->drawPath(marks, stroke);

    SkFontMetrics metrics;
    mNumberStyle.font.getMetrics(&metrics);
    SkPaint text;
    text.setAntiAlias(true);
    text.setColor(mNumberStyle.colour);
    for (auto const& number : mScale.numbers)
    {
        float const angle = scalePosition(number.value) * kTravelRadians - kHalfTravelRadians;
        canvas->save();
        canvas->rotate(angle * kDegreesPerRadian, mCentreX, mCentreY);
        float const width = mNumberStyle.font.measureText(number.text.data(), number.text.size(), SkTextEncoding::kUTF8);
        float const anchorX = mCentreX;
        float const anchorY = mCentreY - (mRadius + 6.0f);
        float x = anchorX - width / 2.0f;
        if (mNumberStyle.justification == 0)
            x = anchorX;
        else if (mNumberStyle.justification == 2)
            x = anchorX - width;
        canvas->drawSimpleText(number.text.data(), number.text.size(), SkTextEncoding::kUTF8, std::max(x, 2.0f),
                               anchorY + metrics.fCapHeight / 2.0f, mNumberStyle.font, text);
        canvas->restore();
    }

    SkPaint hub;
    hub.setAntiAlias(true);
    hub.setColor(withAlpha(mNeedleColour, 1.0f));
    canvas->drawCircle(mCentreX, mCentreY, mHubRadius, hub);
}

void QVLVUMeter::drawNeedles(SkCanvas* canvas)
{
    auto const& bounds = mDefinition->bounds;

    SkPaint needle;
    needle.setAntiAlias(true);
    needle.setStyle(SkPaint::kStroke_Style);
    needle.setStrokeWidth(1.0f);
    // The first channel's needle lies on top.
    for (auto c = mNumChannels; c-- > 0;)
    {
        needle.setColor(withAlpha(c == 0 ? mNeedleColour : mSecondNeedleColour, 1.0f));
        canvas->drawLine(SkPoint{mCentreX, mCentreY}, pointAt(mNeedlePositions[c], mRadius), needle);
    }

    float const lampX = bounds.width / 2.0f;
    float const lampY = bounds.height - 7.0f;
    SkPaint lamp;
    lamp.setAntiAlias(true);
    lamp.setColor(withAlpha(mNeedleColour, 0.5f * mLight));
    canvas->drawCircle(lampX, lampY, 2.5f, lamp);
    lamp.setStyle(SkPaint::kStroke_Style);
    lamp.setStrokeWidth(0.5f);
    lamp.setColor(withAlpha(mNeedleColour, 0.35f));
    canvas->drawCircle(lampX, lampY, 2.5f, lamp);

    drawTextInBox(canvas, mLabel.c_str(), mLabelStyle, 2, SkPoint{0.0f, 0.0f},
                  SkPoint{bounds.width, bounds.height - 14.0f});
}
