// The editor's OpenGL frame on Mesa's software rasteriser (llvmpipe), in a
// window on the display (run under xvfb-run), against the 16.7 ms a 60 Hz
// display gives a frame:
// - one frame of the real editor over a real processor (pane closed, every
//   parameter at its default) at window scale 1 and 2: the hand-over, the
//   composite of the layout images and the components, finished with
//   glFinish; the layout images are not rebuilt;
// - one layout-layer rebuild: the main page drawn into an OpenGL image of
//   the window's size at scale 1 and 2, as a new viewport or theme makes the
//   frame do for both layers.
// Figures: milliseconds per call, the share of the frame budget
// (of_frame_budget, 1 is all of it), and the frame against a bare frame that
// only clears the window (over_bare_frame).

#include "bench/BenchSupport.h"
#include "bench/CopyEngine.h"
#include "bench/EditorFrameSupport.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/toolkit/widgets/WMKLayoutComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace editor_frame_bench {

namespace
{

using namespace editor_frame_support;

/** The editor's frame once it runs; the window scale is range(0). */
void BM_editorFrame(benchmark::State& state)
{
    if (!setUpDisplay())
    {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    auto const windowScale = static_cast<float>(state.range(0));
    juce::WMKAudioProcessor processor(BenchCopyEngine::make, "");
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    auto editor = std::make_unique<juce::WMKAudioProcessorEditor>(processor);
    editor->applyWindowSize(false, windowScale);
    showOnDesktop(*editor);
    auto* const context = juce::OpenGLContext::getContextAttachedTo(*editor);
    // The first frames build the layout images and the components' textures.
    auto const settled = juce::Time::getMillisecondCounter() + 1000;
    if (context == nullptr || !pumpUntil([&] {
            return editor->layoutImageRebuilds.load() > 0 && juce::Time::getMillisecondCounter() > settled;
        }))
    {
        state.SkipWithError("the editor's OpenGL context did not start");
        return;
    }

    double frameMs = 0.0;
    for (auto _ : state)
    {
        double const ms = millisecondsOnGlThread(*context, [&] { editor->renderOpenGL(); });
        state.SetIterationTime(ms * 1e-3);
        frameMs += ms;
    }
    frameMs /= static_cast<double>(state.iterations());
    reportFrame(state, *context, frameMs);
    editor.reset();
}
BENCHMARK(BM_editorFrame)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

/** The main layout layer drawn into an OpenGL image of the window's size; the scale is range(0). */
void BM_editorLayoutLayerRebuild(benchmark::State& state)
{
    if (!setUpDisplay())
    {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    auto const scale = static_cast<float>(state.range(0));
    juce::WMKAudioProcessor processor(BenchCopyEngine::make, "");
    auto editor = std::make_unique<juce::WMKAudioProcessorEditor>(processor);
    showOnDesktop(*editor);
    auto* const context = juce::OpenGLContext::getContextAttachedTo(*editor);
    if (context == nullptr || !pumpUntil([&] { return editor->layoutImageRebuilds.load() > 0; }))
    {
        state.SkipWithError("the editor's OpenGL context did not start");
        return;
    }
    juce::WMKLayoutComponent layout(0, 0, 0);
    layout.setSize(826, 410);
    auto const width = juce::roundToInt(826.0f * scale);
    auto const height = juce::roundToInt(410.0f * scale);
    juce::Image image;
    // The first paint builds the layer's drawings; a rebuild only draws them.
    millisecondsOnGlThread(*context, [&] {
        image = juce::Image(juce::OpenGLImageType().create(juce::Image::ARGB, width, height, true));
        editor->renderLayoutIntoImage(layout, image, scale);
    });

    double rebuildMs = 0.0;
    for (auto _ : state)
    {
        double const ms = millisecondsOnGlThread(*context, [&] {
            juce::OpenGLImageType::getFrameBufferFrom(image)->clear(juce::Colours::transparentBlack);
            editor->renderLayoutIntoImage(layout, image, scale);
        });
        state.SetIterationTime(ms * 1e-3);
        rebuildMs += ms;
    }
    rebuildMs /= static_cast<double>(state.iterations());
    millisecondsOnGlThread(*context, [&] { image = {}; });
    editor.reset();
    state.counters["ms_per_rebuild"] = rebuildMs;
    state.counters["of_frame_budget"] = rebuildMs / kFrameBudgetMs;
}
BENCHMARK(BM_editorLayoutLayerRebuild)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

} // namespace editor_frame_bench
