// Paragraphs and shaped lines built on one thread and drawn on another while
// the first goes on building and drawing: the font map, the face instances and their
// outline caches must hold up (this test runs under ThreadSanitizer).

#include "platform/canvas/textlayout/Paragraph.h"
#include "tests/platform/canvas/TextPixels.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace text_threads_test
{

using namespace textsupport;
using namespace skia::textlayout;

struct Built
{
    std::shared_ptr<Paragraph> paragraph;
    Line line;
};

TEST(TextThreadsTest, BuiltOnOneThreadDrawnOnAnother)
{
    auto provider = sk_make_sp<TypefaceFontProvider>();
    for (int id : { 0, 2, 4, 8 })
        provider->registerTypeface(face(id), SkString(("Face" + std::to_string(id)).c_str()));
    auto fonts = sk_make_sp<FontCollection>();
    fonts->setAssetFontManager(provider);
    fonts->setDefaultFontManager(SkFontMgr::RefDefault());

    std::mutex lock;
    std::condition_variable ready;
    std::deque<Built> queue;
    bool finished = false;
    constexpr int kCount = 40;

    std::thread builder([&] {
        Raster own(200, 100); // the building thread draws too, as menus and tooltips do
        for (int i = 0; i < kCount; ++i)
        {
            int const id = (i % 4 == 0) ? 0 : (i % 4 == 1) ? 2 : (i % 4 == 2) ? 4 : 8;
            float const size = 12.0f + static_cast<float>(i % 7);
            std::string const text = "Value " + std::to_string(i * 37) + " Hz \xd0\xb6";
            ParagraphStyle style;
            auto b = ParagraphBuilder::make(style, fonts);
            TextStyle t;
            t.setFontFamilies({ SkString(("Face" + std::to_string(id)).c_str()) });
            t.setFontSize(size);
            b->pushStyle(t);
            b->addText(text.c_str());
            b->pop();
            std::shared_ptr<Paragraph> paragraph = b->Build();
            paragraph->layout(120.0f);
            Built built{ paragraph, shapeLine(text, id, size) };
            paragraph->paint(own.canvas(), 0.0f, 0.0f);
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back(std::move(built));
            ready.notify_one();
        }
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        ready.notify_one();
    });

    Raster raster(200, 100);
    int drawn = 0;
    for (;;)
    {
        Built next;
        {
            std::unique_lock<std::mutex> guard(lock);
            ready.wait(guard, [&] { return finished || !queue.empty(); });
            if (queue.empty())
                break;
            next = std::move(queue.front());
            queue.pop_front();
        }
        // Drawing happens while the builder shapes the next ones.
        raster.canvas()->drawColor(0x00000000, SkBlendMode::kSrc);
        next.paragraph->paint(raster.canvas(), 0.0f, 0.0f);
        drawLine(raster.canvas(), next.line, 0xff000000, 0.0f, 80.0f);
        // This thread shapes lines of its own too (as the clickable link does),
        // at new sizes: outlines made here while the other thread makes its own.
        SkPaint paint;
        paint.setAntiAlias(true);
        float const size = 10.0f + 0.25f * static_cast<float>(drawn);
        drawLine(raster.canvas(), shapeLine("Link " + std::to_string(drawn), 2, size), 0xff0000ff, 100.0f, 20.0f);
        raster.canvas()->drawSimpleText("Value 0123456789", 16, SkTextEncoding::kUTF8, 0.0f, 95.0f,
                                        fontOf(0, size), paint);
        EXPECT_GT(ink(raster), 1000.0);
        ++drawn;
    }
    builder.join();
    EXPECT_EQ(drawn, kCount);
}

} // namespace text_threads_test
