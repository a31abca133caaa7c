#include "ui/editor/MidiLearnOverlay.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"

namespace juce
{
WMKAudioProcessorEditor::MidiLearnOverlay::Painter::Painter(WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner)
{
}

WMKAudioProcessorEditor::MidiLearnOverlay::Painter::~Painter() = default;

void WMKAudioProcessorEditor::MidiLearnOverlay::Painter::paint(SkCanvas* canvas)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(4.0f);
    paint.setColor(SkColor4f{1.0f, 20.0f / 255.0f, 147.0f / 255.0f, 1.0f});
    // The sigma is in the overlay's units, so the glow keeps its look at every window size.
    paint.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(10.0f), true));
    // Centred on the edges: the outer half of the stroke and of the blur falls outside and is cut off.
    auto const width = static_cast<SkScalar>(scaffold->bounds.getWidth());
    auto const height = static_cast<SkScalar>(scaffold->bounds.getHeight());
    canvas->drawRect(SkRect::MakeXYWH(0.0f, 0.0f, width, height), paint);
}

WMKAudioProcessorEditor::MidiLearnOverlay::MidiLearnOverlay()
{
    // Everything but the glow shows through.
    setOpaque(false);
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

WMKAudioProcessorEditor::MidiLearnOverlay::~MidiLearnOverlay() = default;
} // namespace juce
