// The colour-bar spectrum of a filter display (318 x 256 points, 48 kHz):
// - one spectrum frame (advance: a 4096-point analysis, the columns, the
//   kernel and the colours) against the platform's raw 4096-point real FFT
//   (vs_raw_fft);
// - the element's full redraw and composite at window scale 2 into a raster
//   canvas, against the per-element cap of 4.1666665 ms (of_element_budget,
//   1 is all of it).
// The stream is a mix of tones over noise, so every stage has work to do.

#include "bench/BenchSupport.h"
#include "bench/RasterPage.h"
#include "platform/canvas/SkPath.h"
#include "platform/vdsp/vdsp.h"
#include "ui/sketch/QVLColorBars.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace color_bars_bench {

namespace
{

constexpr double kElementBudgetMs = 4.1666665;
constexpr int kElementId = 6;
constexpr int kWidth = 318;
constexpr int kHeight = 256;
constexpr std::uint32_t kFrameLength = 4096;

/** A filter display's colour bars at 48 kHz, its ring holding two frames of a tone-and-noise mix. */
std::unique_ptr<QVLColorBars> makeBars()
{
    WMSketchAudioParams params;
    params.blockSize = 256;
    params.hostBlockSize = 256;
    params.sampleRate = 48000.0;
    params.hostSampleRate = 48000.0;
    params.numInputChannels = 2;
    params.numOutputChannels = 2;
    auto bars = std::make_unique<QVLColorBars>(kElementId, params, QVLRange<float>{6.5092f, 61451.0f});
    bars->mAutoGain = true;

    auto& ring = *bars->mAnalysisBuffer;
    ring.clear();
    std::vector<float> mix(ring.capacity);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < mix.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        float const noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        double const t = static_cast<double>(i) / 48000.0;
        mix[i] = 0.05f * noise + static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * t) + 0.2 * std::sin(2.0 * std::numbers::pi * 3100.0 * t));
    }
    float const* source = mix.data();
    ring.write(&source, 0, ring.capacity);
    return bars;
}

/** Back to the full ring, so that every advance analyses a frame. */
void refill(QVLCircularBuffer<float>& ring)
{
    ring.readIndex = 0;
    ring.fill = ring.capacity;
}

/** The platform's real FFT of kFrameLength points, out of place. */
class RawFft
{
public:
    RawFft() : mSetup(vdsp::create_fftsetup(12, vdsp::kRadix2)), mIn(kFrameLength), mOut(kFrameLength)
    {
        for (std::uint32_t i = 0; i < kFrameLength; ++i)
            mIn[i] = std::sin(0.01f * static_cast<float>(i));
    }
    ~RawFft() { vdsp::destroy_fftsetup(mSetup); }
    RawFft(RawFft const&) = delete;
    RawFft& operator=(RawFft const&) = delete;

    bool valid() const { return mSetup != nullptr; }

    void forward()
    {
        vdsp::SplitComplex const in{mIn.data(), mIn.data() + kFrameLength / 2};
        vdsp::SplitComplex const out{mOut.data(), mOut.data() + kFrameLength / 2};
        vdsp::fft_zrop(mSetup, &in, 1, &out, 1, 12, vdsp::kForward);
        benchsupport::keep(mOut[1]);
    }

private:
    vdsp::FFTSetup mSetup;
    std::vector<float> mIn;
    std::vector<float> mOut;
};

void BM_colorBarsAdvance(benchmark::State& state)
{
    auto bars = makeBars();
    auto& ring = *bars->mAnalysisBuffer;
    auto const advance = [&] {
        refill(ring);
        bars->advance(1.0f / 60.0f);
        benchsupport::keep(bars->mColours[100].fA);
    };
    for (auto _ : state)
        advance();

    RawFft fft;
    if (!fft.valid())
    {
        state.SkipWithError("no FFT set-up");
        return;
    }
    double const advanceNs = benchsupport::nanosecondsPerCall(advance, 200);
    double const fftNs = benchsupport::nanosecondsPerCall([&] { fft.forward(); }, 200);
    state.counters["advance_us"] = advanceNs * 1e-3;
    state.counters["raw_fft_us"] = fftNs * 1e-3;
    state.counters["vs_raw_fft"] = advanceNs / fftNs;
}

void BM_colorBarsRedraw(benchmark::State& state)
{
    float const scale = static_cast<float>(state.range(0));
    auto bars = makeBars();
    for (int frame = 0; frame < 4; ++frame)
    {
        refill(*bars->mAnalysisBuffer);
        bars->advance(1.0f / 60.0f);
    }
    // The area under a response curve, as the panel sets it every frame.
    SkPath area;
    area.moveTo(0.0f, 120.0f);
    for (int x = 1; x <= kWidth; ++x)
        area.lineTo(static_cast<float>(x), 120.0f - 70.0f * std::sin(static_cast<float>(x) * 0.02f));
    area.lineTo(static_cast<float>(kWidth), static_cast<float>(kHeight));
    area.lineTo(0.0f, static_cast<float>(kHeight));
    area.close();
    bars->mClipPath = area;

    benchsupport::RasterPage page(kWidth, kHeight, scale);
    auto const redraw = [&] {
        page.canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        bars->markAnimatedLayers();
        bars->render(page.canvas, false);
        benchsupport::keep(page.pixels[page.pixels.size() / 2]);
    };
    for (auto _ : state)
        redraw();

    double const redrawNs = benchsupport::nanosecondsPerCall(redraw, 20);
    state.counters["ms_per_element"] = redrawNs * 1e-6;
    state.counters["of_element_budget"] = redrawNs * 1e-6 / kElementBudgetMs;
}

BENCHMARK(BM_colorBarsAdvance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_colorBarsRedraw)->ArgName("scale")->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace color_bars_bench
