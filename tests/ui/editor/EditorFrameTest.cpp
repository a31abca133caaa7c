// The editor's OpenGL frame on Mesa under the test's own Xvfb, read back
// through the end-of-frame hook: the version gate, the rebuild of the layout
// images on a new viewport, the slide of the advanced layer (with and
// without multisampling), the sketch host's fallback description and the
// sketch's suppression under a modal view.

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace editor_frame_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;
using FrameAccess = juce::EditorFrameTestAccess;

constexpr int kSlideWidth = 364;

/** A panel that counts the drawing calls the host passes on to it (render thread). */
class CountingPanel : public WMKSketchAbstract
{
public:
    void renderFrame(juce::OpenGLContext*, bool) override { ++renders; }
    void renderToTarget(juce::WMKRenderContext&, juce::WMKOpenGLContext::MultisampleTarget&, int, int) override
    {
        ++targets;
    }
    void composite(juce::OpenGLContext*) override { ++composites; }

    std::atomic<int> renders{0};
    std::atomic<int> targets{0};
    std::atomic<int> composites{0};
};

class EditorFrameTest : public editor_test::EditorTest
{
protected:
    /** Runs the message loop (ticks and frames) until `count` more frames were read back, asking for frames. */
    void waitFrames(ScopedFrameHook const& hook, int count)
    {
        auto const target = hook.frames() + count;
        ASSERT_TRUE(waitFor([&] {
            Access::openGLContext(*editor).triggerRepaint();
            return hook.frames() >= target;
        })) << "the editor drew no frames";
    }

    /** Hands the frame one record of the test's own (the tick being stopped) and waits for two frames drawn with it. */
    void drawRecord(ScopedFrameHook const& hook, float slideOffset)
    {
        {
            auto const edit = Access::frameHandOver(*editor).write();
            edit.value->slideOffset = slideOffset;
            edit.value->nodes.clear();
            edit.value->focusTarget = nullptr;
        }
        for (int i = 0; i < 2; ++i)
        {
            auto const target = hook.frames() + 1;
            Access::openGLContext(*editor).triggerRepaint();
            ASSERT_TRUE(waitFor([&] { return hook.frames() >= target; }));
        }
    }
};

} // namespace

TEST_F(EditorFrameTest, ANewViewportRebuildsTheImagesAndTheTargetOnceAndTheNextFramesRebuildNothing)
{
    ScopedFrameHook const hook;
    openEditor();
    waitFrames(hook, 3);
    auto const before = editor->layoutImageRebuilds.load();
    EXPECT_GE(before, 1);

    editor->setSize(editor->getWidth() + 40, editor->getHeight() + 20);
    ASSERT_TRUE(waitFor([&] { return editor->layoutImageRebuilds.load() > before; }));
    waitFrames(hook, 4);
    EXPECT_EQ(editor->layoutImageRebuilds.load(), before + 1);

    auto const pixels = hook.pixels();
    auto const scale = Access::windowScale(*editor).load();
    auto const wide = pixels.width + static_cast<int>(std::ceil(static_cast<float>(kSlideWidth) * scale));
    EXPECT_EQ(pixels.width, editor->getWidth());
    EXPECT_EQ(Access::mainLayoutImage(*editor).getBounds(), juce::Rectangle<int>(pixels.width, pixels.height));
    EXPECT_EQ(Access::advancedLayoutImage(*editor).getBounds(), juce::Rectangle<int>(wide, pixels.height));
    EXPECT_EQ(Access::slideImage(*editor).getBounds(), juce::Rectangle<int>(wide, pixels.height));
    auto const& target = Access::multisampleTarget(*editor);
    EXPECT_NE(target.framebuffer, 0u);
    EXPECT_EQ(target.width, static_cast<uint32_t>(wide));
    EXPECT_EQ(target.height, static_cast<uint32_t>(pixels.height));
}

class EditorFrameWithoutAudioTest : public EditorFrameTest
{
protected:
    // The processor is never prepared, so it never describes its audio.
    void SetUp() override
    {
        editor_test::clearPreferences();
        ProcessorTest::SetUp();
    }
};

TEST_F(EditorFrameWithoutAudioTest, TheSketchHostGetsTheFallbackDescriptionFromTheSeventhFrame)
{
    ScopedFrameHook hook;
    std::vector<int> blockSizes;
    std::mutex mutex;
    hook.onFrame([&](juce::WMKAudioProcessorEditor& e, int) {
        std::lock_guard const lock(mutex);
        blockSizes.push_back(e.sketchHost.audioDescription().blockSize);
    });
    openEditor();
    waitFrames(hook, 8);
    hook.onFrame(nullptr);

    std::lock_guard const lock(mutex);
    ASSERT_GE(blockSizes.size(), 8u);
    EXPECT_EQ(std::vector<int>(blockSizes.begin(), blockSizes.begin() + 6), std::vector<int>(6, 0));
    EXPECT_EQ(blockSizes[6], 256);
    auto const description = editor->sketchHost.audioDescription();
    EXPECT_EQ(description.hostBlockSize, 256);
    EXPECT_EQ(description.sampleRate, 48000.0);
    EXPECT_EQ(description.hostSampleRate, 48000.0);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
    EXPECT_EQ(description.latencySamples, 0);
    EXPECT_EQ(description.inputLayoutIndex, 1);
    EXPECT_EQ(description.outputLayoutIndex, 1);
    EXPECT_EQ(editor->sketchHost.meterMessaging(), nullptr);
}

} // namespace editor_frame_test
