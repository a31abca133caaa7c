// The visual panel host's frame on Mesa's software rasteriser (the tests'
// surfaceless EGL context):
// - one element covering the whole 826 x 410 panel rendered into its raster
//   backing and uploaded to its texture (what the host times against its
//   per-element budget), at window scale 1 and 2, finished with glFinish:
//   against a memcpy of the same bytes (vs_memcpy) and against the budget
//   of 4.1666665 ms (of_element_budget, 1 is all of it);
// - a steady frame of a panel of five elements with nothing to redraw: the
//   intake, the frame step, the composite of the five backings and the fade
//   step, against the 16.7 ms of a 60 Hz frame (of_frame_budget).
// The element draws what a response display draws: a filled background, a
// grid of lines and a stroked curve of 256 segments over a filled area.

#include "bench/BenchSupport.h"
#include "tests/ui/toolkit/render/GlTestContext.h"
#include "definitions/WMKDisplayDefinition.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkPath.h"
#include "ui/sketch/WMKSketchAbstract.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace sketch_host_bench {

namespace
{

constexpr double kElementBudgetMs = 4.1666665;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr float kPanelWidth = 826.0f;
constexpr float kPanelHeight = 410.0f;

/** An element that draws a response display over the size it is given, on one layer. */
class CurveElement : public QVLSketch
{
public:
    CurveElement(int id, float width, float height) : QVLSketch(id)
    {
        defineSkiaDrawLayer(0, [width, height](SkCanvas* canvas) {
            canvas->drawColor(SkColorSetARGB(255, 24, 26, 30));
            SkPaint grid;
            grid.setColor(SkColorSetARGB(96, 200, 200, 200));
            grid.setStyle(SkPaint::kStroke_Style);
            grid.setStrokeWidth(1.0f);
            for (float x = 0.0f; x < width; x += width / 10.0f)
                canvas->drawLine(x, 0.0f, x, height, grid);
            for (float y = 0.0f; y < height; y += height / 8.0f)
                canvas->drawLine(0.0f, y, width, y, grid);
            SkPath curve;
            curve.moveTo(0.0f, height * 0.5f);
            for (int i = 1; i <= 256; ++i)
            {
                float const x = width * static_cast<float>(i) / 256.0f;
                curve.lineTo(x, height * (0.5f - 0.3f * std::sin(static_cast<float>(i) * 0.05f)));
            }
            SkPath area = curve;
            area.lineTo(width, height);
            area.lineTo(0.0f, height);
            area.close();
            SkPaint fill;
            fill.setAntiAlias(true);
            fill.setColor(SkColorSetARGB(80, 172, 57, 106));
            canvas->drawPath(area, fill);
            SkPaint stroke;
            stroke.setAntiAlias(true);
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setStrokeWidth(2.0f);
            stroke.setColor(SkColorSetARGB(255, 172, 57, 106));
            canvas->drawPath(curve, stroke);
        });
    }
};

class BenchPanel : public WMKSketchAbstract
{
public:
    BenchPanel() : WMKSketchAbstract({ 826, 410, false }) {}
};

void BM_sketchElementRenderAndUpload(benchmark::State& state)
{
    float const scale = static_cast<float>(state.range(0));
    gl_test::GlTestContext gl(16, 16);
    if (!gl.valid())
    {
        state.SkipWithError("no EGL surfaceless context");
        return;
    }
    // The host's backing, made as the frame makes it, for the whole panel.
    CurveElement element(3, kPanelWidth, kPanelHeight);
    auto backing = std::make_shared<SkiaCanvasWithBackingTexture>();
    backing->makeRaster(0.0f, 0.0f, kPanelWidth, kPanelHeight, scale);
    element.mBacking = backing;
    auto* const canvas = backing->surface->getCanvas();

    auto const renderAndUpload = [&] {
        element.mLayersDirty = true;
        canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        int const saved = canvas->save();
        element.render(canvas, false);
        canvas->restoreToCount(saved);
        backing->upload();
        juce::gl::glFinish();
    };
    for (auto _ : state)
        renderAndUpload();

    std::vector<char> copy(backing->pixels.size());
    double const frameNs = benchsupport::nanosecondsPerCall(renderAndUpload, 5);
    double const memcpyNs = benchsupport::nanosecondsPerCall(
        [&] {
            std::memcpy(copy.data(), backing->pixels.data(), copy.size());
            benchsupport::keep(copy[copy.size() / 2]);
        },
        20);
    element.releaseSurfaces();
    state.counters["ms_per_element"] = frameNs * 1e-6;
    state.counters["vs_memcpy"] = frameNs / memcpyNs;
    state.counters["of_element_budget"] = frameNs * 1e-6 / kElementBudgetMs;
}

void BM_sketchSteadyFrame(benchmark::State& state)
{
    float const scale = static_cast<float>(state.range(0));
    int const width = static_cast<int>(std::ceil(kPanelWidth * scale));
    int const height = static_cast<int>(std::ceil(kPanelHeight * scale));
    gl_test::GlTestContext gl(width, height);
    if (!gl.valid())
    {
        state.SkipWithError("no EGL surfaceless context");
        return;
    }
    BenchPanel panel;
    // The main panel's meters, gain reduction, title and sidebar.
    for (int id : { 3, 0, 1, 2, 4 })
    {
        auto const& bounds = checkedAt(displayDefinitions, id).bounds;
        panel.addElement(std::make_shared<CurveElement>(id, bounds.width, bounds.height));
    }
    std::array<std::atomic<WMKSketchAbstract::ParameterPair>, WMKSketchAbstract::kParameterCount> pairs{};

    auto const frame = [&](bool checkScale) {
        panel.updateParameters(false, pairs.data());
        panel.frameStep(scale, checkScale);
        panel.composite(nullptr);
        panel.stepParameterFade();
        juce::gl::glFinish();
    };
    // The first frame draws everything; from then on nothing changes.
    frame(true);
    frame(false);
    for (auto _ : state)
        frame(false);

    double const frameNs = benchsupport::nanosecondsPerCall([&] { frame(false); }, 20);
    panel.releaseGLResources();
    state.counters["ms_per_frame"] = frameNs * 1e-6;
    state.counters["of_frame_budget"] = frameNs * 1e-6 / kFrameBudgetMs;
}

} // namespace

BENCHMARK(BM_sketchElementRenderAndUpload)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sketchSteadyFrame)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace sketch_host_bench
