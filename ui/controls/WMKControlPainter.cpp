/*
 * Draws the parts that controls have in common and leaves the rest to paintControl, whose base
 * version is empty. Each paint works on one copy of the data that the control publishes through
 * mDataMover. Hover markers come first, outside the fading layer; the lock hatching, background
 * and label follow, then the control itself. Animation progress is read while drawing and advanced
 * only at the end. The hatching path is built on first use and then kept.
 */
#include "ui/controls/WMKControlPainter.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPaint.h"
#include "definitions/WMKDisplayDefinition.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numbers>

namespace juce
{

namespace control_painter_detail
{

// Positions in the animations list. They are used with at(), so the list needs at least seven
// records.
constexpr std::size_t inactiveAnimation = 1;
constexpr std::size_t coveredAnimation = 3;
constexpr std::size_t hoverAnimation = 5;
constexpr std::size_t tapAnimation = 6;

/** A 0..1 amount as an 8-bit level, the way colour channels are converted. */
std::uint32_t amountByte(float amount) noexcept
{
    // The amount is passed as the blue component, which sits in the lowest byte of the colour.
    return juce::WMKLookAndFeel::controlColourFromComponents(0.0f, 0.0f, amount) & 0xffu;
}

/** Rounds halves away from zero. */
float roundHalfAway(float x) noexcept
{
    return std::trunc(x + std::copysign(0.49999997f, x));
}

SkPath polyline(std::initializer_list<SkPoint> points)
{
    SkPath path;
    auto it = points.begin();
    // The list must hold at least one point, as the first is read without a check.
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

SkPaint strokePaint(std::uint32_t colour)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(1.0f);
    paint.setColor(colour);
    return paint;
}

/** A record of a range pair: the range control fades and draws the drawings itself. */
bool isPaired(WMKParameterDefinition const& definition) noexcept
{
    // An index of -1 means that there is no partner.
    return definition.pairedIndex != -1 || definition.linkMaster != -1;
}

} // namespace control_painter_detail

WMKControl::Painter::Painter(juce::WMKSkiaComponent& owner, std::size_t animationCount,
                             WMKParameterDefinition const* definition, float initialValue)
    : PainterBase(animationCount, owner.scaffold.get()), mDefinition(definition),
      mDrawingFile(juce::WMDrawingJSON::getShared())
{
    using namespace control_painter_detail;
    {
        auto const staged = mDataMover.write();
        staged.value->value = initialValue;
    }
    animations.at(hoverAnimation).setDuration(500.0f);
    animations.at(inactiveAnimation).enabled = false;
    animations.at(coveredAnimation).enabled = false;
    for (auto& record : animations)
        record.start();
}

WMKControl::Painter::~Painter() = default;

std::uint32_t WMKControl::Painter::controlColour(WMKParameterDefinition const& definition, std::int32_t theme) noexcept
{
    // Theme 1 selects the second accent colour and any other number the first, so the index stays
    // in range. The alpha byte is cleared so that callers can OR in their own.
    auto const& colour = definition.accentColour[theme == 1 ? 1 : 0];
    return juce::WMKLookAndFeel::controlColourFromComponents(colour.red, colour.green, colour.blue) & 0x00ffffffu;
}

std::uint32_t WMKControl::Painter::controlValueColour(WMKParameterDefinition const& definition, std::int32_t theme,
                                                      bool transparent) noexcept
{
    std::uint32_t colour = 0xffffffffu;
    auto const kind = definition.controlKind;
    auto const style = definition.style;
    bool const tintedSlider = kind == ControlKind::slider && (style == 1 || style == 11);
    bool const tintedKind6 = kind == ControlKind::numberReadout && (style == 1 || style == 9 || style == 11);
    if (tintedSlider || tintedKind6)
        colour = 0xff000000u | controlColour(definition, theme);
    // Transparent keeps the colour channels and clears only the alpha, so white becomes
    // 0x00ffffff.
    return transparent ? colour & 0x00ffffffu : colour;
}

float WMKControl::Painter::blinkFactor(float progress) noexcept
{
    // Falls from 1 to 0.5 and returns to 1. The square root puts the lowest point early, at
    // progress 0.25, where the sine is 1.
    return 1.0f - 0.5f * std::sin(std::numbers::pi_v<float> * std::sqrt(progress));
}

void WMKControl::Painter::paintControl(SkCanvas*, Data const&) {}

void WMKControl::Painter::paint(SkCanvas* canvas)
{
    using namespace control_painter_detail;
    // A copy, so that the text stays alive for the whole paint whatever the control publishes meanwhile.
    Data const data = *mDataMover.read();
    if (data.text != nullptr)
    {
        // A fully inactive control keeps 75 % of its text opacity.
        float const opacity = 1.0f - 0.25f * data.inactive;
        data.text->main.opacity = opacity;
        data.text->secondary.opacity = opacity;
    }
    std::uint32_t const colour = controlColour(*mDefinition, data.theme);

    if (data.hoverMarkers)
        paintHoverMarkers(canvas, data, colour);

    auto const& tap = animations.at(tapAnimation);
    float const blink = tap.running.load() ? blinkFactor(tap.progress.load()) : 1.0f;
    bool const paired = isPaired(*mDefinition);
    // The saved count lets restoreToCount at the end undo both this save and the layer that may be
    // opened below.
    int const saveCount = canvas->save();
    if (!paired)
    {
        // Fully inactive gives 0.4, multiplied by the blink. A layer makes the whole control fade
        // as one picture, and is left out at full opacity.
        float const opacity = blink * (1.0f - 0.6f * data.inactive);
        if (opacity != 1.0f && mDefinition->style != 3)
            canvas->saveLayerAlpha(nullptr, juce::WMKTextData::opacityByte(opacity));
    }

    if (data.lockable && data.locked)
        paintLock(canvas, colour);

    if (!paired)
    {
        loadParameterDrawings(*this, &data);
        mBackgroundDrawing.draw(canvas);
        mLabelDrawing.draw(canvas);
    }

    paintControl(canvas, data);

    for (auto& record : animations)
        record.advance();
    canvas->restoreToCount(saveCount);
}

void WMKControl::Painter::paintHoverMarkers(SkCanvas* canvas, Data const& data, std::uint32_t colour)
{
    using namespace control_painter_detail;
    float const target = data.hovered ? 1.0f : 0.0f;
    auto const& hover = animations.at(hoverAnimation);
    float const progress = hover.progress.load();
    // Eases from the present alpha to the target: with a factor of 0.25, fading in from 0 gives 1
    // + 0.25 * (0 - 1) = 0.75. When the animation is over or not running, the alpha jumps to the
    // target.
    if (hover.running.load() && progress != 1.0f)
        mHoverAlpha = target + hover.factor.load() * (mHoverAlpha - target);
    else
        mHoverAlpha = target;

    // The shift binds tighter than the OR, so the alpha lands in the top byte. This relies on
    // controlColour leaving that byte zero.
    SkPaint const paint = strokePaint(amountByte(hoverMarkerOpacity * mHoverAlpha) << 24 | colour);
    auto const& origin = mDefinition->markOrigin;
    auto const& size = mDefinition->markSize;
    float const x = origin.x;
    float const y = origin.y;
    float const r = x + size.width;
    float const b = y + size.height;
    // Four corner brackets, 5 wide and 6 high, starting at the top left and going round by the
    // bottom.
    canvas->drawPath(polyline({ { x + 5, y }, { x, y }, { x, y + 6 } }), paint);
    canvas->drawPath(polyline({ { x, b - 6 }, { x, b }, { x + 5, b } }), paint);
    canvas->drawPath(polyline({ { r, b - 6 }, { r, b }, { r - 5, b } }), paint);
    canvas->drawPath(polyline({ { r - 5, y }, { r, y }, { r, y + 6 } }), paint);
}

void WMKControl::Painter::paintLock(SkCanvas* canvas, std::uint32_t colour)
{
    if (!mLockPathBuilt)
        buildLockPath();
    std::uint32_t const high = std::max({ colour >> 16 & 0xffu, colour >> 8 & 0xffu, colour & 0xffu });
    std::uint32_t const low = std::min({ colour >> 16 & 0xffu, colour >> 8 & 0xffu, colour & 0xffu });
    // The mean of the strongest and weakest channel, scaled to 0..1. Pure red gives 0.5 and grey
    // hatching; 0xffffcc gives 0.9 and white. Both have an alpha of 0x73, about 45 %.
    float const lightness = static_cast<float>(high + low) * 0.5f / 255.0f;
    canvas->drawPath(mLockPath, control_painter_detail::strokePaint(lightness >= 0.8f ? 0x73ffffffu : 0x73808080u));
}

void WMKControl::Painter::buildLockPath()
{
    // Set before the early return below, so a control that leaves the hatching to another keeps an
    // empty path and does not repeat the lookup on every paint.
    mLockPathBuilt = true;
    auto const& definition = *mDefinition;
    if (definition.controlKind == ControlKind::sketch)
    {
        // The controls of one display share its hatching: only the one listed first draws it.
        auto const display = displayDefinitions.find(definition.visualElement);
        if (display == displayDefinitions.end() || display->second.parameters.empty()
            || display->second.parameters.front() != definition.index)
            return;
    }
    float width = definition.bounds.width;
    float height = definition.bounds.height;
    if (definition.spareFlag)
    {
        // The lock rectangle is stored as four floats: x, y, width, height.
        float lockBounds[4];
        // Copies the raw bytes into floats, so spareGeometry must hold at least 16 bytes. Only the
        // width and height are used.
        std::memcpy(lockBounds, definition.spareGeometry.data(), sizeof lockBounds);
        width = lockBounds[2];
        height = lockBounds[3];
    }
    mLockPath = makeLockPath(width, height, definition.trackOrigin.x, definition.trackOrigin.y,
                             definition.trackSize.width, definition.trackSize.height);
}

// Builds a frame of short ticks along the four edges, with nested brackets in the corners. The
// rectangle (ax, ay, aw, ah) is the inner area, whose margins set the frame's thickness t.
SkPath WMKControl::Painter::makeLockPath(float width, float height, float ax, float ay, float aw, float ah)
{
    using control_painter_detail::polyline;
    using control_painter_detail::roundHalfAway;
    float const mx = std::min(width - (ax + aw), ax);
    float const my = std::min(height - (ay + ah), ay);
    // Takes the narrower margin on each axis, then the wider of the two, kept within 3 to 6.
    // Margins of 10 and 4 give t = 6.
    float const t = std::clamp(std::max(mx, my), 3.0f, 6.0f);
    SkPath path;
    auto const add = [&path](SkPath const& piece) { path.addPath(piece, SkMatrix::I()); };

    float const sideLength = height - 2 * t;
    // n is the number of gaps, each close to 2.5, and n - 1 ticks separate them. A height of 62
    // with t = 6 leaves 50, so n = 20 and 19 ticks are drawn on each side. Short or negative
    // lengths draw none.
    if (float const n = roundHalfAway(sideLength / 2.5f); n >= 2)
        for (int i = 1; i < static_cast<int>(n); ++i)
        {
            float const y = t + static_cast<float>(i) * (sideLength / n);
            add(polyline({ { 0, y }, { t, y } }));
            add(polyline({ { width - t, y }, { width, y } }));
        }
    float const topLength = width - 2 * t;
    if (float const n = roundHalfAway(topLength / 2.5f); n >= 2)
        for (int i = 1; i < static_cast<int>(n); ++i)
        {
            float const x = t + static_cast<float>(i) * (topLength / n);
            add(polyline({ { x, 0 }, { x, t } }));
            add(polyline({ { x, height - t }, { x, height } }));
        }
    // The corner squares are left free by the ticks. With t = 6 the brackets lie at 5.5 and 3;
    // with t = 3 there is one, at 2.5.
    for (float d = t - 0.5f; d >= 2; d -= 2.5f)
    {
        add(polyline({ { d, 0 }, { d, d }, { 0, d } }));
        add(polyline({ { width - d, 0 }, { width - d, d }, { width, d } }));
        add(polyline({ { d, height }, { d, height - d }, { 0, height - d } }));
        add(polyline({ { width - d, height }, { width - d, height - d }, { width, height - d } }));
    }
    return path;
}

} // namespace juce
