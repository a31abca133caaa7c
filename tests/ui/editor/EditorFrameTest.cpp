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

// In unscaled layout units; image sizes need it multiplied by the window scale.
constexpr int kSlideWidth = 364;

/** A panel that counts the drawing calls the host passes on to it (render thread). */
class CountingPanel : public WMKSketchAbstract
{
public:
    // Atomic because the render thread counts while the test thread reads.
    struct Counts
    {
        std::atomic<int> renders{0};
        std::atomic<int> targets{0};
        std::atomic<int> composites{0};
    };

    explicit CountingPanel(std::shared_ptr<Counts> counts)
        : WMKSketchAbstract({826, 410, false}), mCounts(std::move(counts))
    {
    }
    void renderFrame(juce::OpenGLContext*, float, bool) override { ++mCounts->renders; }
    void renderToTarget(juce::OpenGLContext*, juce::WMKOpenGLContext::MultisampleTarget const* target, int,
                        int) override
    {
        // The conditional yields the counter itself, not a copy, so the increment lands on the
        // chosen one: a call with a multisample target counts as a target pass, one with null as a
        // composite.
        ++(target != nullptr ? mCounts->targets : mCounts->composites);
    }

private:
    std::shared_ptr<Counts> mCounts;
};

using EditorFrameTest = frame_capture::FrameTest;

/** Pixels in columns [x0, x1) where `shifted` differs from `reference` read `shift` pixels further right. */
int mismatches(gl_test::Pixels const& reference, gl_test::Pixels const& shifted, int x0, int x1, int shift)
{
    // Callers must keep x1 + shift within the reference's width. With a shift of 364, column 932
    // of `shifted` is compared with column 1296 of `reference`, with a tolerance of 1.
    int count = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (!frame_capture::pixelNear(reference, x + shift, y, frame_capture::argb(shifted, x, y), 1))
                ++count;
    return count;
}

} // namespace

TEST_F(EditorFrameTest, OnlyOpenGL32AndLaterRendersAndAnOlderContextIsDetachedByTheNextTick)
{
    // State 1 means refused and 2 accepted; 3.1 and 3.2 sit on either side of the limit.
    struct Case
    {
        char const* version;
        int renderState;
    };
    // null: the context's own text (Mesa's 4.5 core profile).
    for (auto const& c : {Case{"2.1 Mesa 22.3.6", 1}, Case{"3.1", 1}, Case{"3.2", 2}, Case{"4.1 Metal - 88", 2},
                          Case{nullptr, 2}})
    {
        SCOPED_TRACE(c.version == nullptr ? "the context's own" : c.version);
        // Must exist before the editor opens, so that the version text is already replaced when
        // the context is checked.
        ScopedFrameHook const hook(c.version);
        openEditor();
        EXPECT_EQ(Access::renderState(*editor).load(), c.renderState);
        runTicks(1);
        // Refusal is recorded first, and the context is detached only by the tick that follows.
        EXPECT_EQ(Access::openGLContext(*editor).isAttached(), c.renderState == 2);
        // A refused context draws nothing, so waiting for frames is only possible in the accepted
        // case.
        if (c.renderState == 2)
            waitFrames(hook, 2);
        else
            EXPECT_EQ(hook.frames(), 0) << "a refused context drew a frame";
        closeEditor();
    }
}

