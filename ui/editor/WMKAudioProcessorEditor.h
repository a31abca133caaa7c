#pragma once

#include "dsp/core/QVLChangeTracked.h"
#include "plugin/processor/WMKEditorPort.h"
#include "ui/sketch/WMKSketchPublic.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

struct CPUUsage;

namespace juce
{
class WMKAudioProcessor;

/**
    The plug-in's editor window (message thread; renderOpenGL on the OpenGL
    render thread).

    It is the consumer of the processor's two rings to the editor, and the
    WMKEditorPort their items call: the UI tick drains the first every 16 ms,
    the render callback the second every frame. Each ring is posted to only
    once its consumer has run, and no longer after the editor has gone, so
    nothing piles up while no editor is open.
*/
class WMKAudioProcessorEditor : public AudioProcessorEditor, public OpenGLRenderer, private WMKEditorPort, private Timer
{
public:
    explicit WMKAudioProcessorEditor(WMKAudioProcessor& processor);
    ~WMKAudioProcessorEditor() override;

    // juce::OpenGLRenderer
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** The host's tempo in BPM, updated by the processor's host-tempo item; the UI tick clears changed. */
    QVLChangeTracked<double> hostTempo{120.0, 120.0, true};
    /** The visual panel and the UI state it applies. */
    WMKSketchPublic sketchHost;

private:
    // WMKEditorPort
    void setHostTempo(double tempoBpm) override;
    void setHostPosition(double ppqPosition, double tempoBpm) override;
    void refreshForPlaybackStart() override;
    void resetVisuals() override;

    void timerCallback() override;
    /** The message thread's per-tick work; the first ring's items run before anything else. */
    void uiTick();

    WMKAudioProcessor& mProcessor;
    std::shared_ptr<CPUUsage> mAudioCpuUsage;
    std::shared_ptr<CPUUsage> mRenderCpuUsage;
};
} // namespace juce
