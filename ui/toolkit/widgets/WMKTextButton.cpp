/*
 * Runs a multi-state button on two sides: the component reacts to mouse, keys and state changes,
 * and its painter draws what it was handed. Flags, opacities and offsets travel through mData, the
 * current state's content through mButtonData, so both must be updated when the state changes.
 * Plain clicks and Return meet in click, which goes through setState and then emits mClicked.
 * updateAnimations turns blink progress into opacity, passes on finished runs and raises the
 * scaffold's dirty flag, while paint advances the animation records after drawing.
 */
#include "ui/toolkit/widgets/WMKTextButton.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageFilters.h"
#include "platform/canvas/SkMatrix.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "vector/QVLMathConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace juce
{

namespace WMKTextButtonDetail
{

/** Palette ids of the button's own colours. */
constexpr std::int32_t kFillOff = 0, kOutlineOff = 1, kFillOn = 2, kOutlineOn = 3, kFillTint = 4, kOutlineTint = 5;

/**
    The check box's tick in JUCE's path stream format: non-zero winding, a move
    to (6.33815, 4.647399), seven lines through (7.7485538, 3.942197),
    (9.719652, 7.8843946), (8.309249, 7.8843946), (12.251446, -2.9802322e-7),
    (13.66185, 0.70520145), (9.01445, 10) and back to the start, a close and
    the end mark; coordinates little-endian float32.
*/
constexpr unsigned char kTickStream[77] = {
    0x6e, 0x6d, 0x20, 0xd2, 0xca, 0x40, 0x7e, 0xb7, 0x94, 0x40, 0x6c, 0x27, 0xf4, 0xf7, 0x40, 0xf5,
    0x4c, 0x7c, 0x40, 0x6c, 0xb2, 0x83, 0x1b, 0x41, 0xf6, 0x4c, 0xfc, 0x40, 0x6c, 0xaf, 0xf2, 0x04,
    0x41, 0xf6, 0x4c, 0xfc, 0x40, 0x6c, 0xec, 0x05, 0x44, 0x41, 0x00, 0x00, 0xa0, 0xb4, 0x6c, 0xf0,
    0x96, 0x5a, 0x41, 0x15, 0x88, 0x34, 0x3f, 0x6c, 0x30, 0x3b, 0x10, 0x41, 0x00, 0x00, 0x20, 0x41,
    0x6c, 0x20, 0xd2, 0xca, 0x40, 0x7e, 0xb7, 0x94, 0x40, 0x63, 0x65, 0x00, 0x00,
};

SkMatrix toSkMatrix(juce::AffineTransform const& t)
{
    // Both libraries list an affine matrix row by row, so the six values keep their order; 0, 0, 1
    // is the bottom row of a matrix without perspective.
    return SkMatrix::MakeAll(t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12, 0.0f, 0.0f, 1.0f);
}

/**
    The rectangle a drawing's content covers: the union of its items' bounds,
    an item's path bounds standing in for bounds without area; items that
    cover no area at all are left out.
*/
SkRect drawingUnion(juce::WMDrawingData const& drawing)
{
    // SkRect::join takes over the other rectangle when this one is empty, so the first item with
    // area sets the union. Without such an item the result stays empty.
    SkRect united = SkRect::MakeEmpty();
    for (auto const& item : drawing.items)
    {
        SkRect rect = SkRect::MakeXYWH(item.bounds[0], item.bounds[1], item.bounds[2], item.bounds[3]);
        // Written as a negated test so that a NaN size also falls back to the path's bounds.
        if (!(item.bounds[2] > 0.0f && item.bounds[3] > 0.0f))
            rect = item.path.getBounds();
        if (rect.width() > 0.0f && rect.height() > 0.0f)
            united.join(rect);
    }
    return united;
}

} // namespace WMKTextButtonDetail

//==============================================================================

juce::Path WMKTextButton::Painter::tick()
{
    juce::Path path;
    // Read straight from the bytes, without a copy.
    juce::MemoryInputStream stream(WMKTextButtonDetail::kTickStream, sizeof(WMKTextButtonDetail::kTickStream), false);
    path.loadPathFromStream(stream);
    return path;
}

WMKTextButton::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(2, owner) {}

WMKTextButton::Painter::~Painter() = default;

void WMKTextButton::Painter::paint(SkCanvas* canvas)
{
    Data const data = *mData.read();

    // Running and progress are read once, so the growth and the colour easing below use the same
    // values within a frame.
    auto& press = animations.at(0);
    bool const pressRunning = press.running.load();
    float const pressProgress = press.progress.load();

    // Rises fast and falls back slowly: progress 0 gives 0, 1/3 gives sin(pi * 0.5) = 1, the peak,
    // and 1 gives 0 again. Without a run the content has its normal size.
    float const pop = pressRunning
                          ? std::sin(QVLMath::kPiF * std::sin(QVLMath::kHalfPiF * pressProgress))
                          : 0.0f;

    float const target = data.on ? 1.0f : 0.0f;
    // Each frame keeps the share press.factor of the distance still left to the target. From 0
    // towards 1 with a factor of 0.5, two frames give 0.5 and then 0.75. At progress 1, or with no
    // run, it lands exactly on the target, so no remainder is left behind.
    float const eased = pressRunning && pressProgress != 1.0f ? target + press.factor.load() * (mOnAmount - target)
                                                               : target;
    mOnAmount = eased;
    // mOnAmount keeps the unclamped value for the next frame; only the colour mix is limited to
    // 0..1.
    float const m = std::clamp(eased, 0.0f, 1.0f);

    float const w = static_cast<float>(scaffold->bounds.getWidth());
    float const h = static_cast<float>(scaffold->bounds.getHeight());

    auto colour = [this](std::int32_t id) { return juce::Colour(scaffold->findColour(id)); };
    juce::Colour fill =
        colour(WMKTextButtonDetail::kFillOff).interpolatedWith(colour(WMKTextButtonDetail::kFillOn), m);
    juce::Colour outline =
        colour(WMKTextButtonDetail::kOutlineOff).interpolatedWith(colour(WMKTextButtonDetail::kOutlineOn), m);
    bool const focused = scaffold->focusState == 1;
    if (data.hover || focused)
    {
        fill = fill.overlaidWith(colour(WMKTextButtonDetail::kFillTint));
        outline = outline.overlaidWith(colour(WMKTextButtonDetail::kOutlineTint));
    }

    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(fill.getARGB());
    // Switches the shared paint from filling to stroking, so a fill has to be drawn before this is
    // called.
    auto strokeIn = [&paint](juce::Colour c, float width) {
        paint.setStyle(SkPaint::kStroke_Style);
        paint.setStrokeWidth(width);
        paint.setColor(c.getARGB());
    };

    switch (data.shape)
    {
        case 3:
            canvas->drawRect(SkRect::MakeLTRB(0.0f, 0.0f, w, h), paint);
            break;
        case 1:
            canvas->drawRoundRect(SkRect::MakeLTRB(0.0f, 0.0f, w, h), 2.0f, 2.0f, paint);
            if (data.outline)
            {
                strokeIn(outline, 1.0f);
                // Inset by half the stroke width, so the one-pixel line stays inside the bounds.
                canvas->drawRoundRect(SkRect::MakeLTRB(0.5f, 0.5f, w - 0.5f, h - 0.5f), 2.0f, 2.0f, paint);
            }
            break;
        case 0:
            canvas->drawCircle(w / 2.0f, h / 2.0f, w / 2.0f, paint);
            if (data.outline)
            {
                float const r = std::max(w - 0.5f, 0.0f) / 2.0f;
                strokeIn(outline, 1.0f);
                canvas->drawCircle(r + 0.25f, std::max(h - 0.5f, 0.0f) / 2.0f + 0.25f, r, paint);
            }
            break;
        default:
        {
            // The check box: no fill, a box of side D centred vertically at x 0.5.
            float const side = std::min(15.0f, 0.75f * h) * 1.1f;
            // At height 24 the side is min(15, 18) * 1.1 = 16.5 and top 3.75; at height 16 it is
            // 12 * 1.1 = 13.2 and top 1.4.
            float const top = (h - side) / 2.0f;
            if (data.outline)
            {
                if (focused)
                    strokeIn(colour(juce::TextEditor::focusedOutlineColourId), 2.0f);
                else
                    strokeIn(colour(juce::TextEditor::outlineColourId), 1.0f);
                canvas->drawRoundRect(SkRect::MakeLTRB(0.5f, top, 0.5f + side, top + side), 2.0f, 2.0f, paint);
            }
            if (data.on)
            {
                canvas->save();
                SkPaint tickPaint;
                tickPaint.setAntiAlias(true);
                tickPaint.setColor(scaffold->findColour(juce::ToggleButton::tickColourId));
                juce::Path tick = Painter::tick();
                // Scaled first to fit 1.5 by 0.75 with its proportions kept, which gives about
                // 1.02 by 0.75; the second transform then stretches it to the box's inner
                // rectangle, 8.5 by 6.5 for a side of 16.5. The max calls there keep very small
                // boxes from getting a negative size.
                tick.applyTransform(tick.getTransformToScaleToFit(0.0f, 0.0f, 1.5f, 0.75f, true));
                auto const into = tick.getTransformToScaleToFit(
                    juce::Rectangle<float>(4.5f, top + 5.0f, std::max(side - 8.0f, 0.0f), std::max(side - 10.0f, 0.0f)),
                    false, juce::Justification(36));
                // Concatenated rather than replacing the matrix, so the
                // scaffold's pixel scale stays under the tick.
                canvas->concat(WMKTextButtonDetail::toSkMatrix(into));
                canvas->drawPath(juce::WMKHelpers::toSkPath(tick), tickPaint);
                canvas->restore();
            }
            break;
        }
    }

    // The loaded pointer holds the content for the whole block, even if the message thread stores
    // another one meanwhile. A state without content draws only its background.
    if (auto const content = mButtonData.load())
    {
        int const saved = canvas->save();
        float const alpha = data.stateAlpha * data.blinkAlpha;
        // A layer is opened only when needed: it applies the opacity and the shadow to the
        // finished content as one picture, so overlapping parts do not show through each other.
        if (alpha != 1.0f || data.shadow)
        {
            SkPaint layer;
            if (data.shadow)
            {
                float const sigma = SkBlurMask::ConvertRadiusToSigma(1.0f);
                layer.setImageFilter(SkImageFilters::DropShadow(0.0f, 0.0f, sigma, sigma, 0x2b000000, nullptr));
            }
            if (alpha != 1.0f)
                layer.setAlpha(juce::WMKTextData::opacityByte(alpha));
            canvas->saveLayer(nullptr, &layer);
        }
        canvas->save();
        canvas->translate(data.contentOffset.fX, data.contentOffset.fY);
        float const s = pop * data.popAmount + 1.0f;
        if (content->text != nullptr)
        {
            juce::WMKTextData::draw(content->text->main, canvas, SkPoint::Make(0.0f, 0.0f), SkPoint::Make(w, h), s);
        }
        else if (content->drawing != nullptr)
        {
            canvas->save();
            SkRect const u = WMKTextButtonDetail::drawingUnion(*content->drawing);
            // Centres the drawing by its scaled size: with w 24, s 1.25 and a union 16 wide
            // starting at 0, it begins at 12 - 10 = 2 and ends at 22.
            canvas->concat(SkMatrix::MakeAll(s, 0.0f, w / 2.0f - s * u.width() / 2.0f, 0.0f, s,
                                             h / 2.0f - s * u.height() / 2.0f, 0.0f, 0.0f, 1.0f));
            content->drawing->draw(canvas);
            canvas->restore();
        }
        else if (content->paragraph != nullptr)
        {
            if (s != 1.0f)
            {
                canvas->translate(w / 2.0f, h / 2.0f);
                canvas->scale(s, s);
                canvas->translate(-w / 2.0f, -h / 2.0f);
            }
            content->paragraph->draw(canvas, 1, 1, SkRect::MakeLTRB(0.0f, 0.0f, w, h));
        }
        // Unwinds every save made since, whether or not a layer was opened, so the canvas leaves
        // as it came.
        canvas->restoreToCount(saved);
    }

    // Advanced after drawing, so this frame shows the progress read at the top and the next one
    // the new progress.
    for (auto& record : animations)
        record.advance();
}

//==============================================================================

WMKTextButton::WMKTextButton(unsigned buttonId, unsigned numStates)
    : mButtonId(buttonId),
      mNumStates(numStates < 2 ? 1u : numStates),
      mPainterOwner(std::make_shared<Painter>(scaffold.get())),
      mPainter(mPainterOwner.get()),
      mStateData(mNumStates),
      mStateAlpha(mNumStates, 1.0f)
{
    setMouseClickGrabsKeyboardFocus(false);

    // With one state only the hover tint paints a background; with more, the other states get
    // black at alpha 0x66 (102 of 255, 40 percent) and a 0x40 outline.
    bool const oneState = mNumStates == 1;
    std::uint32_t const colours[6] = {
        0x00000000u, 0x00000000u, oneState ? 0x00000000u : 0x66000000u, oneState ? 0x00000000u : 0x40000000u,
        0x1a000000u, 0x00000000u,
    };
    for (std::int32_t id = 0; id < 6; ++id)
    {
        scaffold->setColour(id, colours[id]);
        mRepaintPending = true;
    }

    setPainter(mPainterOwner);
    // Still an empty pointer here, so paint draws no content until some is set.
    mPainter->mButtonData.store(mStateData[0]);
    {
        auto const staged = mPainter->mData.write();
        staged.value->stateAlpha = mStateAlpha[0];
        staged.value->blinkAlpha = 1.0f;
    }

    auto& press = mPainter->animations.at(0);
    press.setDuration(125.0f);
    // skipNextStart is still set: the run is at its end at once.
    press.start();
    auto& blink = mPainter->animations.at(1);
    blink.setDuration(500.0f);
    // Cleared for the blink, so that its first start is a real run.
    blink.skipNextStart = false;
    blink.finished.connect(this, &WMKTextButton::notifyBlinkFinished);

    mRepaintPending = true;
}

WMKTextButton::~WMKTextButton() = default;

void WMKTextButton::setState(unsigned index, bool restartAnimation)
{
    if (index >= mNumStates)
        return;
    // Done before the early return, so a click that keeps the state still plays the press
    // animation.
    if (restartAnimation)
        mPainter->animations.at(0).start();
    if (index == mCurrentState)
        return;
    mCurrentState = index;
    mPainter->mButtonData.store(mStateData[index]);
    {
        auto const staged = mPainter->mData.write();
        // Opacity is copied when a state is selected; a later write to mStateAlpha for the current
        // state does not reach the painter by itself.
        staged.value->stateAlpha = mStateAlpha[index];
        staged.value->on = index != 0;
    }
    applyClickFlags();
    mRepaintPending = true;
}

void WMKTextButton::setStateData(unsigned index, std::shared_ptr<ButtonData> data, bool restartAnimation)
{
    mStateData[index] = std::move(data);
    if (index == mCurrentState)
        mPainter->mButtonData.store(mStateData[index]);
    if (restartAnimation)
        mPainter->animations.at(0).start();
    mRepaintPending = true;
}

void WMKTextButton::setText(std::string const& text, juce::WMKTextStyle const& style, bool restartAnimation)
{
    auto content = std::make_shared<ButtonData>();
    content->text = makeTextData(text, style);
    // All states share the one record; the call below then publishes it for the current state.
    for (auto& entry : mStateData)
        entry = content;
    setStateData(mCurrentState, content, restartAnimation);
}

void WMKTextButton::setStateText(unsigned state, std::string const& text, juce::WMKTextStyle const& style,
                                 bool restartAnimation)
{
    // Checked here because setStateData indexes without a check.
    if (state >= mStateData.size())
        return;
    auto content = std::make_shared<ButtonData>();
    content->text = makeTextData(text, style);
    setStateData(state, std::move(content), restartAnimation);
}

void WMKTextButton::disableClicksInState()
{
    if (std::find(mClickDisabledStates.begin(), mClickDisabledStates.end(), 0) == mClickDisabledStates.end())
        mClickDisabledStates.push_back(0);
    applyClickFlags();
    mRepaintPending = true;
}

void WMKTextButton::notifyBlinkFinished()
{
    mBlinkFinished.emit(mButtonId);
}

std::unique_ptr<juce::WMKTextData> WMKTextButton::makeTextData(std::string const& text, juce::WMKTextStyle const& style)
{
    auto data = std::make_unique<juce::WMKTextData>();
    auto& block = data->main;
    // Hidden while it is filled; the release store at the end shows it once the lines are
    // complete.
    block.visible.store(false);
    block.opacity = 1.0f;
    data->reserveLines();
    block.lines.clear();
    block.totalWidth = 0.0f;
    block.alignment = 0;
    juce::WMKTextData::appendText(block, text, style);
    block.visible.store(true, std::memory_order_release);
    return data;
}

void WMKTextButton::applyClickFlags()
{
    bool const takesClicks = std::find(mClickDisabledStates.begin(), mClickDisabledStates.end(),
                                       static_cast<std::int32_t>(mCurrentState)) == mClickDisabledStates.end();
    // In a listed state the mouse passes through to what lies behind. This must run again after a
    // change of state or list, as JUCE keeps the flags it was last given.
    setInterceptsMouseClicks(takesClicks, takesClicks);
}

void WMKTextButton::click()
{
    // With 3 states: 0, 1, 2, 0. The constructor makes mNumStates at least 1, so the modulo cannot
    // divide by zero.
    unsigned const next = mCycleOnClick ? (mCurrentState + 1) % mNumStates : mCurrentState;
    setState(next, true);
    // Emitted after the change, so listeners get the new state.
    mClicked.emit(mCurrentState, mButtonId);
}

void WMKTextButton::mouseEnter(juce::MouseEvent const&)
{
    {
        auto const staged = mPainter->mData.write();
        staged.value->hover = true;
    }
    if (mHandCursor)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    mHovered = true;
    if (mTooltipsEnabled && !mPublished)
        publishTooltip();
    mRepaintPending = true;
}

void WMKTextButton::mouseExit(juce::MouseEvent const&)
{
    resetInteraction();
}

void WMKTextButton::resetInteraction()
{
    if (mPublished)
        withdrawTooltip();
    mHovered = false;
    {
        auto const staged = mPainter->mData.write();
        staged.value->hover = false;
    }
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mRepaintPending = true;
}

void WMKTextButton::mouseDown(juce::MouseEvent const& e)
{
    // A button that takes no focus still takes it from whatever holds it
    // inside the editor, so a click ends typing in a text field.
    if (!(getWantsKeyboardFocus() && isEnabled()))
    {
        if (auto* const editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        {
            if (editor->getWantsKeyboardFocus() && editor->isEnabled())
                editor->grabKeyboardFocus();
            else if (auto* const focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
        }
    }

    // The tooltip goes on a press, but the painter's hover flag stays, so the tint remains under
    // the pointer.
    mHovered = false;
    if (mPublished)
        withdrawTooltip();

    // On Linux only the right button opens a menu; Ctrl is the command key.
    if (e.mods.isRightButtonDown())
    {
        WMKComponent::mouseDown(e);
        return;
    }

    auto const keys = e.mods.withoutMouseButtons().getRawFlags();
    // Compared for equality: Ctrl+Shift matches neither this test nor the next and ends as a plain
    // click.
    if (keys == juce::ModifierKeys::commandModifier)
    {
        mCommandClicked.emit(mButtonId);
        return;
    }
    if (keys == juce::ModifierKeys::altModifier)
    {
        mAltClicked.emit(mButtonId);
        return;
    }
    click();
}

bool WMKTextButton::keyPressed(juce::KeyPress const& key)
{
    // JUCE's isEnabled is false when any ancestor is disabled.
    if (isEnabled() && key.getKeyCode() == juce::KeyPress::returnKey)
    {
        click();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Exactly Shift goes backwards; Tab with other modifiers, or none, goes forwards.
        moveKeyboardFocusToSibling(key.getModifiers().getRawFlags() != juce::ModifierKeys::shiftModifier);
        return true;
    }
    if (key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling(false);
        return true;
    }
    return false;
}

void WMKTextButton::focusGained(juce::Component::FocusChangeType)
{
    // paint reads the focus from the scaffold, so a change of focus needs a new frame.
    mRepaintPending = true;
}

void WMKTextButton::focusLost(juce::Component::FocusChangeType)
{
    mRepaintPending = true;
}

void WMKTextButton::resized()
{
    // The growth comes to about five pixels along a square button's side: 50 by 50 gives 5 / 50 =
    // 0.1.
    int const area = getWidth() * getHeight();
    auto const staged = mPainter->mData.write();
    // A button without area shows nothing, so it does not grow either.
    staged.value->popAmount = area > 0 ? 5.0f / std::sqrt(static_cast<float>(area)) : 0.0f;
}

bool WMKTextButton::updateAnimations(bool force)
{
    auto& press = mPainter->animations.at(0);
    auto& blink = mPainter->animations.at(1);
    bool const wasPending = std::exchange(mRepaintPending, false);
    bool changed = wasPending || press.running.load() || blink.running.load() || force;

    if (blink.running.load())
    {
        float const progress = blink.progress.load();
        float const angle = progress < 1.0f ? QVLMath::kPiF * progress : QVLMath::kPiF;
        // Dips once per run: progress 0 and 1 give an opacity of 1, 0.5 gives 0.35, and 0.25 gives
        // 0.5 * 0.65 + 0.35 = 0.675.
        float const c = std::cos(angle);
        auto const staged = mPainter->mData.write();
        staged.value->blinkAlpha = c * c * 0.65f + 0.35f;
        changed = true;
    }

    for (auto* record : { &press, &blink })
    {
        // The exchange takes the flag, so one ended run is reported once.
        bool const ended = record->justFinished.exchange(false);
        // A blink whose last frames passed between two steps was last seen
        // short of its end: the ended run leaves the content fully opaque.
        if (ended && record == &blink && !blink.running.load())
        {
            mPainter->mData.write().value->blinkAlpha = 1.0f;
            changed = true;
        }
        if (ended)
            record->finished.emit();
        record->skipNextStart = false;
        record->restartPending.store(false);
    }

    if (changed)
        scaffold->dirty.store(true);
    return changed;
}

} // namespace juce
