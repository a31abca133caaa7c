// A full redraw of each level element at window scale 2 on a raster backing
// of the element's size, as the host makes it after a scale change (every
// layer redrawn, then composited): the input meter (element 0), the
// gain-reduction meter (element 2), the calibration readout (element 8) and
// a filter trim indicator (element 7), each configured as the panel does,
// with one frame of meter data before every redraw. Against the host's
// per-element budget of 4.1666665 ms (of_element_budget, 1 is all of it)
// and against a memcpy of the backing's bytes (vs_memcpy).

#include "bench/BenchSupport.h"
#include "definitions/WMKDisplayDefinition.h"
#include "engine/handover/SharedMeterTypes.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/sketch/QVLLevelIndicator.h"
#include "ui/sketch/QVLLevelMeter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace level_elements_bench {

namespace
{

constexpr double kElementBudgetMs = 4.1666665;
constexpr float kScale = 2.0f;
constexpr float kFrame = 1.0f / 60.0f;

struct Subject
{
    std::shared_ptr<QVLSketch> element;
    /** One frame of meter data and the frame's advance. */
    std::function<void()> frame;
};

Subject inputMeter()
{
    auto meter = std::make_shared<QVLLevelMeter>(0, QVLLevelMeter::Neutral);
    meter->mValueMapping = [](float x) { return (x + 24.0f) / 48.0f; };
    auto record = std::make_shared<SharedMeterTypes::QVLAudioBufferMeter<float>>(2, 512);
    record->numSamples = 512;
    record->buffer->channels[0][100] = 0.7f;
    return {meter, [meter, record] {
                meter->handleMeterData(*record);
                meter->advance(kFrame);
            }};
}

Subject gainReductionMeter()
{
    auto meter = std::make_shared<QVLLevelMeter>(2, QVLLevelMeter::Neutral);
    meter->mOrientation = QVLLevelMeter::Horizontal;
    meter->mInverted = 1;
    meter->mCapStyle = QVLLevelMeter::Round;
    meter->mShowClipping = false;
    meter->mThickness = 9.0f;
    auto const& colour = meter->mDefinition->colour;
    for (std::size_t i = 0; i < 3; ++i)
        meter->mColours[i] = SkColor4f{colour.red, colour.green, colour.blue, 0.35f};
    meter->mMinimum = -20.0f;
    meter->mMaximum = 0.0f;
    meter->mValueMapping = [](float x) { return (x + 20.0f) / 20.0f; };
    auto record = std::make_shared<SharedMeterTypes::QVLAudioBufferMeter<float>>(2, 512);
    record->numSamples = 512;
    record->buffer->channels[1][3] = 0.3f;
    return {meter, [meter, record] {
                meter->handleMeterData(*record);
                meter->advance(kFrame);
            }};
}

Subject indicator(int id, bool vertical)
{
    WMSketchAudioParams params;
    params.sampleRate = 48000.0;
    auto indicator = std::make_shared<QVLLevelIndicator>(id, params, 0.0f);
    indicator->mVertical = vertical;
    indicator->mSide = vertical ? QVLLevelIndicator::Right : QVLLevelIndicator::Bottom;
    indicator->mMode = vertical ? QVLLevelIndicator::Mean : QVLLevelIndicator::MinHold;
    indicator->mPositionTimeMs = vertical ? 250.0f : 3000.0f;
    // A marker half faded in, so the redraw opens its group.
    indicator->advance(kFrame);
    indicator->mDrawnOnce = true;
    indicator->mOpacity = 0.5f;
    return {indicator, [indicator] {
                indicator->addLevel(-4.0f, 0.0106667f);
                indicator->advance(kFrame);
                indicator->mOpacity = 0.5f;
            }};
}

void BM_levelElementFullRedraw(benchmark::State& state)
{
    Subject const subject = [&] {
        switch (state.range(0))
        {
        case 0: return inputMeter();
        case 2: return gainReductionMeter();
        case 8: return indicator(8, false);
        default: return indicator(7, true);
        }
    }();
    auto& element = *subject.element;
    auto const& bounds = element.mDefinition->bounds;
    int const width = static_cast<int>(std::ceil(bounds.width * kScale));
    int const height = static_cast<int>(std::ceil(bounds.height * kScale));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(width, height), pixels.data(),
                                                     static_cast<std::size_t>(width) * 4);
    auto* const canvas = surface->getCanvas();
    canvas->scale(kScale, kScale);

    auto const redraw = [&] {
        subject.frame();
        element.mLayersDirty = true;
        canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        element.render(canvas, false);
        element.mLayersDirty = false;
    };
    for (auto _ : state)
        redraw();

    std::vector<std::uint32_t> copy(pixels.size());
    double const redrawNs = benchsupport::nanosecondsPerCall(redraw, 20);
    double const memcpyNs = benchsupport::nanosecondsPerCall(
        [&] {
            std::memcpy(copy.data(), pixels.data(), copy.size() * sizeof(std::uint32_t));
            benchsupport::keep(copy[copy.size() / 2]);
        },
        50);
    state.counters["ms_per_element"] = redrawNs * 1e-6;
    state.counters["vs_memcpy"] = redrawNs / memcpyNs;
    state.counters["of_element_budget"] = redrawNs * 1e-6 / kElementBudgetMs;
}

} // namespace

BENCHMARK(BM_levelElementFullRedraw)->ArgName("element")->Arg(0)->Arg(2)->Arg(8)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace level_elements_bench
