// The sketch host inside the real editor with both threads running: on the
// message thread, mouse drags on the panel (parameter changes inside
// gestures), state-slot writes, parameter pairs, element states and the
// tick; on the render thread, JUCE's OpenGL context on Mesa under the test's
// own Xvfb draws the panel, drains its meters and runs the processor's
// posted items (host position, reset) through the editor's port. Part of the
// ThreadSanitizer stage.

#include "engine/handover/MeterMessaging.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace sketch_host_editor_threads_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using Access = juce::EditorTestAccess;
/** Frames drawn while the message thread works (a few seconds under ThreadSanitizer). */
constexpr int kFrames = 12;
/** The parameter the drags move (automatable: its gestures reach the host). */
constexpr int kDragged = 24;

/** Counts the gestures the host sees on a parameter (message thread). */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }
    int begins = 0;
    int ends = 0;
};

/** The host's transport as the test sets it block by block. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** The title's area: drags on it move kDragged and redraw it. */
class DragElement : public QVLSketch
{
public:
    DragElement() : QVLSketch(3)
    {
        defineSkiaDrawLayer(0, [](SkCanvas* canvas) { canvas->drawColor(SkColorSetARGB(64, 255, 0, 0)); });
    }
    bool handleMouse(MouseKind kind, juce::MouseEvent const& event, std::vector<ParameterChange>& changes) override
    {
        if (kind == MouseKind::down || kind == MouseKind::drag)
        {
            changes.push_back({kDragged, std::clamp(event.position.x / 404.0f, 0.0f, 1.0f), 0, true});
            // What it shows follows the pointer, as a handle's does: the frame redraws it.
            mLayers[0].mState = SkiaDrawLayer::State::dirty;
        }
        return true;
    }
};

/**
    The input meter's place (the mouse passes it by): its records arrive in
    the meter drain, outside the host's mutex but on the render thread, and
    only its frame step turns them into a redraw.
*/
class MeterElement : public QVLSketch
{
public:
    MeterElement() : QVLSketch(0)
    {
        defineSkiaDrawLayer(0, [](SkCanvas* canvas) { canvas->drawColor(SkColorSetARGB(64, 0, 0, 255)); });
    }
    void take(MeterData const&) { ++mPending; }
    void advance(float) override
    {
        if (std::exchange(mPending, 0) > 0)
            mLayers[0].mState = SkiaDrawLayer::State::dirty;
    }

private:
    int mPending = 0;
};

/** The panel: the drag element and the meter element. */
class ThreadsPanel : public WMKSketchAbstract
{
public:
    ThreadsPanel(QVLSketch::VisualParams const& visual, MeterMessaging* transport,
                 std::shared_ptr<std::atomic<int>> records)
        : WMKSketchAbstract(visual)
    {
        addElement(std::make_shared<DragElement>());
        auto meter = std::make_shared<MeterElement>();
        addElement(meter);
        if (transport != nullptr)
            transport->addDataArrayConsumer(
                8,
                [meter, records](MeterData const& record) {
                    ++*records;
                    meter->take(record);
                },
                2);
    }
};

class SketchHostEditorThreadsTest : public editor_test::EditorTest
{
protected:
    void SetUp() override
    {
        editor_test::EditorTest::SetUp();
        processor->setPlayHead(&playHead);
    }
    void TearDown() override
    {
        editor_test::EditorTest::TearDown();
        processor->setPlayHead(nullptr);
    }

    /** A mouse event through the window's peer at a point of the editor. */
    void mouse(juce::Point<float> at, int buttons)
    {
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::ModifierKeys(buttons), juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime += 30);
    }

    TestPlayHead playHead;
};
} // namespace

