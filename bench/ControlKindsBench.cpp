// The 48 product controls of one frame, each built as its record's kind over
// the real processor's parameters and the product's artwork, painted at render
// scale 1 and 2 into pixel buffers cleared first (as the scaffolds do): each
// kind on its own and all together. Reference in the same run: the base
// control painter (hover markers, dimming, the parameter's drawings) over the
// same records. Figures: milliseconds per frame of the group, the ratio to the
// base painter and the share of the 16.7 ms frame budget.

#include "bench/BenchSupport.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKBlankControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/controls/WMKNumberControl.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/controls/WMKSlider.h"
#include "ui/controls/WMKToggle.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace control_kinds_bench {

namespace
{

constexpr double kKindsFrameBudgetMs = 1000.0 / 60.0;

/** The kinds the editor builds, in the order of the benchmark's groups; the last group is every control. */
enum class KindGroup : int
{
    slider = 0,
    indexed,
    toggle,
    number,
    sketch,
    /** Kind 11; no product record has it. */
    blank,
    all,
};

constexpr std::array<char const*, 7> kGroupNames = {"slider", "indexed", "toggle", "number", "sketch", "blank", "all"};
/** The groups measured: the product's kinds and all together. */
constexpr std::array<KindGroup, 6> kMeasuredGroups = {KindGroup::slider, KindGroup::indexed, KindGroup::toggle,
                                                      KindGroup::number, KindGroup::sketch, KindGroup::all};

KindGroup groupOf(WMKParameterDefinition const& definition)
{
    switch (definition.controlKind)
    {
        case ControlKind::slider: return KindGroup::slider;
        case ControlKind::powerSwitch:
        case ControlKind::choice:
        case ControlKind::modeMenu: return KindGroup::indexed;
        case ControlKind::toggle: return KindGroup::toggle;
        case ControlKind::numberReadout: return KindGroup::number;
        case ControlKind::sketch: return KindGroup::sketch;
        default: return KindGroup::blank;
    }
}

/** The control the editor builds for a record; sketch controls forward to host. */
std::unique_ptr<juce::WMKControl> makeControl(juce::WMKAudioParameter* parameter, std::uint32_t index,
                                              juce::Component* host)
{
    auto const& definition = parameterDefinitions[index];
    switch (groupOf(definition))
    {
        case KindGroup::slider:
            return std::make_unique<juce::WMKSlider>(parameter, index, 0, static_cast<std::uint32_t>(definition.thumbSize));
        case KindGroup::indexed: return std::make_unique<juce::WMKIndexedControl>(parameter, index);
        case KindGroup::toggle: return std::make_unique<juce::WMKToggle>(parameter, index, definition.choiceAreas);
        case KindGroup::number: return std::make_unique<juce::WMKNumberControl>(parameter, index);
        case KindGroup::sketch: return std::make_unique<juce::WMKSketchControl>(parameter, index, host);
        case KindGroup::blank: return std::make_unique<juce::WMKBlankControl>(parameter, index);
        case KindGroup::all: break;
    }
    return nullptr;
}

/** One painter and its pixel buffer at one scale. */
struct PaintTarget
{
    std::shared_ptr<juce::WMKControl::Painter> painter;
    std::vector<char> pixels;
    sk_sp<SkSurface> surface;
    KindGroup group = KindGroup::blank;
};

/** The 48 controls and, per scale, their painters' targets and base painters' targets. */
struct ControlFrame
{
    ControlFrame()
    {
        lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
        processor = std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
        auto const parameters = processor->getHostParameters();
        for (std::uint32_t i = 0; i < parameterDefinitions.size(); ++i)
        {
            auto const& definition = parameterDefinitions[i];
            auto control = makeControl(parameters[i], i, &sketchHost);
            if (control == nullptr)
                continue;
            control->setBounds(static_cast<int>(definition.bounds.x), static_cast<int>(definition.bounds.y),
                               static_cast<int>(definition.bounds.width), static_cast<int>(definition.bounds.height));
            if (auto* sketch = dynamic_cast<juce::WMKSketchControl*>(control.get()))
            {
                // Where a visual panel would put the handles: spread over the display, 44 x 18.
                float const k = static_cast<float>(i % 6);
                sketch->setHandle({20.0f + 48.0f * k, 60.0f + 8.0f * static_cast<float>(i % 12)}, {44.0f, 18.0f}, 4.0f);
            }
            control->applyDisplaySettings({0, 2}, true);
            control->updateAnimations(true);
            controls.push_back(std::move(control));
        }
        for (int scale : {1, 2})
        {
            auto& kinds = targets[static_cast<std::size_t>(scale - 1)];
            auto& bases = baseTargets[static_cast<std::size_t>(scale - 1)];
            for (auto const& control : controls)
            {
                auto const& definition = control->getDefinition();
                kinds.push_back(makeTarget(control->getPainter(), definition, scale));
                auto base = std::make_shared<juce::WMKControl::Painter>(owner, 7, &parameterDefinitions[static_cast<std::size_t>(control->getParameterIndex())],
                                                                          control->mValue.load());
                {
                    auto const staged = base->mDataMover.write();
                    staged.value->language = 0;
                }
                bases.push_back(makeTarget(base, definition, scale));
            }
        }
        // The first paints build the drawings, the labels and the value texts' caches.
        for (int scale : {1, 2})
            for (int frame = 0; frame < 40; ++frame)
            {
                paint(targets[static_cast<std::size_t>(scale - 1)], KindGroup::all, static_cast<float>(scale));
                paint(baseTargets[static_cast<std::size_t>(scale - 1)], KindGroup::all, static_cast<float>(scale));
                for (auto& control : controls)
                    control->updateAnimations(true);
            }
    }

