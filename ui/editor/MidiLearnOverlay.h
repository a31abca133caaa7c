#pragma once

#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <memory>

class SkCanvas;

namespace juce
{
/**
    The soft pink frame along the editor's edges while MIDI learn is on.

    The editor makes it (with its painter) when learn mode starts, keeps it the
    size of mRootLayer and on top of every other child there, and drops it when
    learn mode ends. It takes no clicks and never the keyboard focus, so every
    click reaches the controls beneath it. Message thread; the painter runs on
    the render thread.
*/
class WMKAudioProcessorEditor::MidiLearnOverlay : public WMKSkiaComponent
{
public:
    /**
        Strokes the rectangle of the scaffold's size 4 pixels wide in pink
        through a normal blur (sigma of a 10-pixel radius, scaled with the
        canvas), so the glow fades into the editor from each edge. No
        animation records: the frame only changes with the overlay's size.
    */
    class Painter : public WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        /** Render thread: reads only the scaffold's size. */
        void paint(SkCanvas* canvas) override;
    };

    MidiLearnOverlay();
    ~MidiLearnOverlay() override;

    /** Set by the editor through setPainter as well; kept here so the painter lives as long as the overlay. */
    std::shared_ptr<Painter> painter;
};
} // namespace juce