TEST_F(SketchHostEditorThreadsTest, TheMessageThreadsInputAndStateMeetTheFramesOnlyThroughTheHost)
{
    // Mesa's shader cache writes on threads of its own, which synchronise
    // with the driver out of ThreadSanitizer's sight; without the cache the
    // driver starts none (llvmpipe's rasteriser threads are off already).
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    frame_capture::ScopedFrameHook hook;
    auto const records = std::make_shared<std::atomic<int>>(0);
    makePanel = [records](QVLSketch::VisualParams const& visual, WMSketchAudioParams const&,
                          MeterMessaging* transport) {
        return std::make_unique<ThreadsPanel>(visual, transport, records);
    };
    openEditor();
    auto& host = editor->sketchHost;

    // A point of the main area where the press reaches the sketch host.
    std::optional<juce::Point<float>> free;
    for (int y = 5; y < 358 && !free; y += 7)
        for (int x = 5; x < 404 && !free; x += 7)
            if (editor->getComponentAt(x, y) == &host)
                free = juce::Point<float>(static_cast<float>(x), static_cast<float>(y));
    ASSERT_TRUE(free.has_value());

    GestureCount gestures;
    parameter(kDragged).addListener(&gestures);
    auto buffer = sineBlock(kBlock);
    juce::MidiBuffer midi;
    float const values[2] = {1.0f, 64.0f};
    int const framesBefore = hook.frames();
    auto const end = juce::Time::getMillisecondCounter() + 60000;
    int step = 0;
    for (; juce::Time::getMillisecondCounter() < end && (hook.frames() < framesBefore + kFrames || step < 60); ++step)
    {
        // The audio side, played from this thread: a block with the host's
        // transport (its position item), now and then a reset, and a meter record.
        playHead.info.setIsPlaying(true);
        playHead.info.setBpm(100.0 + step % 7);
        playHead.info.setPpqPosition(static_cast<double>(step));
        processor->processBlock(buffer, midi);
        if (step % 9 == 0)
            processor->reset();
        processor->getDspHost()->activeEngine().meterMessaging->postDataArray(values, 2);

        // The editor's writes: state slots, pairs, element states.
        host.setLanguage(step % 12);
        host.setTheme(step % 2);
        host.setMetering(step % 3 != 0);
        host.setHighlightedElement(step % 5 == 0 ? -1 : kDragged);
        host.setDoubleClickKeyEntry(step % 2);
        host.exchangeParameterPair(static_cast<std::size_t>(step) % 48,
                                   {static_cast<float>(step % 10) / 10.0f, 0.5f});
        host.setElementParameterState(3, static_cast<unsigned>(step) % 48, (step & 1) != 0);

        runTicks(1);
        Access::openGLContext(*editor).triggerRepaint();

        // A press, drags and a release on the panel while that frame runs,
        // with nothing else between the two threads: only the host's mutex
        // orders the mouse's work against the frame's.
        auto const at = *free + juce::Point<float>(static_cast<float>(step % 5), 0.0f);
        mouse(at, 0);
        mouse(at, juce::ModifierKeys::leftButtonModifier);
        for (int drag = 1; drag <= 8; ++drag)
            mouse(at + juce::Point<float>(static_cast<float>(drag), 1.0f), juce::ModifierKeys::leftButtonModifier);
        mouse(at + juce::Point<float>(8.0f, 1.0f), 0);
        runMessageLoop(1);
    }
    ASSERT_GE(hook.frames(), framesBefore + kFrames) << "too few frames overlapped the message thread's work";

    // The last language reaches the panel's elements.
    host.setLanguage(7);
    bool const applied = waitFor([&] {
        Access::openGLContext(*editor).triggerRepaint();
        std::lock_guard const lock(host.mMutex);
        auto* const panel = host.panel();
        return panel != nullptr && panel->mElements.front()->mLanguage == 7;
    }, 30000);
    EXPECT_TRUE(applied);
    EXPECT_GT(records->load(), 0) << "no meter record reached the panel";
    parameter(kDragged).removeListener(&gestures);
    EXPECT_GT(gestures.begins, 0) << "no drag reached the parameter";
    EXPECT_EQ(gestures.ends, gestures.begins);
    EXPECT_EQ(parameter(kDragged).gestureCounts[0], 0) << "a drag left its gesture open";
}

} // namespace sketch_host_editor_threads_test
