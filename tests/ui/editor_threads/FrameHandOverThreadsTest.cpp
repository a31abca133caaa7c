// The tick's hand-over of its node list to the editor's render thread, with
// both threads running for real: JUCE's OpenGL context on Mesa under the
// test's own Xvfb draws frames while the message thread ticks and publishes,
// and no frame may draw an older node list than the frame before it. Part of
// the ThreadSanitizer stage.

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/toolkit/WMKComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace frame_hand_over_threads_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using FrameAccess = juce::EditorFrameTestAccess;
using FrameHandOverThreadsTest = editor_test::EditorTest;
} // namespace

TEST_F(FrameHandOverThreadsTest, AFrameNeverDrawsAnOlderNodeListThanTheFrameBefore)
{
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
    auto const end = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < end && added.size() < 400)
    {
        added.push_back(std::make_unique<juce::WMKComponent>());
        added.back()->setBounds(static_cast<int>(added.size() % 100), 2, 1, 1);
        editor->addAndMakeVisible(*added.back());
        runTicks(1);
        runMessageLoop(1);
    }
    runTicks(1);
    runMessageLoop(200);
    hook.onFrame(nullptr);
    std::vector<juce::WMKSkiaComponent::RenderNode> last;
    QVLChecked<juce::Rectangle<float>> noClip;
    juce::WMKSkiaComponent::collectRenderNodes(last, *editor, noClip);
    for (auto& widget : added)
        editor->removeChildComponent(widget.get());
    runTicks(1);

    std::lock_guard const lock(mutex);
    ASSERT_GT(drawn.size(), 10u) << "too few frames overlapped the ticks";
    for (std::size_t i = 1; i < drawn.size(); ++i)
        ASSERT_GE(drawn[i], drawn[i - 1]) << "frame " << i << " drew an older list";
    EXPECT_EQ(drawn.back(), last.size()) << "the last frames must draw the last list";
}

} // namespace frame_hand_over_threads_test