TEST_F(EditorFrameTest, ANewViewportRebuildsTheImagesAndTheTargetOnceAndTheNextFramesRebuildNothing)
{
    ScopedFrameHook const hook;
    openEditor();
    // Lets the images of the first viewport be built before the counter is read as the baseline.
    waitFrames(hook, 3);
    auto const before = editor->layoutImageRebuilds.load();
    EXPECT_GE(before, 1);

    ASSERT_TRUE(editor->applyWindowSize(false, 1.2f));
    ASSERT_TRUE(waitFor([&] { return editor->layoutImageRebuilds.load() > before; }));
    // Four further frames give a rebuild that wrongly repeats per frame time to show up; the count
    // must then be exactly one higher.
    waitFrames(hook, 4);
    EXPECT_EQ(editor->layoutImageRebuilds.load(), before + 1);

    auto const pixels = hook.pixels();
    auto const scale = Access::windowScale(*editor).load();
    // The part for the advanced layer is rounded up on its own: at a window scale of 1.2, 364
    // becomes 436.8 and adds 437 columns.
    auto const wide = pixels.width + static_cast<int>(std::ceil(static_cast<float>(kSlideWidth) * scale));
    EXPECT_EQ(pixels.width, editor->getWidth());
    EXPECT_EQ(Access::mainLayoutImage(*editor).getBounds(), juce::Rectangle<int>(pixels.width, pixels.height));
    EXPECT_EQ(Access::advancedLayoutImage(*editor).getBounds(), juce::Rectangle<int>(wide, pixels.height));
    EXPECT_EQ(Access::slideImage(*editor).getBounds(), juce::Rectangle<int>(wide, pixels.height));
    auto const& target = Access::multisampleTarget(*editor);
    EXPECT_NE(target.framebuffer, 0u);
    // The target is as wide as the slide image, not just the visible frame.
    EXPECT_EQ(target.width, static_cast<uint32_t>(wide));
    EXPECT_EQ(target.height, static_cast<uint32_t>(pixels.height));
}

TEST_F(EditorFrameTest, TheSlideImageMovesLeftByTheOffsetInDevicePixelsWithAndWithoutMultisampling)
{
    gl_test::Pixels multisampled;
    // The multisampled pass runs first because the second pass compares its picture with the one
    // kept from it.
    for (bool const withMultisampling : {true, false})
    {
        SCOPED_TRACE(withMultisampling ? "multisampled target" : "no multisampling: the slide image's own framebuffer");
        ScopedFrameHook const hook;
        editor_test::setPreferences([](juce::WMKUserPrefs& prefs) {
            prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
        });
        // On Linux the context's render scale is the display's, which the desktop's scale factor sets.
        juce::Desktop::getInstance().setGlobalScaleFactor(2.0f);
        openEditor(false);
        // Each lookup returns null, so the multisampling functions cannot be found and the
        // fallback path is taken. This has to be set before the window is shown, which is why the
        // editor was opened without one.
        if (!withMultisampling)
            Access::openGLContext(*editor).entryPointLookup = [](char const*) -> void* { return nullptr; };
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        waitFrames(hook, 2);
        // With the ticks stopped, the offsets passed to drawRecord() are the ones drawn.
        FrameAccess::stopTicks(*editor);
        drawRecord(hook, 0.0f);
        EXPECT_EQ(Access::openGLContext(*editor).getRenderingScale(), 2.0);
        EXPECT_EQ(Access::multisampleTarget(*editor).framebuffer != 0, withMultisampling);
        auto const still = hook.pixels();
        // Half of 364 is 182 layout units, which at a render scale of 2 makes 364 device pixels,
        // the shift compared below.
        drawRecord(hook, -static_cast<float>(kSlideWidth) * 0.5f);
        auto const slid = hook.pixels();
        closeEditor();
        // The scale belongs to the whole desktop, so it is reset before the assertion below can
        // leave the test.
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        gl_test::savePng(withMultisampling ? "editor-slide-offset-0" : "editor-slide-offset-0-no-multisampling", still);
        gl_test::savePng(withMultisampling ? "editor-slide-offset-half-page"
                                           : "editor-slide-offset-half-page-no-multisampling",
                         slid);
        ASSERT_EQ(still.width, 826 * 2);

        // The advanced area right of the main area: the slid frame shows what
        // the still one shows 364 device pixels further right.
        int const x0 = 466 * 2;
        // The range is 932 to 1288; adding the shift of 364 to its end gives 1652, exactly the
        // frame's width, so no read goes past the edge.
        int const x1 = still.width - kSlideWidth;
        EXPECT_EQ(mismatches(still, slid, x0, x1, kSlideWidth), 0);
        // Without the shift the same columns must differ clearly, or an empty area would pass the
        // check above.
        EXPECT_GT(mismatches(still, slid, x0, x1, 0), 1000) << "the area holds too little to see a shift";
        if (withMultisampling)
            multisampled = still;
        else
            EXPECT_EQ(mismatches(multisampled, still, x0, still.width, 0), 0)
                << "without multisampling the advanced layer must show as with it";
        editor_test::clearPreferences();
    }
}

