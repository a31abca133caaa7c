#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"

#include <chrono>
#include <mutex>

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
      sketchHost(processor, true),
      mProcessor(processor),
      mAudioCpuUsage(processor.getAudioCpuUsage()),
      mRenderCpuUsage(processor.getRenderCpuUsage())
{
    // Whatever an earlier editor left waiting is stale.
    for (auto& ring : mProcessor.getEditorRings())
        ring.discardAll();
    timerCallback();
    startTimer(kTickMilliseconds);
}

WMKAudioProcessorEditor::~WMKAudioProcessorEditor()
{
    stopTimer();
    for (auto& ring : mProcessor.getEditorRings())
        ring.setConsumerActive(false);
}

void WMKAudioProcessorEditor::newOpenGLContextCreated() {}

void WMKAudioProcessorEditor::renderOpenGL()
{
    try
    {
        mRenderCpuUsage->begin();
        auto& ring = mProcessor.getEditorRings()[1];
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

void WMKAudioProcessorEditor::setHostTempo(double tempoBpm) { hostTempo.update(tempoBpm); }

void WMKAudioProcessorEditor::setHostPosition(double ppqPosition, double tempoBpm)
{
    sketchHost.setHostPosition(ppqPosition, tempoBpm);
}

void WMKAudioProcessorEditor::refreshForPlaybackStart()
{
    std::lock_guard lock(sketchHost.mMutex);
    if (auto* panel = sketchHost.panel())
        panel->requestFullRefresh();
}

void WMKAudioProcessorEditor::resetVisuals()
{
    std::lock_guard lock(sketchHost.mMutex);
    if (auto* panel = sketchHost.panel())
    {
        panel->reset();
        sketchHost.initializeSketch();
    }
}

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
    auto& ring = mProcessor.getEditorRings()[0];
    if (!ring.consumerActive.load())
        ring.setConsumerActive(true);
    ring.drain(this);
}
} // namespace juce
