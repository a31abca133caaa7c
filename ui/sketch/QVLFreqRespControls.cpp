/*
 * Works out where a filter section's handles sit from its current parameter values, draws the link
 * bar, dashed lines and slope squares, and keeps the sketch controls lined up with that drawing.
 * mainHandleCentre and handleBounds are the shared source of geometry: drawing, mouse areas, the
 * focus ring and the curve lookup all start from them, so a change there moves all of these
 * together. New curve heights, a new half range or a changed highlight mark the one layer dirty,
 * and its next draw ends by placing the controls. Which control of a band shows the circle is
 * settled separately, by setHighlightedControl through updateBandControls.
 */
#include "ui/sketch/QVLFreqRespControls.h"

#include "ui/sketch/SketchElementCommon.h"

#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "definitions/WMKDisplayDefinition.h"
#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkDashPathEffect.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
using State = QVLSketch::SkiaDrawLayer::State;
using ControlKind = QVLFreqRespControls::ControlKind;

constexpr unsigned kHandleLayer = 0;
constexpr std::int32_t kDrawOrder = 10;
/** Centre of a main handle to the centre of its slope square, across and up or down. */
constexpr float kSlopeOffset = QVLFreqRespControls::kHandleDiameter / 2.0f + QVLFreqRespControls::kSlopeHandleGap;
constexpr float kSlopeCornerRadius = 2.0f;

float defaultPlainValue(unsigned index)
{
    return index < kParameterCount ? parameterDefinitions[index].defaultValue : 0.0f;
}

// Maps a 0 to 1 channel to 0 to 255 and limits what lies outside: 0.5 gives 127.5, which rounds to
// 128. The negated test also sends NaN to 0, so the cast below never sees a value it cannot
// convert.
std::uint32_t colourByte(float channel)
{
    if (!(channel > 0.0f))
        return 0;
    if (channel >= 1.0f)
        return 255;
    // The current rounding mode: halves to even.
    return static_cast<std::uint32_t>(std::nearbyint(channel * 255.0f));
}

bool isSlope(ControlKind kind)
{
    return kind == ControlKind::lowSlope || kind == ControlKind::highSlope;
}

/** A soft outline under a handle, from a blur radius in points. */
SkPaint shadowPaint(U8CPU alpha, float strokeWidth, float blurRadius)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(SkColorSetARGB(alpha, 0, 0, 0));
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(strokeWidth);
    paint.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(blurRadius)));
    return paint;
}

