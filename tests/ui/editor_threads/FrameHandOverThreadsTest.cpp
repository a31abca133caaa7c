// The tick's hand-over of its node list to the editor's render thread, with
// both threads running for real: JUCE's OpenGL context on Mesa under the
// test's own Xvfb draws frames while the message thread ticks and publishes,
// and no frame may draw an older node list than the frame before it. Part of
// the ThreadSanitizer stage.

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/toolkit/core/WMKComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace frame_hand_over_threads_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using FrameAccess = juce::EditorFrameTestAccess;
using FrameHandOverThreadsTest = editor_test::EditorTest;
using Access = juce::EditorTestAccess;
/** Frames drawn while the ticks publish (a few seconds under ThreadSanitizer). */
constexpr std::size_t kFrames = 12;
} // namespace

TEST_F(FrameHandOverThreadsTest, AFrameNeverDrawsAnOlderNodeListThanTheFrameBefore)
{
    // Mesa's shader cache writes on threads of its own, which synchronise
    // with the driver out of ThreadSanitizer's sight; without the cache the
    // driver starts none (llvmpipe's rasteriser threads are off already).
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    frame_capture::ScopedFrameHook hook;
    std::mutex mutex;
    std::vector<std::size_t> drawn;
    hook.onFrame([&](juce::WMKAudioProcessorEditor& e, int) {
        std::lock_guard const lock(mutex);
        drawn.push_back(FrameAccess::drawnFrame(e)->nodes.size());
    });
    openEditor();

    // Each tick publishes one more top-level node than the tick before: a
    // list's length tells which tick published it.
    std::vector<std::unique_ptr<juce::WMKComponent>> added;
    auto const framesSoFar = [&] {
        std::lock_guard const lock(mutex);
        return drawn.size();
    };
    auto const end = juce::Time::getMillisecondCounter() + 60000;
    while (juce::Time::getMillisecondCounter() < end && (framesSoFar() < kFrames || added.size() < 50))
    {
        if (added.size() < 400)
        {
            added.push_back(std::make_unique<juce::WMKComponent>());
            added.back()->setBounds(static_cast<int>(added.size() % 100), 2, 1, 1);
            editor->addAndMakeVisible(*added.back());
        }
        runTicks(1);
        Access::openGLContext(*editor).triggerRepaint();
        runMessageLoop(1);
    }
    runTicks(1);
    std::vector<juce::WMKSkiaComponent::RenderNode> last;
    QVLChecked<juce::Rectangle<float>> noClip;
    juce::WMKSkiaComponent::collectRenderNodes(last, *editor, noClip);
    bool const lastDrawn = waitFor([&] {
        Access::openGLContext(*editor).triggerRepaint();
        std::lock_guard const lock(mutex);
        return !drawn.empty() && drawn.back() == last.size();
    }, 30000);
    hook.onFrame(nullptr);
    for (auto& widget : added)
        editor->removeChildComponent(widget.get());
    runTicks(1);

    std::lock_guard const lock(mutex);
    ASSERT_GE(drawn.size(), kFrames) << "too few frames overlapped the ticks";
    for (std::size_t i = 1; i < drawn.size(); ++i)
        ASSERT_GE(drawn[i], drawn[i - 1]) << "frame " << i << " drew an older list";
    EXPECT_TRUE(lastDrawn) << "the last frames must draw the last list";
}

} // namespace frame_hand_over_threads_test
