// The text buttons of a toolbar-heavy frame: 100 button paints at render
// scale 2 (each into its own pixel buffer, cleared first as the scaffold
// does), a quarter of them hovered and half of them "on", the shapes taking
// turns and every button labelled, against the 16.7 ms budget of one frame
// at 60 Hz. Figures: milliseconds per 100 paints and the share of the frame
// budget (of_frame_budget, 1 is the whole frame).

#include "bench/BenchSupport.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace text_button_bench {

namespace
{

constexpr double kButtonFrameBudgetMs = 1000.0 / 60.0;

void BM_textButtonPaints100(benchmark::State& state)
{
    constexpr int kButtons = 100;
    constexpr float kScale = 2.0f;
    constexpr int kWidth = 80;
    constexpr int kHeight = 24;
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKTextStyle const style(0, 0xffffffff, 1, 0xff111111, 0, 14.0f);

    std::vector<std::unique_ptr<juce::WMKTextButton>> buttons;
    std::vector<std::vector<char>> pixels;
    std::vector<sk_sp<SkSurface>> surfaces;
    for (int i = 0; i < kButtons; ++i)
    {
        auto button = std::make_unique<juce::WMKTextButton>(static_cast<unsigned>(i), 2);
        button->setBounds(0, 0, kWidth, kHeight);
        button->scaffold->bounds = button->getLocalBounds();
        button->setText("Button " + std::to_string(i), style, false);
        {
            auto const staged = button->mPainter->mData.write();
            staged.value->shape = i % 4;
            staged.value->outline = true;
            staged.value->hover = i % 4 == 0;
        }
        button->setState(static_cast<unsigned>(i % 2), false);
        button->updateAnimations(false);
        buttons.push_back(std::move(button));
        int const w = static_cast<int>(kWidth * kScale);
        int const h = static_cast<int>(kHeight * kScale);
        pixels.emplace_back(static_cast<std::size_t>(w * h * 4));
        surfaces.push_back(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.back().data(),
                                                       static_cast<std::size_t>(w) * 4));
    }

    auto const paintAll = [&] {
        for (int i = 0; i < kButtons; ++i)
        {
            SkCanvas* const canvas = surfaces[static_cast<std::size_t>(i)]->getCanvas();
            int const saved = canvas->save();
            canvas->scale(kScale, kScale);
            canvas->drawColor(SkColor4f::FromColor(SK_ColorTRANSPARENT), SkBlendMode::kSrc);
            buttons[static_cast<std::size_t>(i)]->mPainter->paint(canvas);
            canvas->restoreToCount(saved);
        }
        benchsupport::keep(pixels.front().front());
    };
    for (auto _ : state)
        paintAll();
    double const paintNs = benchsupport::nanosecondsPerCall(paintAll, 5);

    surfaces.clear();
    buttons.clear();
    state.counters["ms_per_100_paints"] = paintNs * 1e-6;
    state.counters["of_frame_budget"] = paintNs * 1e-6 / kButtonFrameBudgetMs;
}

} // namespace

BENCHMARK(BM_textButtonPaints100)->Unit(benchmark::kMillisecond);

} // namespace text_button_bench
