// The scroll bar's hand-over to its painter across threads (run under
// ThreadSanitizer too): a render thread paints frames while the message
// thread resizes the bar, moves its range and hovers it; every frame's
// geometry record is one that the bar published whole.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKScrollBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace scroll_bar_threads_test {

namespace
{

using Geometry = juce::WMKScrollBar::Geometry;

/** The render side: paints the bar's painter into its own raster until told to stop. */
class RenderThread
{
public:
    explicit RenderThread(juce::WMKScrollBar::Painter& painter) : painter(painter)
    {
        thread = std::thread([this] { run(); });
    }

    ~RenderThread() { stop(); }

    void stop()
    {
        running.store(false, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }

    /** Frames whose record the bar could not have published. */
    std::atomic<int> torn{ 0 };
    std::atomic<int> frames{ 0 };

private:
    void run()
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
        auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(kSide, kSide), pixels.data(),
                                                         static_cast<std::size_t>(kSide) * 4);
        while (running.load(std::memory_order_relaxed))
        {
            painter.paint(surface->getCanvas());
            Geometry const g = painter.load();
            // Every record the bar publishes has a track of 240 to 319 pixels (a resize
            // publishes the new track with the thumb of the old one) and a thumb within 319.
            bool const whole = g.minThumbSize == 16 && g.trackLength >= 240 && g.trackLength <= 319 &&
                               g.thumbStart >= 0 && g.thumbSize >= 16 && g.thumbStart + g.thumbSize <= 319;
            if (!whole)
                torn.fetch_add(1, std::memory_order_relaxed);
            frames.fetch_add(1, std::memory_order_relaxed);
        }
    }

    static constexpr int kSide = 320;
    juce::WMKScrollBar::Painter& painter;
    std::atomic<bool> running{ true };
    std::thread thread;
};

} // namespace

TEST(ScrollBarThreads, GeometryChangesWhileFramesRender)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKScrollBar bar(true);
    bar.setBounds(0, 0, 8, 300);
    bar.setRangeLimits(4000);
    bar.setVisibleRange(0, 300);
    bar.setVisible(true);
    // The render thread's copy of the node: written before it starts, then only read.
    bar.scaffold->bounds = bar.getLocalBounds();

    RenderThread render(*bar.painter);
    for (int i = 0; i < 3000 || render.frames.load() < 50; ++i)
    {
        // Lengths from 240 to 319 keep a track; the range walks up and down.
        bar.setSize(8, 240 + i % 80);
        double const start = (i * 37) % 3700;
        bar.setVisibleRange(start, start + 300);
        bar.painter->hovered.store(i % 3 == 0);
        bar.scaffold->dirty.exchange(true);
        if (i > 200000)
            break;
    }
    render.stop();
    EXPECT_GT(render.frames.load(), 0);
    EXPECT_EQ(render.torn.load(), 0);
}

TEST(ScrollBarThreads, TheRecordIsNeverSeenHalfWritten)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::WMKScrollBar bar(true);
    auto& painter = *bar.painter;
    std::atomic<bool> running{ true };
    std::atomic<int> mixed{ 0 };
    std::atomic<int> reads{ 0 };
    std::thread reader([&] {
        while (running.load(std::memory_order_relaxed))
        {
            Geometry const g = painter.load();
            if (g.trackLength != g.thumbStart || g.thumbStart != g.thumbSize || g.thumbSize != g.minThumbSize)
                mixed.fetch_add(1, std::memory_order_relaxed);
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Writes go on until the reader has looked often enough to meet them.
    std::int32_t k = 0;
    while (++k < 200000 || (reads.load(std::memory_order_relaxed) < 100000 && k < 50000000))
        painter.publish({ k, k, k, k });
    running.store(false);
    reader.join();
    EXPECT_GE(reads.load(), 100000);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(painter.load(), (Geometry{ k - 1, k - 1, k - 1, k - 1 }));
}

} // namespace scroll_bar_threads_test
