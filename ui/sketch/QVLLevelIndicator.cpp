#include "ui/sketch/QVLLevelIndicator.h"

#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueGrid.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKDisplayDefinition.h"
#include "definitions/WMKParameterDefinition.h"
#include "engine/handover/MeterData.h"
#include "engine/handover/SharedMeterTypes.h"
#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{

constexpr double kWindowSeconds = 0.125;
constexpr std::size_t kWindowsRead = 12;
constexpr float kLargest = std::numeric_limits<float>::max();
/** Half the marker's base over its length: the sides meet at a right angle. */
constexpr float kHalfBasePerLength = 0.70710677f;
constexpr SkColor kShadowColour = 0x2B000000;
constexpr float kShadowWidth = 0.5f;
constexpr float kShadowBlurRadius = 0.5f;

/** A normalised position for the marker: within 0..1, NaN at 0. */
float markerPosition(std::uint32_t parameterIndex, float plain) noexcept
{
    float const position = plainToNormalised(parameterIndex, plain);
    return std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
}

} // namespace

QVLLevelIndicator::QVLLevelIndicator(int elementId, WMSketchAudioParams const& audioParams, float resetLevel)
    : QVLSketch(elementId), mAudioParams(audioParams), mResetLevel(resetLevel)
{
    // One more than the windows read: a close appends before it trims.
    mWindowHistory.reserve(kWindowsRead + 1);
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawMarker(canvas); });
    // The marker shows meter data whatever the definition says: it goes with metering.
    mLayers[0].mMeteringLayer = true;
    reset();
}

QVLLevelIndicator::~QVLLevelIndicator() = default;

void QVLLevelIndicator::handleMeterData(MeterData const& record)
{
    auto const& pair = dynamic_cast<SharedMeterTypes::DataArray<float> const&>(record);
    float const level = pair.values[0];
    auto const samples = static_cast<std::uint32_t>(pair.values[1]);
    addLevel(level, static_cast<float>(samples) / static_cast<float>(mAudioParams.sampleRate));
}

void QVLLevelIndicator::addLevel(float level, float seconds)
{
    if (std::isinf(level))
    {
        mSignalPresent = 0.0f;
        return;
    }
    mSignalPresent = 1.0f;
    // The first measurement of a window replaces its start value, whatever mode the window was restarted for
    // (the owner sets the mode after construction) and whatever it lasts (the mean would weigh it 0 / 0).
    bool const firstOfWindow = mWindowSeconds == 0.0;
    mWindowSeconds += static_cast<double>(seconds);
    if (firstOfWindow)
        mWindowValue = level;
    else if (mMode == MaxHold)
        mWindowValue = std::max(mWindowValue, level);
    else if (mMode == MinHold)
        mWindowValue = std::min(mWindowValue, level);
    else
    {
        // Time-weighted running mean: the new level weighs its share of the window's time.
        float const weight = static_cast<float>(seconds / mWindowSeconds);
        mWindowValue = (mWindowValue - level) * (1.0f - weight) + level;
    }
    if (mWindowSeconds >= kWindowSeconds)
        closeWindow();
}

void QVLLevelIndicator::closeWindow()
{
    mWindowHistory.push_back(mWindowValue);
    restartWindow();
    if (mWindowHistory.size() > kWindowsRead)
        mWindowHistory.erase(mWindowHistory.begin(),
                             mWindowHistory.end() - static_cast<std::ptrdiff_t>(kWindowsRead));
    auto const parameterIndex = static_cast<std::uint32_t>(mDefinition->parameterIndex.get());
    mReadout = onValueGrid(parameterIndex, historyReading());
    mTargetPosition = markerPosition(parameterIndex, mReadout);
}

float QVLLevelIndicator::historyReading() const noexcept
{
    auto const begin = mWindowHistory.begin();
    auto const end = mWindowHistory.end();
    switch (mMode)
    {
    case Mean:
        return static_cast<float>(std::accumulate(begin, end, 0.0) / static_cast<double>(mWindowHistory.size()));
    case MinHold:
        return *std::min_element(begin, end);
    default:
        return *std::max_element(begin, end);
    }
}

