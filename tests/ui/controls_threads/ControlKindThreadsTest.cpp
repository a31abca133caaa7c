// The number and sketch controls between the message thread and a render
// thread: handle rectangles written by setHandle while the painter paints
// (each paint sees one whole rectangle), and both painters painting while
// their controls change value, display settings and handle. Run under
// ThreadSanitizer.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkSurface.h"
#include "plugin/WMKAudioParameter.h"
#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueMapping.h"
#include "ui/controls/WMKNumberControl.h"
#include "ui/controls/WMKSketchControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace control_kind_threads_test {

namespace
{

using SketchPainter = juce::WMKSketchControl::ControlPainter;

// Each test builds its controls on the message thread, hands their painters to a RenderThread and
// then changes the controls in a loop while that thread paints without pause. From time to time
// the loop waits for another paint, so the two sides overlap even if the scheduler favours one.
// Results are read after stop() has joined the render thread. The controls hold parameters made
// outside any processor, looked up by name in the definition table.
std::uint32_t indexNamed(char const* name)
{
    for (std::uint32_t i = 0; i < 48; ++i)
        if (juce::String(parameterDefinitions[i].name) == name)
            return i;
    // Records a failure without ending the test, which then carries on with record 0.
    ADD_FAILURE() << name;
    return 0;
}

/** A parameter of the product's table at its default, outside any processor. */
std::unique_ptr<juce::WMKAudioParameter> parameterAt(std::uint32_t index)
{
    auto const& record = parameterDefinitions[index];
    return std::make_unique<juce::WMKAudioParameter>(record.identifier, index, record.defaultValue);
}

/** Paints painter on its own thread until stopped; each paint of a raster of its own. */
class RenderThread
{
public:
    // The thread starts inside the initialiser list, so everything run() uses must be initialised
    // by then.
    explicit RenderThread(std::vector<juce::WMKSkiaComponent::PainterBase*> painters)
        : mPainters(std::move(painters)), mThread([this] { run(); })
    {
    }
    ~RenderThread() { stop(); }

    // May be called more than once: the destructor calls it again after a test's own stop(), and
    // joinable() skips the second join. Without any join, destroying a running std::thread would
    // terminate the program.
    void stop()
    {
        mDone = true;
        if (mThread.joinable())
            mThread.join();
    }
    /** Waits until the render thread has painted once more. */
    void waitForPaint() const
    {
        // The round that ends the wait may have begun before the call, so it need not show the
        // caller's latest change. The check of mDone keeps a call after stop() from spinning
        // forever.
        for (int const seen = paints.load(); paints.load() == seen && !mDone.load();)
            std::this_thread::yield();
    }

    // Counts complete rounds over all painters, not single paint calls.
    std::atomic<int> paints{0};

private:
    void run()
    {
        // The surface draws straight into this buffer, so the buffer is declared first and
        // outlives it.
        std::vector<std::uint32_t> pixels(200 * 200);
        auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(200, 200), pixels.data(), 200 * 4);
        while (!mDone.load())
        {
            for (auto* painter : mPainters)
                painter->paint(surface->getCanvas());
            paints.fetch_add(1);
        }
    }

    // Not owned. The tests declare the RenderThread after the controls, so it is joined before
    // their painters go away.
    std::vector<juce::WMKSkiaComponent::PainterBase*> mPainters;
    std::atomic<bool> mDone{false};
    // Declared last because members are initialised in declaration order: the painters, the
    // counter and the flag are ready before run() reads them.
    std::thread mThread;
};

} // namespace

