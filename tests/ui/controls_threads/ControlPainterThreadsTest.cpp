// The control painter between the message thread, which publishes snapshots
// and starts animation runs, and a render thread painting without pause: each
// paint sees one whole snapshot, and the text a snapshot carries is only
// touched by the painter. Run under ThreadSanitizer.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkSurface.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/core/WMKComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace control_painter_threads_test {

namespace
{

using Painter = juce::WMKControl::Painter;

/** Checks on the render thread that the snapshot's fields belong together. */
class CheckingPainter : public Painter
{
public:
    using Painter::Painter;

    void paintControl(SkCanvas*, Data const& data) override
    {
        int const serial = static_cast<int>(data.value);
        bool const whole = data.inactive == static_cast<float>(serial % 5) * 0.25f && data.hovered == (serial % 2 == 1)
                           && data.theme == serial % 3 && (serial == 0 || data.text != nullptr);
        bool const faded = data.text == nullptr || data.text->main.opacity == 1.0f - 0.25f * data.inactive;
        if (!whole || !faded)
            mismatches.fetch_add(1);
        lastSerial.store(serial);
        paints.fetch_add(1);
    }

    std::atomic<int> mismatches{ 0 };
    std::atomic<int> lastSerial{ -1 };
    std::atomic<int> paints{ 0 };
};

} // namespace

TEST(ControlPainterThreads, EveryPaintSeesOneWholeSnapshot)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::WMKComponent owner;
    auto const painter = std::make_shared<CheckingPainter>(owner, 7, &parameterDefinitions[1], 0.0f);
    {
        auto const staged = painter->mDataMover.write();
        staged.value->language = 0;
        staged.value->theme = 0;
    }
    constexpr int publications = 3000;
    std::atomic<bool> done{ false };

    std::thread render([&painter, &done] {
        std::vector<std::uint32_t> pixels(63 * 266);
        auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(63, 266), pixels.data(), 63 * 4);
        while (!done.load())
            painter->paint(surface->getCanvas());
        painter->paint(surface->getCanvas());
    });

    for (int serial = 1; serial <= publications; ++serial)
    {
        {
            auto const staged = painter->mDataMover.write();
            staged.value->value = static_cast<float>(serial);
            staged.value->inactive = static_cast<float>(serial % 5) * 0.25f;
            staged.value->hovered = serial % 2 == 1;
            staged.value->theme = serial % 3;
            staged.value->locked = staged.value->lockable = serial % 7 == 0;
            staged.value->text = std::make_shared<Painter::TextData>();
        }
        if (serial % 10 == 0)
            for (std::size_t record : { 5u, 6u })
            {
                auto& animation = painter->animations[record];
                animation.skipNextStart = false;
                animation.start();
                animation.restartPending = false;
            }
        // Now and then the publisher waits for a paint, so that both sides really overlap.
        if (serial % 100 == 0)
            for (int const seen = painter->paints.load(); painter->paints.load() == seen;)
                std::this_thread::yield();
    }
    done = true;
    render.join();

    EXPECT_EQ(painter->mismatches.load(), 0);
    EXPECT_EQ(painter->lastSerial.load(), publications) << "the last paint reads the last publication";
    EXPECT_GT(painter->paints.load(), publications / 100);
}

} // namespace control_painter_threads_test
