// The editor's 16 ms UI tick over the real processor (no DSP host), with the
// window off screen so no render thread competes: idle (nothing pending), and
// with all 48 parameters changed since the previous tick. Reference in the same
// run: collecting the render-node tree of the same editor, the one step every
// tick repeats whatever changed. Figures: microseconds per tick, the ratio to
// the reference and the share of the 16 ms tick period.

#include "bench/BenchSupport.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/support/XvfbAtoms.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace editor_tick_bench {

namespace
{

constexpr double kTickPeriodUs = 16000.0;

void BM_editorTick(benchmark::State& state)
{
    bool const allChanging = state.range(0) != 0;
    if (std::getenv("DISPLAY") == nullptr || !keepWindowManagerAtoms())
    {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::WMKAudioProcessor processor(QVLPublicDSP::EngineFactory{}, "");
        juce::WMKAudioProcessorEditor editor(processor);
        auto const parameters = processor.getHostParameters();
        bool flip = false;
        auto const tick = [&] {
            if (allChanging)
            {
                flip = !flip;
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost(flip ? 0.25f : 0.75f);
            }
            editor.timerCallback();
        };
        std::vector<juce::WMKSkiaComponent::RenderNode> nodes;
        auto const collect = [&] {
            nodes.clear();
            QVLChecked<juce::Rectangle<float>> noClip;
            juce::WMKSkiaComponent::collectRenderNodes(nodes, editor, noClip);
            benchsupport::keep(nodes.size());
        };
        for (int warm = 0; warm < 4; ++warm)
            tick();
        for (auto _ : state)
            tick();
        double const tickNs = benchsupport::nanosecondsPerCall(tick, 20);
        double const collectNs = benchsupport::nanosecondsPerCall(collect, 20);
        state.SetLabel(allChanging ? "48 parameters changing" : "idle");
        state.counters["us_per_tick"] = tickNs * 1e-3;
        state.counters["of_node_collection"] = tickNs / collectNs;
        state.counters["of_tick_period"] = tickNs * 1e-3 / kTickPeriodUs;
    }
}

} // namespace

BENCHMARK(BM_editorTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace editor_tick_bench
