#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"

#include <chrono>

namespace juce
{
namespace
{
constexpr int kTickMilliseconds = 16;
/** Render load in percent of a 60 Hz frame: elapsed milliseconds x 60 x 0.1. */
constexpr double kRenderLoadPerMillisecond = 60.0 * 0.1;
} // namespace

WMKAudioProcessorEditor::WMKAudioProcessorEditor(WMKAudioProcessor& processor)
    : AudioProcessorEditor(processor),
      mProcessor(processor),
      mAudioCpuUsage(processor.audioCpuUsage),
      mRenderCpuUsage(processor.renderCpuUsage)
{
    // Whatever an earlier editor left waiting is stale.
    mProcessor.editorRings[0].discardAll();
    mProcessor.editorRings[1].discardAll();
    timerCallback();
    startTimer(kTickMilliseconds);
}

WMKAudioProcessorEditor::~WMKAudioProcessorEditor()
{
    stopTimer();
    mProcessor.editorRings[0].setConsumerActive(false);
    mProcessor.editorRings[1].setConsumerActive(false);
}

void WMKAudioProcessorEditor::newOpenGLContextCreated() {}

void WMKAudioProcessorEditor::renderOpenGL()
{
    try
    {
        mRenderCpuUsage->begin();
        auto& ring = mProcessor.editorRings[1];
        if (!ring.consumerActive.load())
            ring.setConsumerActive(true);
        ring.drain(this);
        mRenderCpuUsage->end(kRenderLoadPerMillisecond);
    }
    catch (...)
    {
        // A failed frame is skipped; the next one starts afresh.
    }
}

void WMKAudioProcessorEditor::openGLContextClosing() {}

void WMKAudioProcessorEditor::timerCallback()
{
    try
    {
        uiTick();
    }
    catch (...)
    {
        // A failed tick is skipped; the timer keeps running.
    }
}

void WMKAudioProcessorEditor::uiTick()
{
    auto& ring = mProcessor.editorRings[0];
    if (!ring.consumerActive.load())
        ring.setConsumerActive(true);
    ring.drain(this);
}
} // namespace juce