SkRect toSkRect(juce::Rectangle<float> r)
{
    return SkRect::MakeXYWH(r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

} // namespace

QVLFreqRespControls::QVLFreqRespControls(int elementId, QVLRange<float> frequencyRange, FilterBands bands,
                                         unsigned scaleControlId, unsigned sectionControlId,
                                         unsigned trackedControlId)
    : QVLSketch(elementId),
      mFrequencyRange(frequencyRange),
      mBands(std::move(bands.bands)),
      mControlIds(std::move(bands.controlIds)),
      mNoBand(std::move(bands.noBand)),
      mScaleControlId(scaleControlId),
      mSectionControlId(sectionControlId),
      mTrackedControlId(trackedControlId)
{
    // Until the first setCurveHeights call the dashed lines end at mid-height; the vector keeps
    // one entry per band because drawBand indexes it by band.
    mCurveY.assign(mBands.size(), height() / 2.0f);
    defineSkiaDrawLayer(kHandleLayer, [this](SkCanvas* canvas) { drawHandles(canvas); });
    // The handles stay while metering is off.
    mLayers[kHandleLayer].mMeteringLayer = false;

    // Gives a parameter its entries in both maps, starting from its default. Ids past the
    // parameter table are skipped, as they have no definition to take a default from.
    auto const track = [this](unsigned id) {
        if (id >= kParameterCount)
            return;
        mParameterValues[id].store(defaultPlainValue(id));
        mDragStartValues[id] = defaultPlainValue(id);
    };
    for (unsigned id : mControlIds)
        track(id);
    track(trackedControlId);
    mDrawOrder = kDrawOrder;
}

QVLFreqRespControls::~QVLFreqRespControls() = default;

float QVLFreqRespControls::width() const
{
    return mDefinition->bounds.width;
}

float QVLFreqRespControls::height() const
{
    return mDefinition->bounds.height;
}

// The map's index operator adds an entry at zero for an id that was never tracked, so callers
// should pass only ids the constructor registered.
float QVLFreqRespControls::plainValue(unsigned id)
{
    return mParameterValues[id].load();
}

void QVLFreqRespControls::markHandlesDirty()
{
    mLayers[kHandleLayer].mState = State::dirty;
}

void QVLFreqRespControls::setValueHalfRange(float halfRange)
{
    // An unchanged range returns early, so an owner may call this repeatedly without forcing
    // redraws.
    if (halfRange == mValueHalfRange)
        return;
    mValueHalfRange = halfRange;
    markHandlesDirty();
}

// Samples the curve at each band's handle by linear interpolation between the two nearest columns,
// then flips it, because heights count up from the bottom while y counts down. With a handle at x
// 10.25, heights 40 and 44 in columns 10 and 11 and an element 200 high, the curve is 41 up and
// mCurveY becomes 159. Each call marks the layer dirty, even when the heights are the same.
void QVLFreqRespControls::setCurveHeights(float const* heights)
{
    markHandlesDirty();
    float const last = std::trunc(width());
    auto const lastColumn = static_cast<std::size_t>(last);
    for (std::size_t i = 0; i < mBands.size(); ++i)
    {
        // Clamping leaves NaN as it is, and converting NaN to an index is undefined, so it is
        // replaced by column 0 first.
        float c = mainHandleCentre(mBands[i]).x;
        // A handle off the axis reads the curve at the nearer edge.
        c = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, last);
        auto const j = static_cast<std::size_t>(std::floor(c));
        // At the right edge j is already the last column; limiting k keeps the read inside the
        // trunc(W) + 1 values, and both samples are then the same one.
        std::size_t const k = std::min(j + 1, lastColumn);
        mCurveY[i] = height() - (heights[j] + (heights[k] - heights[j]) * (c - static_cast<float>(j)));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bands and geometry

QVLFreqRespControls::FilterBand const& QVLFreqRespControls::findBand(int id, ControlKind& kind) const
{
    for (auto const& band : mBands)
    {
        if (!band.hasControlId(id))
            continue;
        for (auto candidate : FilterBand::kKinds)
            if (auto const& slot = band.idSlot(candidate); slot.isValid() && slot.get() == id)
            {
                kind = candidate;
                return band;
            }
    }
    kind = ControlKind::frequency;
    return mNoBand;
}

// Returns a copy of the band, so the result does not depend on mBands staying unchanged; the
// drawing code uses findBand to avoid that copy.
QVLFreqRespControls::BandAndKind QVLFreqRespControls::getBandForControl(int id) const
{
    BandAndKind found;
    found.band = findBand(id, found.kind);
    return found;
}

float QVLFreqRespControls::bandFrequency(FilterBand const& band)
{
    return band.frequencyId.isValid() ? plainValue(static_cast<unsigned>(band.frequencyId.get()))
                                      : band.fixedFrequency;
}

// The value that sets the handle's height. A band with its own vertical range has the normalised
// parameter stretched over that range: for -12 to 12, a normalised 0.75 gives -12 + 24 * 0.75 = 6.
// Otherwise the plain value is used directly.
float QVLFreqRespControls::verticalValue(FilterBand const& band)
{
    auto const id = static_cast<unsigned>(band.resonanceId.get());
    float const plain = plainValue(id);
    if (!band.verticalRange.isValid())
        return plain;
    auto const range = band.verticalRange.get();
    return range.first + (range.second - range.first) * parameterToNormalised(id, plain);
}

// Equal frequency ratios take equal widths: on an axis from 20 to 20000, a band at 200 is one
// decade of three along, so x is a third of the width. For y, with R = 12 and a height of 240, a
// value of 6 gives 240 - 240 * 18 / 24 = 60. The axis ends must be positive and different and R
// non-zero, or the divisions give no usable position. Nothing is clamped here, so a centre can lie
// outside the element.
juce::Point<float> QVLFreqRespControls::mainHandleCentre(FilterBand const& band)
{
    float const lnLow = std::log(mFrequencyRange.first);
    float const lnHigh = std::log(mFrequencyRange.second);
    float const x = width() * (std::log(bandFrequency(band)) - lnLow) / (lnHigh - lnLow);
    float const r = mValueHalfRange;
    float const h = height();
    float const y = h - h * (verticalValue(band) + r) / (2.0f * r);
    return {x, y};
}

// Slope kinds need a valid id slot in the band. The square keeps a fixed 29 points to the left
// (low) or right (high) of the centre, and only its height follows the parameter: normalised 0
// puts it 29 below, 0.5 level with the centre, 0.75 puts it 14.5 above and 1 puts it 29 above.
juce::Rectangle<float> QVLFreqRespControls::handleBounds(FilterBand const& band, ControlKind kind)
{
    auto const centre = mainHandleCentre(band);
    switch (kind)
    {
        case ControlKind::frequency:
        case ControlKind::resonance:
            return juce::Rectangle<float>(kHandleDiameter, kHandleDiameter).withCentre(centre);
        case ControlKind::lowSlope:
        case ControlKind::highSlope:
        {
            auto const id = static_cast<unsigned>(band.idSlot(kind).get());
            float const j = parameterToNormalised(id, plainValue(id));
            float const across = kind == ControlKind::lowSlope ? -kSlopeOffset : kSlopeOffset;
            juce::Point<float> const slopeCentre{centre.x + across, centre.y - (2.0f * j - 1.0f) * kSlopeOffset};
            return juce::Rectangle<float>(kSlopeHandleSize, kSlopeHandleSize).withCentre(slopeCentre);
        }
        case ControlKind::extra:
            break;
    }
    return {};
}

juce::Path QVLFreqRespControls::getHandlePath(FilterBand const& band, ControlKind kind)
{
    juce::Path path;
    auto const bounds = handleBounds(band, kind);
    if (bounds.isEmpty())
        return path;
    // Half the diameter as corner radius turns the main handle's rounded rectangle into a full
    // circle.
    float const radius = isSlope(kind) ? kSlopeCornerRadius : kHandleDiameter / 2.0f;
    path.addRoundedRectangle(bounds, radius);
    return path;
}

// When the two handles are closer than the minimum width, the bar grows equally to both sides and
// stays centred between them: centres at 100 and 104 give a span of 4, a width of 10 and a left
// edge at 100 + (4 - 10) / 2 = 97.
juce::Rectangle<float> QVLFreqRespControls::getLinkBarBounds()
{
    float const a = mainHandleCentre(checkedAt(mBands, 0)).x;
    float const b = mainHandleCentre(checkedAt(mBands, 1)).x;
    float const span = std::abs(a - b);
    float const d = std::max(span, kLinkBarMinWidth);
    return {std::min(a, b) + (span - d) / 2.0f, height() - kLinkBarHeight - kLinkBarInset, d, kLinkBarHeight};
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void QVLFreqRespControls::drawHandles(SkCanvas* canvas)
{
    canvas->clipRect(SkRect::MakeWH(std::trunc(width()), std::trunc(height())), true);
    auto shadow = shadowPaint(0x40, 1.0f, 4.0f);
    SkColor4f const colour = opaque(mDefinition->colour);

    auto const bar = toSkRect(getLinkBarBounds());
    canvas->drawRect(bar, shadow);
    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(colour);
    canvas->drawRect(bar, fill);

    for (std::size_t i = 0; i < mBands.size(); ++i)
    {
        canvas->save();
        drawBand(canvas, i, shadow, colour);
        canvas->restore();
    }
    // Placing the controls belongs to the redraw: a handle whose layer is not marked dirty keeps
    // its old circle position and mouse area, whatever its parameter now says.
    placeBandControls();
}

// Draws one band's lines and slope squares. The curve line uses mCurveY at the same index as
// mBands, so the two vectors must stay in step.
void QVLFreqRespControls::drawBand(SkCanvas* canvas, std::size_t index, SkPaint& shadow, SkColor4f colour)
{
    auto const& band = mBands[index];
    auto const centre = mainHandleCentre(band);

    SkPaint line;
    line.setAntiAlias(true);
    line.setColor(colour);
    line.setStyle(SkPaint::kStroke_Style);
    line.setStrokeWidth(0.5f);
    SkScalar const intervals[] = {2.0f, 2.0f};
    line.setPathEffect(SkDashPathEffect::Make(intervals, 2, 0.0f));
    canvas->drawLine(centre.x, mCurveY[index], centre.x, centre.y, line);
    // The same paint goes on to join the slope squares to the main handle; dropping the dash
    // effect makes those lines solid.
    line.setPathEffect(nullptr);

    for (auto kind : {ControlKind::lowSlope, ControlKind::highSlope})
    {
        auto const& slot = band.idSlot(kind);
        if (!slot.isValid())
            continue;
        auto const path = getHandlePath(band, kind);
        auto const slopeCentre = path.getBounds().getCentre();
        // The joining line runs from centre to centre and is drawn first, so the square's shadow
        // and fill cover its outer end.
        canvas->drawLine(slopeCentre.x, slopeCentre.y, centre.x, centre.y, line);
        auto const skPath = juce::WMKHelpers::toSkPath(path);
        canvas->drawPath(skPath, shadow);
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(opaque(parameterDefinitions[static_cast<std::size_t>(slot.get())].accentColour[0]));
        canvas->drawPath(skPath, fill);
    }
}

// Returns a pointer the sketch still owns, or null when no control has been added for the
// parameter.
juce::WMKSketchControl* QVLFreqRespControls::controlFor(unsigned parameterIndex) const
{
    for (auto const& control : mSketchControls)
        if (control != nullptr && control->getParameterIndex() == static_cast<int>(parameterIndex))
            return control.get();
    return nullptr;
}

// Hands each band control two different areas: the painter gets the main circle's rectangle,
// whatever the control's kind, while the mouse area comes from the control's own handle. That is
// how a shown slope control paints the big circle yet is grabbed at its small square.
void QVLFreqRespControls::placeBandControls()
{
    using HandleRect = juce::WMKSketchControl::ControlPainter::HandleRect;
    for (auto const& control : mSketchControls)
    {
        int const p = control->getParameterIndex();
        if (p == static_cast<int>(mScaleControlId))
            continue;
        ControlKind kind = ControlKind::frequency;
        auto const& band = findBand(p, kind);
        if (band.id == mNoBand.id)
            continue;
        auto const main = handleBounds(band, ControlKind::frequency);
        auto const own = handleBounds(band, kind);

        // Half the tilt of the line between square and circle. Swapping the operands for the low
        // side keeps the horizontal difference at +29 for both, so the result stays within an
        // eighth of pi either way. With both squares fully up, the low one gives atan2(29, 29) / 2
        // = pi / 8 and the high one -pi / 8.
        float angle = 0.0f;
        if (kind == ControlKind::lowSlope)
            angle = 0.5f * std::atan2(main.getCentreY() - own.getCentreY(), main.getCentreX() - own.getCentreX());
        else if (kind == ControlKind::highSlope)
            angle = 0.5f * std::atan2(own.getCentreY() - main.getCentreY(), own.getCentreX() - main.getCentreX());

        auto& painter = control->getSketchPainter();
        HandleRect const rect{main.getX(), main.getY(), main.getWidth(), main.getHeight()};
        // Exchanging returns the previous values, so a repaint is requested only when the circle
        // moved or the angle changed, not at each redraw of the layer.
        HandleRect const before = painter.mHandleRect.exchange(rect);
        float const angleBefore = painter.mHandleAngle.exchange(angle);
        if (before.x != rect.x || before.y != rect.y || before.w != rect.w || before.h != rect.h
            || angleBefore != angle)
            control->mNeedsRepaint.store(true);

        if (own.isEmpty())
            continue;
        // A slope square's mouse area reaches one point beyond it on each side, 15 points instead
        // of 13, as the square is small to hit.
        if (isSlope(kind))
            control->setHandle({own.getX() - 1.0f, own.getY() - 1.0f},
                               {std::max(own.getWidth() + 2.0f, 0.0f), std::max(own.getHeight() + 2.0f, 0.0f)},
                               kSlopeCornerRadius);
        else
            control->setHandle(own.getPosition(), {own.getWidth(), own.getHeight()}, own.getWidth() / 2.0f);
    }
}

// Runs as the draw callback of a control, with nothing but the painter to go on: the rectangle is
// the one placeBandControls stored, and the colour comes from the painter's own definition, so the
// circle's colour follows whichever control is shown.
void QVLFreqRespControls::paintHandle(SkCanvas* canvas, juce::WMKSketchControl::ControlPainter* painter)
{
    auto const r = painter->mHandleRect.load();
    float const radius = r.w / 2.0f;
    auto const rect = SkRect::MakeXYWH(r.x, r.y, r.w, r.h);
    canvas->drawRoundRect(rect, radius, radius, shadowPaint(0x2e, 3.0f, 7.0f));
    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(opaque(painter->mDefinition->accentColour[0]));
    canvas->drawRoundRect(rect, radius, radius, fill);
}

// ---------------------------------------------------------------------------------------------------------------
// Band controls, highlighting and focus

namespace
{
/**
    A component's focus flag belongs to the message thread, and a panel is
    rebuilt on the render thread while the message thread reads the editor's
    components: from there the change goes to the message thread.
*/
void refuseKeyboardFocus(std::shared_ptr<juce::WMKSketchControl> const& control)
{
    auto* const messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        control->setWantsKeyboardFocus(false);
        return;
    }
    // The queued call holds only a weak pointer: a control dropped by a panel rebuild before the
    // message runs is neither kept alive nor touched.
    juce::MessageManager::callAsync([weak = std::weak_ptr<juce::WMKSketchControl>(control)] {
        if (auto const alive = weak.lock())
            alive->setWantsKeyboardFocus(false);
    });
}
} // namespace

void QVLFreqRespControls::addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> components)
{
    // The base call comes first because the loops below work on mSketchControls, which has to hold
    // the new controls by then.
    QVLSketch::addSketchComponents(std::move(components));
    for (auto const& control : mSketchControls)
    {
        auto const p = static_cast<unsigned>(control->getParameterIndex());
        if (p == mScaleControlId)
        {
            refuseKeyboardFocus(control);
            control->setHandle({width() - kScaleStripWidth, 0.0f}, {kScaleStripWidth, height()}, 0.0f);
        }
        else if (p != mSectionControlId)
        {
            // The link bar's control gets no callback, since the layer draws the bar itself; the
            // scale strip's control only gets its mouse area above.
            control->getSketchPainter().mDrawCallback = &QVLFreqRespControls::paintHandle;
        }
    }
    for (auto const& band : mBands)
        updateBandControls(band, ControlKind::frequency);
}

void QVLFreqRespControls::updateBandControls(FilterBand const& band, ControlKind selected)
{
    // Every band has a resonance; without one, touch no control at all.
    static_cast<void>(band.resonanceId.get());
    for (auto kind : {ControlKind::frequency, ControlKind::resonance, ControlKind::lowSlope, ControlKind::highSlope})
    {
        auto const& slot = band.idSlot(kind);
        if (!slot.isValid())
            continue;
        auto* control = controlFor(static_cast<unsigned>(slot.get()));
        if (control == nullptr)
            continue;

        // The main circle takes the mouse through the frequency control unless
        // the resonance control is the one shown; slope squares always do.
        bool passThrough = false;
        if (kind == ControlKind::frequency)
            passThrough = selected == ControlKind::resonance;
        else if (kind == ControlKind::resonance)
            passThrough = true;
        control->mPassThroughWhenHidden.store(passThrough);

        bool const hidden = selected != kind;
        auto& painter = control->getSketchPainter();
        // Acting only on a real change avoids needless repaints; the tooltip of a published
        // control is withdrawn before the control is flagged hidden.
        if (painter.mHandleHidden.load() != hidden)
        {
            if (hidden && control->mPublished)
                control->withdrawTooltip();
            painter.mHandleHidden.store(hidden);
            control->mNeedsRepaint.store(true);
        }
        if (!control->mValueInTooltip.exchange(true))
            control->mNeedsRepaint.store(true);
    }
}

// An id belonging to a band shows that control and returns the other bands to their frequency
// control. For an id outside the bands, the circles go back to frequency only if the active
// control is a band's; otherwise the id is just recorded and nothing is redrawn.
void QVLFreqRespControls::setHighlightedControl(int controlId)
{
    ControlKind kind = ControlKind::frequency;
    auto const& highlighted = findBand(controlId, kind);
    ControlKind activeKind = ControlKind::frequency;
    if (highlighted.id != mNoBand.id)
    {
        updateBandControls(highlighted, kind);
        for (auto const& band : mBands)
            if (band.id != highlighted.id)
                updateBandControls(band, ControlKind::frequency);
    }
    else if (findBand(mActiveControlId.load(), activeKind).id != mNoBand.id)
    {
        for (auto const& band : mBands)
            updateBandControls(band, ControlKind::frequency);
    }
    else
    {
        mHighlightedControl = controlId;
        return;
    }
    mHighlightedControl = controlId;
    markHandlesDirty();
}

QVLSketch::FocusRing QVLFreqRespControls::getFocusRing()
{
    int const active = mActiveControlId.load();
    if (active == -1 || active == static_cast<int>(mScaleControlId))
        return {};

    FocusRing ring;
    ring.controlId = active;
    auto const colour = mDefinition->colour;
    // Packs alpha, red, green and blue from the top byte down, always opaque: red 1, green 0.5 and
    // blue 0 give 0xFFFF8000.
    ring.colour = 0xFF000000u | colourByte(colour.red) << 16 | colourByte(colour.green) << 8 | colourByte(colour.blue);

    juce::Rectangle<float> bounds;
    if (active == static_cast<int>(mSectionControlId))
    {
        bounds = getLinkBarBounds();
    }
    else
    {
        ControlKind kind = ControlKind::frequency;
        auto const& band = findBand(active, kind);
        bounds = handleBounds(band, kind);
        ring.cornerRadius = isSlope(kind) ? kSlopeCornerRadius : bounds.getWidth() / 2.0f;
    }
    ring.x = bounds.getX();
    ring.y = bounds.getY();
    ring.width = bounds.getWidth();
    ring.height = bounds.getHeight();
    return ring;
}

QVLChecked<int> QVLFreqRespControls::getFocusTarget()
{
    // The size test also guarantees that the first band exists before it is read.
    if (mActiveControlId.load() == static_cast<int>(mSectionControlId) && mBands.size() == 2)
        return mBands[0].resonanceId.get();
    return QVLSketch::getFocusTarget();
}
