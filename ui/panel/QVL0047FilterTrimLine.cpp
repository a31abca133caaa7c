#include "ui/panel/QVL0047FilterTrimLine.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKDisplayDefinition.h"
#include "definitions/WMKParameterDefinition.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"

#include <cstddef>

namespace
{
using State = QVLSketch::SkiaDrawLayer::State;

constexpr std::int32_t kFilterTrim = 31;
constexpr std::int32_t kEmphasisTrim = 41;

/** The line is a faint guide, the same in both schemes. */
constexpr float kLineAlpha = 0.3f;
/** Where the line leaves the slider and where it bends, in track widths from the element's right edge. */
constexpr float kKnobInset = 0.5f;
constexpr float kBendInset = 0.78f;

void markDirty(QVLSketch& element)
{
    if (!element.mLayers.empty())
        element.mLayers[0].mState = State::dirty;
}

} // namespace

QVL0047FilterTrimLine::QVL0047FilterTrimLine(int elementId, unsigned int section)
    : QVLSketch(elementId), mTrimParameter(section == 0 ? kFilterTrim : kEmphasisTrim)
{
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawTrimLine(canvas); });
    if (!mLayers.empty())
        mLayers[0].mMeteringLayer = false;
}

QVL0047FilterTrimLine::~QVL0047FilterTrimLine() = default;

void QVL0047FilterTrimLine::setRange(float x)
{
    if (x == mRange)
        return;
    mRange = x;
    markDirty(*this);
}

void QVL0047FilterTrimLine::setValue(float dB)
{
    mValue = dB;
    markDirty(*this);
}

void QVL0047FilterTrimLine::drawTrimLine(SkCanvas* canvas)
{
    // A NaN value is not 0, so it draws (and shows that something is off).
    if (mHighlightedControl != mTrimParameter && mValue == 0.0f)
        return;

    auto const colour = mDefinition->colour;
    SkPaint paint;
    paint.setColor(SkColor4f{colour.red, colour.green, colour.blue, kLineAlpha});
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(1.0f);

    auto const& track = parameterDefinitions[static_cast<std::size_t>(mTrimParameter)].trackSize;
    float const width = mDefinition->bounds.width;
    float const height = mDefinition->bounds.height;
    float const n = parameterToNormalised(static_cast<std::uint32_t>(mTrimParameter), mValue);

    // The knob's centre on the slider, whose track is centred vertically on the element.
    float const yKnob = (1.0f - n) * track.height + (height - track.height) * 0.5f;
    float const xKnob = width - kKnobInset * track.width;
    float const xBend = width - kBendInset * track.width;
    // The level on the display's scale: 0 dB in the middle, +-mRange at the edges.
    float const yLevel = height * (0.5f - 0.5f * mValue / mRange);

    canvas->drawLine(xKnob, yKnob, xBend, yKnob, paint);
    canvas->drawLine(xBend, yKnob, xBend, yLevel, paint);
    canvas->drawLine(xBend, yLevel, 0.0f, yLevel, paint);
}