float QVLLevelIndicator::onValueGrid(std::uint32_t parameterIndex, float reading) const noexcept
{
    auto const step = ParameterValueGrid::stepAt(parameterDescriptor(parameterIndex), reading);
    auto const n = static_cast<float>(step.numerator);
    auto const d = static_cast<float>(step.denominator);
    // std::round takes halves away from zero; a NaN reading stays NaN and puts the marker at 0.
    return n * std::round(reading * d / n) / d;
}

void QVLLevelIndicator::restartWindow() noexcept
{
    mWindowValue = mMode == MinHold ? kLargest : -kLargest;
    mWindowSeconds = 0.0;
}

void QVLLevelIndicator::advance(float seconds)
{
    float const glide = std::exp(-1000.0f / mPositionTimeMs * seconds);
    mShownPosition = (mShownPosition - mTargetPosition) * glide + mTargetPosition;
    float target = !mEnabled ? 0.0f : mSubdued ? 0.25f : 1.0f;
    // Until the marker has been drawn there is nothing to fade from.
    if (mDrawnOnce)
        target = target + (mOpacity - target) * std::exp(-4.0f * seconds);
    mOpacity = target * mSignalPresent;
    mLayers[0].mState = SkiaDrawLayer::State::dirty;
}

void QVLLevelIndicator::reset()
{
    restartWindow();
    mReadout = mResetLevel;
    float const position = markerPosition(static_cast<std::uint32_t>(mDefinition->parameterIndex.get()), mReadout);
    mTargetPosition = position;
    mShownPosition = position;
    mOpacity = 0.0f;
}

void QVLLevelIndicator::drawMarker(SkCanvas* canvas)
{
    mDrawnOnce = true;
    if (mOpacity < 0.001f)
        return;
    auto const& parameter = parameterDefinitions[static_cast<std::size_t>(mDefinition->parameterIndex.get())];
    float const x = parameter.bounds.x + parameter.trackOrigin.x - mDefinition->bounds.x;
    float const y = parameter.bounds.y + parameter.trackOrigin.y - mDefinition->bounds.y;
    if (mOpacity == 1.0f)
    {
        drawMarkerPasses(canvas, x, y, parameter.trackSize.width, parameter.trackSize.height);
        return;
    }
    // Shadow and fill fade together, as one picture.
    int const saved = canvas->save();
    auto const alpha = static_cast<U8CPU>(std::clamp(std::lround(mOpacity * 255.0f), 0L, 255L));
    canvas->saveLayerAlpha(nullptr, alpha);
    drawMarkerPasses(canvas, x, y, parameter.trackSize.width, parameter.trackSize.height);
    canvas->restoreToCount(saved);
}

void QVLLevelIndicator::drawMarkerPasses(SkCanvas* canvas, float x, float y, float width, float height) const
{
    float const s = mMarkerSize;
    float const h = s * kHalfBasePerLength;
    // Three points, not closed: the shadow strokes the two sides only, the fill closes the base.
    SkPath marker;
    if (mVertical)
    {
        float const along = y + height * (1.0f - mShownPosition);
        if (mSide == Right)
            marker.moveTo(x + width, along - h).lineTo(x + width - s, along).lineTo(x + width, along + h);
        else
            marker.moveTo(0.0f, along - h).lineTo(s, along).lineTo(0.0f, along + h);
    }
    else
    {
        float const along = x + width * mShownPosition;
        if (mSide == Top)
            marker.moveTo(along - h, 0.0f).lineTo(along, s).lineTo(along + h, 0.0f);
        else
            marker.moveTo(along - h, y + height).lineTo(along, y + height - s).lineTo(along + h, y + height);
    }

    SkPaint shadow;
    shadow.setAntiAlias(true);
    shadow.setStyle(SkPaint::kStroke_Style);
    shadow.setStrokeWidth(kShadowWidth);
    shadow.setColor(kShadowColour);
    shadow.setMaskFilter(
        SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(kShadowBlurRadius), true));
    canvas->drawPath(marker, shadow);

    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(mMarkerColour);
    canvas->drawPath(marker, fill);
}