    PaintTarget makeTarget(std::shared_ptr<juce::WMKControl::Painter> painter, WMKParameterDefinition const& definition,
                           int scale)
    {
        PaintTarget target;
        target.painter = std::move(painter);
        target.group = groupOf(definition);
        int const w = std::max(1, static_cast<int>(definition.bounds.width) * scale);
        int const h = std::max(1, static_cast<int>(definition.bounds.height) * scale);
        target.pixels.resize(static_cast<std::size_t>(w * h * 4));
        target.surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), target.pixels.data(),
                                                     static_cast<std::size_t>(w) * 4);
        return target;
    }

    /** Paints every target of the group; the number painted. */
    static int paint(std::vector<PaintTarget>& list, KindGroup group, float scale)
    {
        int painted = 0;
        for (auto& target : list)
        {
            if (group != KindGroup::all && target.group != group)
                continue;
            SkCanvas* const canvas = target.surface->getCanvas();
            int const saved = canvas->save();
            canvas->scale(scale, scale);
            canvas->drawColor(SkColor4f::FromColor(SK_ColorTRANSPARENT), SkBlendMode::kSrc);
            target.painter->paint(canvas);
            canvas->restoreToCount(saved);
            benchsupport::keep(target.pixels.front());
            ++painted;
        }
        return painted;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> lookAndFeel;
    juce::WMKComponent owner;
    juce::Component sketchHost;
    std::unique_ptr<juce::WMKAudioProcessor> processor;
    std::vector<std::unique_ptr<juce::WMKControl>> controls;
    std::array<std::vector<PaintTarget>, 2> targets;
    std::array<std::vector<PaintTarget>, 2> baseTargets;
};

ControlFrame& controlFrame()
{
    static ControlFrame frame;
    return frame;
}

void BM_controlKinds(benchmark::State& state)
{
    auto const group = static_cast<KindGroup>(state.range(0));
    auto const scale = static_cast<int>(state.range(1));
    auto& frame = controlFrame();
    auto& kinds = frame.targets[static_cast<std::size_t>(scale - 1)];
    auto& bases = frame.baseTargets[static_cast<std::size_t>(scale - 1)];
    auto const paintKinds = [&] { ControlFrame::paint(kinds, group, static_cast<float>(scale)); };
    auto const paintBases = [&] { ControlFrame::paint(bases, group, static_cast<float>(scale)); };
    int const count = ControlFrame::paint(kinds, group, static_cast<float>(scale));
    state.SetLabel(std::string(kGroupNames[static_cast<std::size_t>(group)]) + " x" + std::to_string(scale));
    for (auto _ : state)
        paintKinds();
    double const kindNs = benchsupport::nanosecondsPerCall(paintKinds, 5);
    double const baseNs = benchsupport::nanosecondsPerCall(paintBases, 5);
    state.counters["controls"] = count;
    state.counters["ms_per_frame"] = kindNs * 1e-6;
    state.counters["of_base_painter"] = kindNs / baseNs;
    state.counters["of_frame_budget"] = kindNs * 1e-6 / kKindsFrameBudgetMs;
}

void kindGroupArguments(benchmark::internal::Benchmark* b)
{
    for (KindGroup group : kMeasuredGroups)
        for (int scale : {1, 2})
            b->Args({static_cast<int>(group), scale});
}

} // namespace

BENCHMARK(BM_controlKinds)->Apply(kindGroupArguments)->Unit(benchmark::kMillisecond);

} // namespace control_kinds_bench
