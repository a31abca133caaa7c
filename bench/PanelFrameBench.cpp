// The editor's whole OpenGL frame with the product's panel on Mesa's software
// rasteriser (llvmpipe), in a window on the display (run under xvfb-run):
// the product engine plays a 1 kHz sine at -6 dBFS in 512-sample blocks at
// 48 kHz, one block before each frame, so every meter stream has records to
// drain; the advanced pane is open. The frame is the render thread's: the
// meter drain, the panel's update, the elements' render and upload and the
// composite, finished with glFinish, at window scale 1 and 2.
// Figures: milliseconds per frame, the share of the 16.7 ms a 60 Hz display
// gives a frame (of_frame_budget, 1 is all of it), and the frame against a
// bare frame that only clears the window (over_bare_frame).

#include "bench/BenchSupport.h"
#include "bench/EditorFrameSupport.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/panel/QVL0047WMKSketch.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include <juce_opengl/juce_opengl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace panel_frame_bench {

namespace
{

using namespace editor_frame_support;

constexpr int kBlockSize = 512;
constexpr double kSampleRate = 48000.0;

/** The next block of a 1 kHz sine at -6 dBFS on both channels. */
void fillSine(juce::AudioBuffer<float>& buffer, double& phase)
{
    float const amplitude = std::pow(10.0f, -6.0f / 20.0f);
    double const step = 2.0 * std::numbers::pi * 1000.0 / kSampleRate;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        auto const sample = amplitude * static_cast<float>(std::sin(phase));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample(c, i, sample);
        phase = std::fmod(phase + step, 2.0 * std::numbers::pi);
    }
}

/** The render thread's frame with the product panel and the pane open; the window scale is range(0). */
void BM_panelFrame(benchmark::State& state)
{
    if (!setUpDisplay())
    {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    auto const windowScale = static_cast<float>(state.range(0));
    {
        juce::WMKUserPrefs prefs(juce::productPreferenceDomains());
        prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
    }
    juce::WMKAudioProcessor processor(qvl0047EngineFactory(), "");
    processor.setRateAndBufferSizeDetails(kSampleRate, kBlockSize);
    processor.prepareToPlay(kSampleRate, kBlockSize);
    juce::AudioBuffer<float> buffer(2, kBlockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    auto const playBlock = [&] {
        fillSine(buffer, phase);
        processor.processBlock(buffer, midi);
        midi.clear();
    };

    auto editor = std::make_unique<juce::WMKAudioProcessorEditor>(processor, QVL0047WMKSketch::factory());
    editor->applyWindowSize(true, windowScale);
    showOnDesktop(*editor);
    auto* const context = juce::OpenGLContext::getContextAttachedTo(*editor);
    // The first frames build the layout images, the panel and the elements' textures.
    auto const settled = juce::Time::getMillisecondCounter() + 2000;
    if (context == nullptr || !pumpUntil([&] {
            playBlock();
            std::lock_guard const lock(editor->sketchHost.mMutex);
            return editor->sketchHost.panel() != nullptr && juce::Time::getMillisecondCounter() > settled;
        }))
    {
        state.SkipWithError("the editor's OpenGL context or its panel did not start");
        return;
    }

    double frameMs = 0.0;
    for (auto _ : state)
    {
        playBlock();
        double const ms = millisecondsOnGlThread(*context, [&] { editor->renderOpenGL(); });
        state.SetIterationTime(ms * 1e-3);
        frameMs += ms;
    }
    frameMs /= static_cast<double>(state.iterations());
    reportFrame(state, *context, frameMs);
    editor.reset();
}
BENCHMARK(BM_panelFrame)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

} // namespace panel_frame_bench