TEST(ControlKindThreads, EveryPaintSeesOneWholeHandleRectangle)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::uint32_t const index = indexNamed("Filter Freq Low");
    auto const parameter = parameterAt(index);
    juce::Component host;
    juce::WMKSketchControl control(parameter.get(), index, &host);
    auto& painter = control.getSketchPainter();

    // The two rectangles differ in all four fields, so any mixture of them matches neither. Values
    // are stored unchanged, which makes exact comparison valid.
    SketchPainter::HandleRect const first{10.0f, 20.0f, 30.0f, 40.0f};
    SketchPainter::HandleRect const second{-5.0f, 7.5f, 64.0f, 2.25f};
    // Set before the render thread starts, so even its first paint finds one of the two known
    // rectangles. The callback is installed before the start for the same reason.
    control.setHandle({first.x, first.y}, {first.w, first.h}, 3.0f);
    std::atomic<int> mixed{0};
    std::atomic<int> seen{0};
    // The body callback runs inside each paint, where the text drawing reads the rectangle too.
    painter.mDrawCallback = [&](SkCanvas*, SketchPainter* p) {
        // One load into a local copy; reading the fields through separate loads could mix two
        // rectangles in the test itself.
        auto const r = p->mHandleRect.load();
        bool const isFirst = r.x == first.x && r.y == first.y && r.w == first.w && r.h == first.h;
        bool const isSecond = r.x == second.x && r.y == second.y && r.w == second.w && r.h == second.h;
        if (!isFirst && !isSecond)
            mixed.fetch_add(1);
        seen.fetch_add(1);
    };

    RenderThread render({&painter});
    for (int i = 0; i < 20000; ++i)
    {
        auto const& r = i % 2 == 0 ? second : first;
        control.setHandle({r.x, r.y}, {r.w, r.h}, i % 2 == 0 ? 1.0f : 3.0f);
        painter.mHandleAngle = i % 3 == 0 ? 0.5f : 0.0f;
        // Happens 40 times, at 0, 500 and so on up to 19500, and each wait needs a new round. That
        // guarantees the more than 20 paints expected at the end.
        if (i % 500 == 0)
            render.waitForPaint();
    }
    render.stop();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(seen.load(), 20);
}

TEST(ControlKindThreads, PaintersRunWhileTheirControlsChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::uint32_t const gainIndex = indexNamed("Preprocess Input Gain");
    std::uint32_t const sketchIndex = indexNamed("Filter Freq Low");
    auto const gain = parameterAt(gainIndex);
    auto const frequency = parameterAt(sketchIndex);
    juce::Component host;
    juce::WMKNumberControl number(gain.get(), gainIndex);
    juce::WMKSketchControl sketch(frequency.get(), sketchIndex, &host);
    sketch.setHandle({20.0f, 20.0f}, {40.0f, 20.0f}, 10.0f);

    RenderThread render({&number.getNumberPainter(), &sketch.getSketchPainter()});
    for (int i = 0; i < 2000; ++i)
    {
        // Runs through 0.0, 0.1 and so on to 1.0 and starts over, so both ends of the range are
        // shown; the sketch control gets the mirrored value.
        float const v = static_cast<float>(i % 11) / 10.0f;
        number.setDisplayedValue(v);
        sketch.setDisplayedValue(1.0f - v);
        if (i % 50 == 0)
        {
            // Steps of 50 reach all four pairs: {0, 1} at 0, {12, 0} at 50, {0, 0} at 100 and {12,
            // 1} at 150.
            juce::WMKControl::DisplaySettings const settings{i % 100 == 0 ? 0 : 12, i % 150 == 0 ? 1 : 0};
            number.applyDisplaySettings(settings, i % 200 == 0);
            sketch.applyDisplaySettings(settings, true);
        }
        sketch.mValueInTooltip = i % 2 == 0;
        sketch.getSketchPainter().mHandleHidden = i % 7 == 0;
        sketch.setHandle({20.0f + static_cast<float>(i % 5), 20.0f}, {40.0f, 20.0f}, 10.0f);
        number.updateAnimations(true);
        sketch.updateAnimations(true);
        // Twenty waits in 2000 rounds, which secures the more than 10 paints checked below.
        if (i % 100 == 0)
            render.waitForPaint();
    }
    render.stop();
    EXPECT_GT(render.paints.load(), 10);
    // Read only after the join. The animation may have stopped anywhere, so just the range is
    // checked, not a final value.
    float const shown = number.getNumberPainter().mShownFraction;
    EXPECT_GE(shown, 0.0f);
    EXPECT_LE(shown, 1.0f);
}

} // namespace control_kind_threads_test