class EditorFrameWithoutAudioTest : public EditorFrameTest
{
protected:
    // The processor is never prepared, so it never describes its audio.
    void SetUp() override
    {
        editor_test::clearPreferences();
        // Calls ProcessorTest directly and so skips the set-up of the classes between.
        ProcessorTest::SetUp();
    }
};

TEST_F(EditorFrameWithoutAudioTest, TheSketchHostGetsTheFallbackDescriptionFromTheSeventhFrame)
{
    ScopedFrameHook hook;
    std::vector<int> blockSizes;
    std::mutex mutex;
    // Runs on the render thread, hence the mutex around the vector.
    hook.onFrame([&](juce::WMKAudioProcessorEditor& e, int) {
        std::lock_guard const lock(mutex);
        blockSizes.push_back(e.sketchHost.audioDescription().blockSize);
    });
    openEditor();
    waitFrames(hook, 8);
    // The callback refers to locals that are destroyed before the hook, so it is removed first.
    hook.onFrame(nullptr);

    std::lock_guard const lock(mutex);
    ASSERT_GE(blockSizes.size(), 8u);
    // Entries 0 to 5 are the first six frames, still without a description; entry 6 is the
    // seventh.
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

TEST_F(EditorFrameTest, AnOpenModalViewStopsTheSketchButNotTheLayoutLayersAndComponents)
{
    ScopedFrameHook const hook;
    // The counts outlive the panels the editor builds.
    auto const counted = std::make_shared<CountingPanel::Counts>();
    // Replaced before the editor opens, so that the editor builds the counting panel.
    makePanel = [counted](QVLSketch::VisualParams const&, WMSketchAudioParams const&, MeterMessaging*) {
        return std::make_unique<CountingPanel>(counted);
    };
    openEditor();
    auto& counts = *counted;
    waitFrames(hook, 3);
    EXPECT_GT(counts.renders.load(), 0);
    EXPECT_GT(counts.targets.load(), 0);
    EXPECT_GT(counts.composites.load(), 0);
    auto const open = hook.pixels();

    // Storing the state directly, without opening a view, leaves nothing new on screen that could
    // change the picture.
    Access::modalState(*editor).store(juce::WMKAudioProcessorEditor::modalPresetBrowser);
    waitFrames(hook, 2); // a frame under way may still have seen state 0
    auto const renders = counts.renders.load();
    auto const targets = counts.targets.load();
    auto const composites = counts.composites.load();
    waitFrames(hook, 3);
    // Equal counts over three more frames show that all three kinds of call have stopped.
    EXPECT_EQ(counts.renders.load(), renders);
    EXPECT_EQ(counts.targets.load(), targets);
    EXPECT_EQ(counts.composites.load(), composites);

    auto const covered = hook.pixels();
    gl_test::savePng("editor-modal-state-without-sketch", covered);
    ASSERT_EQ(covered.width, open.width);
    // The counting panel draws nothing itself, so the frames with and without it have to match.
    EXPECT_EQ(mismatches(open, covered, 0, open.width, 0), 0) << "layout layers and components must still show";
    // Compares the frame with itself one pixel further right, ending one column early to stay
    // inside; a uniform frame would give no differences.
    EXPECT_GT(mismatches(open, open, 0, open.width - 1, 1), 1000) << "the frame holds too little to compare";
    Access::modalState(*editor).store(juce::WMKAudioProcessorEditor::modalNone);
}

} // namespace editor_frame_test
