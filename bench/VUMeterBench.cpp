// The sidebar's needle meter:
// - one advance over a frame of 800 samples at 48 kHz (the frame's stereo
//   blocks handed to the meter handler first, as the drain hands them),
//   against a memcpy of the frame's 800 stereo samples (vs_memcpy); the
//   handler's share is measured alone and taken off;
// - the element's full redraw (both layers drawn anew and composited) at
//   window scale 2 into a raster canvas, against the host's per-element cap
//   of 4.1666665 ms (of_element_budget, 1 is all of it).

#include "bench/BenchSupport.h"
#include "engine/handover/SharedMeterTypes.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/sketch/QVLVUMeter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vu_meter_bench {

namespace
{

constexpr double kElementBudgetMs = 4.1666665;
constexpr int kSidebar = 4;
WMSketchAudioParams const kAudio{256, 256, 48000.0, 48000.0, 2, 2, 0, 1, 1};
constexpr std::uint32_t kFrameSamples = 800;
constexpr float kFrame = 1.0f / 60.0f;

/** The meter as the panel sets it up, in the output-level mode. */
std::unique_ptr<QVLVUMeter> sidebarMeter()
{
    auto meter = std::make_unique<QVLVUMeter>(kSidebar, kAudio, false);
    meter->mReferenceOffset = -12.0f;
    meter->updateScaleMarks();
    meter->setFonts(12, {}, {}, 12.0f, 9.0f);
    meter->colourSchemeChanged();
    meter->setScaleMode(0);
    return meter;
}

/** A frame of a stereo tone in the blocks the drain hands over: 256, 256, 256 and 32 samples. */
std::vector<SharedMeterTypes::QVLAudioBufferMeter<float>> frameRecords()
{
    std::vector<SharedMeterTypes::QVLAudioBufferMeter<float>> records;
    std::uint32_t start = 0;
    while (start < kFrameSamples)
    {
        std::uint32_t const n = std::min<std::uint32_t>(256, kFrameSamples - start);
        auto& record = records.emplace_back(2, 256);
        record.numSamples = n;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < n; ++i)
                record.buffer->channels[c][i] =
                    0.5f * std::sin(0.0575f * static_cast<float>(start + i) + static_cast<float>(c));
        start += n;
    }
    return records;
}

void BM_vuMeterAdvance(benchmark::State& state)
{
    auto meter = sidebarMeter();
    auto const records = frameRecords();
    auto const handOver = [&] {
        for (auto const& record : records)
            meter->handleMeterData(record);
    };
    auto const frame = [&] {
        handOver();
        meter->advance(kFrame);
        benchsupport::keep(meter->mNeedlePositions[0]);
    };
    for (auto _ : state)
        frame();

    // The handler alone fills the ring, which the advance of each frame empties again.
    double const frameNs = benchsupport::nanosecondsPerCall(frame, 2000);
    double const handlerNs = benchsupport::nanosecondsPerCall(
        [&] {
            handOver();
            meter->mRing->clear();
        },
        2000);
    std::array<std::vector<float>, 2> source{std::vector<float>(kFrameSamples, 0.25f),
                                             std::vector<float>(kFrameSamples, -0.25f)};
    std::array<std::vector<float>, 2> copy{std::vector<float>(kFrameSamples), std::vector<float>(kFrameSamples)};
    double const memcpyNs = benchsupport::nanosecondsPerCall(
        [&] {
            for (std::size_t c = 0; c < 2; ++c)
                std::memcpy(copy[c].data(), source[c].data(), kFrameSamples * sizeof(float));
            benchsupport::keep(copy[1][kFrameSamples / 2]);
        },
        20000);
    double const advanceNs = std::max(frameNs - handlerNs, 0.0);
    state.counters["us_advance"] = advanceNs * 1e-3;
    state.counters["us_handler"] = handlerNs * 1e-3;
    state.counters["vs_memcpy"] = advanceNs / memcpyNs;
}

void BM_vuMeterFullRedraw(benchmark::State& state)
{
    float const scale = static_cast<float>(state.range(0));
    auto meter = sidebarMeter();
    auto const records = frameRecords();
    for (int f = 0; f < 30; ++f)
    {
        for (auto const& record : records)
            meter->handleMeterData(record);
        meter->advance(kFrame);
    }
    int const width = static_cast<int>(std::ceil(60.0f * scale));
    int const height = static_cast<int>(std::ceil(50.0f * scale));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(width, height), pixels.data(),
                                                     static_cast<std::size_t>(width) * 4);
    auto* const canvas = surface->getCanvas();
    canvas->scale(scale, scale);

    auto const redraw = [&] {
        meter->mLayersDirty = true;
        canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        meter->render(canvas, false);
        meter->mLayersDirty = false;
        benchsupport::keep(pixels[pixels.size() / 2]);
    };
    for (auto _ : state)
        redraw();

    double const redrawNs = benchsupport::nanosecondsPerCall(redraw, 50);
    state.counters["ms_per_redraw"] = redrawNs * 1e-6;
    state.counters["of_element_budget"] = redrawNs * 1e-6 / kElementBudgetMs;
}

} // namespace

BENCHMARK(BM_vuMeterAdvance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vuMeterFullRedraw)->ArgName("scale")->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace vu_meter_bench
