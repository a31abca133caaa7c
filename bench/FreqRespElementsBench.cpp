// The response display's elements redrawn in full (every layer) into a
// raster canvas at window scale 2, against the host's per-element budget of
// 4.1666665 ms (of_element_budget, 1 is all of it):
// - the response curve on 318 x 256 points with one point per point of
//   width, smoothing, level lines and the dashed line, fed a new response
//   each frame as the panel's update does;
// - the frequency grid with the level range 33, at rest and while its
//   highlight animates (the accent blended on every frame).

#include "bench/BenchSupport.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace freq_resp_elements_bench {

namespace
{

constexpr double kElementBudgetMs = 4.1666665;
constexpr float kScale = 2.0f;
constexpr int kFilterDisplay = 6;
constexpr QVLRange<float> kProductRange{6.5092f, 61451.0f};

/** A raster target of the display's size at window scale 2, as the host's backing. */
class Target
{
public:
    Target()
        : mWidth(static_cast<int>(318 * kScale)), mHeight(static_cast<int>(256 * kScale)),
          mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight)),
          mSurface(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(mWidth, mHeight), mPixels.data(),
                                               static_cast<std::size_t>(mWidth) * 4))
    {
    }

    /** Every layer redrawn and composited, as after a scale or scheme change. */
    void fullRedraw(QVLSketch& element)
    {
        auto* canvas = mSurface->getCanvas();
        canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        int const saved = canvas->save();
        canvas->scale(kScale, kScale);
        element.mLayersDirty = true;
        element.render(canvas, false);
        element.mLayersDirty = false;
        canvas->restoreToCount(saved);
        benchsupport::keep(mPixels[mPixels.size() / 2]);
    }

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint32_t> mPixels;
    sk_sp<SkSurface> mSurface;
};

/** A filter response moving a little from frame to frame: resonant low-pass with a shelf. */
void fillResponse(QVLFreqResp const& curve, int frame, std::vector<float>& values)
{
    float const cutoff = 2000.0f * std::exp2(std::sin(static_cast<float>(frame) * 0.05f));
    for (std::uint32_t i = 0; i < curve.mNumPoints; ++i)
    {
        float const octaves = std::log2(curve.mFrequencies[i] / cutoff);
        values[i] = 6.0f * std::exp(-octaves * octaves * 4.0f) - 12.0f * std::max(octaves, 0.0f)
                    - 3.0f / (1.0f + std::exp(3.0f * (std::log2(curve.mFrequencies[i]) - 7.0f)));
    }
}

void report(benchmark::State& state, double frameNs)
{
    state.counters["ms_per_element"] = frameNs * 1e-6;
    state.counters["of_element_budget"] = frameNs * 1e-6 / kElementBudgetMs;
}

void BM_freqRespCurveFullRedraw(benchmark::State& state)
{
    QVLFreqResp curve(kFilterDisplay, kProductRange, 1.0f);
    curve.mShowLevelLines = true;
    std::vector<float> values(curve.mNumPoints);
    Target target;
    int frame = 0;
    auto const redraw = [&] {
        fillResponse(curve, ++frame, values);
        curve.setCurve(values.data());
        target.fullRedraw(curve);
    };
    for (auto _ : state)
        redraw();
    report(state, benchsupport::nanosecondsPerCall(redraw, 20));
}

void BM_freqRespGridFullRedraw(benchmark::State& state)
{
    bool const animating = state.range(0) != 0;
    QVLFreqRespBackground grid(kFilterDisplay, kProductRange);
    grid.setLevelRange(33.0f);
    Target target;
    target.fullRedraw(grid);
    auto const redraw = [&] {
        // Keep the highlight moving: turn it round whenever a run has ended.
        if (animating && !grid.mHighlightAnimation.running)
            grid.setHighlighted(!grid.mHighlighted);
        grid.advance(1.0f / 60.0f);
        target.fullRedraw(grid);
    };
    for (auto _ : state)
        redraw();
    report(state, benchsupport::nanosecondsPerCall(redraw, 20));
}

} // namespace

BENCHMARK(BM_freqRespCurveFullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_freqRespGridFullRedraw)->ArgName("animating")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace freq_resp_elements_bench
