#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"
#include "ui/toolkit/WMKRenderContext.h"

namespace juce
{
namespace editor_frame_detail
{
/** Render load in percent of a 60 Hz frame: elapsed milliseconds x 60 x 0.1. */
constexpr double kRenderLoadPerMillisecond = 60.0 * 0.1;
} // namespace editor_frame_detail

void WMKAudioProcessorEditor::newOpenGLContextCreated() {}

void WMKAudioProcessorEditor::openGLContextClosing() { releaseGlResources(); }

void WMKAudioProcessorEditor::renderOpenGL()
{
    try
    {
        mRenderCpuUsage->begin();
        auto& ring = mProcessor.getEditorRings()[1];
        if (!ring.consumerActive.load())
            ring.setConsumerActive(true);
        ring.drain(this);
        mRenderState.store(2);
        mRenderCpuUsage->end(editor_frame_detail::kRenderLoadPerMillisecond);
    }
    catch (...)
    {
        // A failed frame is skipped; the next one starts afresh.
    }
}

void WMKAudioProcessorEditor::releaseGlResources() {}

void WMKAudioProcessorEditor::renderLayoutIntoImage(WMKLayoutComponent&, Image&, float) {}

void WMKAudioProcessorEditor::paint(Graphics&) {}

void WMKAudioProcessorEditor::resized()
{
    auto const scale = mWindowScale.load();
    mRootLayer.setTransform(AffineTransform::scale(scale, scale));
}

void WMKAudioProcessorEditor::setScaleFactor(float factor)
{
    if (factor == mHostScale.load())
        return;
    mHostScale.store(factor);
    AudioProcessorEditor::setScaleFactor(factor);
}
} // namespace juce
