// Text across the editor's two threads: one thread builds and lays out
// paragraphs and shapes lines and hands them over whole; the other draws them
// while the first goes on making new ones, and shapes lines of its own. Both
// start before any typeface exists, so the first requests meet too. Run under
// ThreadSanitizer as well.

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/toolkit/text/WMKParagraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace text_threads_test {

using namespace text_style_test_support;

namespace
{

struct Item
{
    std::shared_ptr<juce::WMKParagraph> paragraph = std::make_shared<juce::WMKParagraph>();
    juce::WMKShapedText line;
};

/** Items handed from the building thread to the drawing one. */
class Handover
{
public:
    void push(std::shared_ptr<Item const> item)
    {
        std::lock_guard<std::mutex> const lock(mLock);
        mItems.push_back(std::move(item));
    }
    std::shared_ptr<Item const> pop()
    {
        std::lock_guard<std::mutex> const lock(mLock);
        if (mItems.empty())
            return nullptr;
        auto item = std::move(mItems.front());
        mItems.pop_front();
        return item;
    }

private:
    std::mutex mLock;
    std::deque<std::shared_ptr<Item const>> mItems;
};

} // namespace

TEST(TextThreadsTest, LinesAndParagraphsBuiltOnOneThreadDrawOnAnotherWhileItShapesMore)
{
    installFonts();
    constexpr int kItems = 40;
    Handover handover;
    std::atomic<bool> done{ false };
    std::atomic<int> drawnWithInk{ 0 };
    std::atomic<int> ownLinesWithInk{ 0 };

    std::thread render([&] {
        Raster raster(300, 120);
        int received = 0;
        for (int i = 0; received < kItems; ++i)
        {
            // A line of its own, as the clickable link shapes on this thread.
            juce::WMKShapedText own;
            own.shape("Open " + std::to_string(i), styleOf(i % 14, 14.0f), SkPoint{ 0.0f, 0.0f });
            ownLinesWithInk += own.blob != nullptr;

            std::shared_ptr<Item const> const item = handover.pop();
            if (item == nullptr)
            {
                if (done)
                    break;
                std::this_thread::yield();
                continue;
            }
            ++received;
            raster.canvas()->drawColor(0x00000000, SkBlendMode::kSrc);
            item->paragraph->draw(raster.canvas(), 0, 0, SkRect::MakeXYWH(0.0f, 0.0f, 300.0f, 60.0f));
            item->line.draw(raster.canvas(), SkPoint{ 0.0f, 0.0f }, SkRect::MakeXYWH(0.0f, 60.0f, 300.0f, 60.0f));
            drawnWithInk += ink(raster, 0, 0, -1, 60) > 500.0 && ink(raster, 0, 60, -1, -1) > 500.0;
        }
    });

    for (int i = 0; i < kItems; ++i)
    {
        auto item = std::make_shared<Item>();
        int const id = (i * 5) % 14;
        item->paragraph->reset(i % 3 == 0);
        item->paragraph->addText("Preset " + std::to_string(i) + " warm tape", styleOf(id, 16.0f, i % 3));
        item->paragraph->addText(" 12.5 kHz", styleOf(4, 16.0f, i % 3));
        item->paragraph->layout(280.0f);
        item->line.shape("-" + std::to_string(i) + ".5 dB", styleOf(id == 6 ? 4 : id, 20.0f, 1), SkPoint{ 0.0f, 0.0f });
        handover.push(std::move(item));
    }
    done = true;
    render.join();

    EXPECT_EQ(drawnWithInk.load(), kItems);
    EXPECT_GT(ownLinesWithInk.load(), 0);
}

} // namespace text_threads_test
