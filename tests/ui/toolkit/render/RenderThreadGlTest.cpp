// Frames rendered on a thread of their own while the message thread creates,
// changes, hides and destroys widgets whose painters own animation records
// with connected signals, and switches the theme that painters read: the
// ThreadSanitizer run of this case must report nothing.

#include "tests/ui/toolkit/render/PaintHarness.h"
#include "tests/ui/toolkit/render/RenderLoopThread.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/core/WMKMetaComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

namespace render_thread_gl_test {

namespace
{

/** Reads the widget's size, focus, colours and animation progress, as real painters do, then advances its records. */
class AnimatedPainter : public juce::WMKSkiaComponent::PainterBase
{
public:
    explicit AnimatedPainter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(2, owner) {}

    void paint(SkCanvas* canvas) override
    {
        SkPaint paint;
        paint.setColor(scaffold->findColour(scaffold->focusState == 0 ? 0x3000001 : 0x3000002));
        float const grow = animations[0].progress.load();
        auto const size = scaffold->bounds;
        canvas->drawRect(SkRect::MakeWH(static_cast<float>(size.getWidth()) * grow, static_cast<float>(size.getHeight())),
                         paint);
        paint.setColor(scaffold->findColour(1));
        canvas->drawRect(SkRect::MakeWH(4.0f, 4.0f), paint);
        for (auto& record : animations)
            record.advance();
    }
};

/** A widget that starts runs and hears their ends through its records' finished signals. */
class AnimatedWidget : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    AnimatedWidget() : painter(std::make_shared<AnimatedPainter>(scaffold.get()))
    {
        for (auto& record : painter->animations)
        {
            record.skipNextStart = false;
            record.setDuration(50.0f);
            record.finished.connect(this, &AnimatedWidget::runEnded);
        }
        setPainter(painter);
    }

    void start(int which) { painter->animations[static_cast<size_t>(which)].start(); }

    bool updateAnimations(bool force) override
    {
        bool busy = force;
        for (auto& record : painter->animations)
        {
            if (record.justFinished.exchange(false))
                record.finished.emit();
            record.restartPending.store(false);
            busy = busy || record.running.load();
        }
        if (busy)
            scaffold->dirty.exchange(true);
        return busy;
    }

    void runEnded() { ++ended; }

    std::shared_ptr<AnimatedPainter> const painter;
    int ended = 0;
};

} // namespace

TEST(RenderThreadTest, WidgetsComeAndGoWhileFramesRenderOnTheirOwnThread)
{
    gl_test::singleThreadedMesa();
    juce::ScopedJuceInitialiser_GUI gui;
    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor(processor, 200, 150);
    auto const shared = juce::WMKLookAndFeelWrapper::getShared();

    gl_test::RenderLoopThread render(200, 150, [&editor](juce::WMKRenderContext& context, int width, int height, int frame) {
        editor.renderFrame(context, frame % 50 < 25 ? 1.0f : 2.0f, width, height);
    });
    ASSERT_TRUE(render.valid()) << "no EGL surfaceless context";

    std::deque<std::unique_ptr<AnimatedWidget>> widgets;
    auto container = std::make_unique<juce::WMKMetaComponent>();
    container->setBounds(100, 0, 100, 150);
    editor.addAndMakeVisible(*container);
    int ended = 0;
    auto const end = juce::Time::getMillisecondCounter() + 1500;
    // Under a sanitizer frames come slowly: the loop goes on (up to 30 s) until
    // some run has ended and been heard, however few frames a widget lives for.
    auto const hardEnd = juce::Time::getMillisecondCounter() + 30000;
    auto const heard = [&] {
        int total = ended;
        for (auto& w : widgets)
            total += w->ended;
        return total;
    };
    for (int step = 0; juce::Time::getMillisecondCounter() < end || render.framesRendered() < 50
                       || (heard() == 0 && juce::Time::getMillisecondCounter() < hardEnd);
         ++step)
    {
        auto widget = std::make_unique<AnimatedWidget>();
        widget->setBounds((step * 7) % 80, (step * 5) % 120, 20 + step % 9, 15);
        widget->scaffold->setColour(1, 0xff000000u | static_cast<juce::uint32>(step));
        (step % 2 == 0 ? static_cast<juce::Component&>(editor) : *container).addAndMakeVisible(*widget);
        widget->start(step % 2);
        widgets.push_back(std::move(widget));

        auto& some = *widgets[static_cast<size_t>(step) % widgets.size()];
        some.setVisible(step % 3 != 0);
        some.setAlpha(step % 4 == 0 ? 0.5f : 1.0f);
        some.scaffold->setColour(step % 6, 0xff203040u);
        some.setTopLeftPosition(some.getPosition() + juce::Point<int>(1, 0));
        if (step % 5 == 0)
            shared->lookAndFeel.setTheme(step % 3);
        if (step % 11 == 0)
            container->setAlpha(container->getAlpha() < 1.0f ? 1.0f : 0.75f);
        while (widgets.size() > 12)
        {
            ended += widgets.front()->ended;
            widgets.pop_front();
        }

        editor.tick();
        for (auto& w : widgets)
            w->updateAnimations(false);
        // At least one frame per step, so that a widget lives for several frames
        // also when frames come slowly.
        auto const framesBefore = render.framesRendered();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        while (render.framesRendered() == framesBefore && juce::Time::getMillisecondCounter() < hardEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& w : widgets)
        ended += w->ended;
    widgets.clear();
    container.reset();
    editor.tick();
    render.stop();
    editor.tick();

    EXPECT_GE(render.framesRendered(), 50);
    EXPECT_GT(ended, 0) << "no animation run ended and was heard: the records never advanced";
}

} // namespace render_thread_gl_test
