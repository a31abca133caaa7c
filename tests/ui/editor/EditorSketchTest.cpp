// The real editor with panels of the test's own: the order in which its frame
// calls the sketch host, the fallback panel of the seventh frame, what the
// elements look like in the window (device pixels at window scale 1 and 2,
// premultiplied blending, byte order, dimming, pane target against
// framebuffer 0), and the meters after the editor was hidden and shown again
// or after the panel threw. Frames are read back through the end-of-frame
// hook and saved under the build folder's test-images.

#include "definitions/WMKDisplayDefinition.h"
#include "engine/handover/MeterMessaging.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor_sketch_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;
using FrameAccess = juce::EditorFrameTestAccess;

/** The meter id whose records are number arrays. */
constexpr std::uint32_t kDataArrayMeter = 8;

/** An element whose one layer is filled with a colour (drawColor: the layer holds it premultiplied). */
class FillElement : public QVLSketch
{
public:
    FillElement(int id, SkColor colour) : QVLSketch(id)
    {
        defineSkiaDrawLayer(0, [colour](SkCanvas* canvas) { canvas->drawColor(colour); });
    }
};

/** What the panels of one test share with it: their calls in order, and what they were built with. */
struct Shared
{
    void note(std::string line)
    {
        std::lock_guard const lock(mutex);
        if (logging)
            lines.push_back(std::move(line));
    }
    std::vector<std::string> taken()
    {
        std::lock_guard const lock(mutex);
        return lines;
    }

    std::mutex mutex;
    std::vector<std::string> lines;
    bool logging = false;
    std::atomic<int> builds{0};
    std::atomic<int> records{0};
    std::atomic<int> framesAtLastBuild{-1};
    std::atomic<bool> lastBuildHadTransport{false};
    WMSketchAudioParams lastDescription;  // under mutex
    /** The next update throws once. */
    std::atomic<bool> throwInUpdate{false};
    /** The elements' colours; set before the editor opens. */
    std::vector<std::pair<int, SkColor>> fills;
};

/**
    A panel of fill elements that logs its frame steps and counts the meter
    records handed to it; it draws as every panel does.
*/
class SeenPanel : public WMKSketchAbstract
{
public:
    SeenPanel(QVLSketch::VisualParams const& visual, std::shared_ptr<Shared> shared, MeterMessaging* transport)
        : WMKSketchAbstract(visual), mShared(std::move(shared))
    {
        for (auto const& [id, colour] : mShared->fills)
            addElement(std::make_shared<FillElement>(id, colour));
        if (transport != nullptr)
            transport->addDataArrayConsumer(
                kDataArrayMeter,
                [shared = mShared](MeterData const&) {
                    ++shared->records;
                    shared->note("meter");
                },
                2);
    }

    void update(float) override
    {
        mShared->note("update");
        if (mShared->throwInUpdate.exchange(false))
            throw std::runtime_error("update failed");
    }
    void renderToTarget(juce::OpenGLContext* context, juce::WMKOpenGLContext::MultisampleTarget const* target,
                        int minDrawOrder, int maxDrawOrder) override
    {
        mShared->note(target != nullptr ? "pane" : "main");
        WMKSketchAbstract::renderToTarget(context, target, minDrawOrder, maxDrawOrder);
    }

private:
    std::shared_ptr<Shared> mShared;
};

class EditorSketchTest : public frame_capture::FrameTest
{
protected:
    void TearDown() override
    {
        editor_test::EditorTest::TearDown();
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        editor_test::clearPreferences();
    }

    /** The editor's panels are SeenPanels sharing `shared`; the hook's frame count is noted at each build. */
    void useSeenPanels(ScopedFrameHook const& hook)
    {
        makePanel = [shared = shared, &hook](QVLSketch::VisualParams const& visual,
                                             WMSketchAudioParams const& description, MeterMessaging* transport) {
            {
                std::lock_guard const lock(shared->mutex);
                shared->lastDescription = description;
                if (shared->logging)
                    shared->lines.push_back("build");
            }
            shared->framesAtLastBuild.store(hook.frames());
            shared->lastBuildHadTransport.store(transport != nullptr);
            ++shared->builds;
            return std::make_unique<SeenPanel>(visual, shared, transport);
        };
    }

    /** Asks for frames, posting one meter record (as the audio thread would) before each, until `done` holds. */
    bool postUntil(std::function<bool()> const& done)
    {
        float const values[2] = {1.0f, 64.0f};
        return waitFor([&] {
            processor->getDspHost()->activeEngine().meterMessaging->postDataArray(values, 2);
            Access::openGLContext(*editor).triggerRepaint();
            return done();
        });
    }

    /**
        Opens the editor on screen with the advanced pane open and stops its
        tick. Dark, so that blends over the layout stand apart from white.
    */
    void openWithPane(ScopedFrameHook const& hook, bool multisampled = true)
    {
        editor_test::setPreferences([](juce::WMKUserPrefs& prefs) {
            prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
            prefs.mDarkMode.set(juce::WMKUserPrefs::DarkMode::On);
        });
        openEditor(false);
        if (!multisampled)
            Access::openGLContext(*editor).entryPointLookup = [](char const*) -> void* { return nullptr; };
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        waitFrames(hook, 3);
        FrameAccess::stopTicks(*editor);
    }

    /** The frame drawn with a record of the test's own: the page strip at slideOffset, no components, no ring. */
    gl_test::Pixels drawAt(ScopedFrameHook const& hook, float slideOffset)
    {
        drawRecord(hook, slideOffset, 3);
        return hook.pixels();
    }

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

/** A frame's pixel as 0xAARRGGBB. */
std::uint32_t at(gl_test::Pixels const& frame, int x, int y) { return frame_capture::argb(frame, x, y); }

/** c channel by channel the given share of the way from `from` to `to` (alpha opaque). */
std::uint32_t between(std::uint32_t from, std::uint32_t to, float share)
{
    std::uint32_t result = 0xff000000u;
    for (int shift : {0, 8, 16})
    {
        float const a = static_cast<float>((from >> shift) & 0xffu);
        float const b = static_cast<float>((to >> shift) & 0xffu);
        result |= static_cast<std::uint32_t>(std::lround(a + (b - a) * share)) << shift;
    }
    return result;
}

/** The device-pixel rectangle of a panel rectangle at a scale, moved by dx panel points. */
juce::Rectangle<int> devicePixels(WMKDisplayDefinition::Bounds const& b, float scale, float dx = 0.0f)
{
    auto const x0 = static_cast<int>(std::floor((b.x + dx) * scale));
    auto const y0 = static_cast<int>(std::floor(b.y * scale));
    auto const x1 = static_cast<int>(std::ceil((b.x + dx + b.width) * scale));
    auto const y1 = static_cast<int>(std::ceil((b.y + b.height) * scale));
    return {x0, y0, x1 - x0, y1 - y0};
}

/**
    One pixel inside each corner of r shows `fill`; one pixel outside each
    edge shows what the reference frame (without a panel) shows there.
*/
void expectFilled(gl_test::Pixels const& seen, gl_test::Pixels const& reference, juce::Rectangle<int> r,
                  std::uint32_t fill, char const* what)
{
    SCOPED_TRACE(what);
    for (auto const& p : {r.getTopLeft() + juce::Point<int>(1, 1), r.getTopRight() + juce::Point<int>(-2, 1),
                          r.getBottomLeft() + juce::Point<int>(1, -2), r.getBottomRight() + juce::Point<int>(-2, -2)})
        EXPECT_TRUE(frame_capture::pixelNear(seen, p.x, p.y, fill, 2));
    int const midX = r.getCentreX();
    int const midY = r.getCentreY();
    for (auto const& p : {juce::Point<int>(r.getX() - 1, midY), juce::Point<int>(r.getRight(), midY),
                          juce::Point<int>(midX, r.getY() - 1), juce::Point<int>(midX, r.getBottom())})
    {
        if (p.x >= 0 && p.y >= 0 && p.x < seen.width && p.y < seen.height)
        {
            EXPECT_TRUE(frame_capture::pixelNear(seen, p.x, p.y, at(reference, p.x, p.y), 2));
        }
    }
}

WMKDisplayDefinition::Bounds boundsOf(int id) { return displayDefinitions.at(id).bounds; }

constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kGreen = 0xff00ff00u;
constexpr std::uint32_t kBlue = 0xff0000ffu;
constexpr std::uint32_t kYellow = 0xffffff00u;
constexpr std::uint32_t kWhite = 0xffffffffu;

} // namespace

TEST_F(EditorSketchTest, TheFrameCallsTheHostInOrderFromTheUpdateToTheMainPass)
{
    ScopedFrameHook hook;
    useSeenPanels(hook);
    shared->fills = {{0, SK_ColorRED}};
    {
        std::lock_guard const lock(shared->mutex);
        shared->logging = true;
    }
    hook.onFrame([shared = shared](juce::WMKAudioProcessorEditor&, int) { shared->note("end"); });
    openEditor();
    ASSERT_TRUE(postUntil([&] { return shared->records.load() >= 3 && hook.frames() >= 5; }));
    hook.onFrame(nullptr);

    // Each frame: the rebuild (first frame only), the meter drain, the
    // panel's frame step, the pane pass, the main pass.
    auto const lines = shared->taken();
    std::vector<std::vector<std::string>> frames(1);
    for (auto const& line : lines)
    {
        if (line == "end")
            frames.emplace_back();
        else
            frames.back().push_back(line);
    }
    frames.pop_back();
    ASSERT_GE(frames.size(), 5u);
    ASSERT_FALSE(frames.front().empty());
    EXPECT_EQ(frames.front().front(), "build");
    frames.front().erase(frames.front().begin());
    // The first frame that draws the window has not drawn the panel yet.
    if (frames.front().empty())
        frames.erase(frames.begin());
    int withMeters = 0;
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        auto const& frame = frames[f];
        std::size_t i = 0;
        while (i < frame.size() && frame[i] == "meter")
            ++i;
        withMeters += i > 0 ? 1 : 0;
        EXPECT_EQ(std::vector<std::string>(frame.begin() + static_cast<long>(i), frame.end()),
                  (std::vector<std::string>{"update", "pane", "main"}))
            << "frame " << f;
    }
    EXPECT_GT(withMeters, 0) << "no frame drained a record";
    EXPECT_EQ(shared->builds.load(), 1);
}

class EditorSketchWithoutAudioTest : public EditorSketchTest
{
protected:
    // The processor is never prepared, so it never describes its audio.
    void SetUp() override
    {
        editor_test::clearPreferences();
        ProcessorTest::SetUp();
    }
};

TEST_F(EditorSketchWithoutAudioTest, WithoutADescriptionTheSeventhFrameBuildsAPanelThatShows)
{
    ScopedFrameHook hook;
    useSeenPanels(hook);
    shared->fills = {{0, SK_ColorRED}, {4, SK_ColorGREEN}};
    gl_test::Pixels withoutPanel;
    std::mutex mutex;
    hook.onFrame([&](juce::WMKAudioProcessorEditor&, int frame) {
        std::lock_guard const lock(mutex);
        if (frame == 6)
            withoutPanel = frame_capture::frameLog().pixels;
    });
    openEditor();
    waitFrames(hook, 10);
    hook.onFrame(nullptr);

    EXPECT_EQ(shared->builds.load(), 1);
    EXPECT_EQ(shared->framesAtLastBuild.load(), 6) << "built in another frame than the seventh";
    EXPECT_FALSE(shared->lastBuildHadTransport.load());
    {
        std::lock_guard const lock(shared->mutex);
        auto const& d = shared->lastDescription;
        EXPECT_EQ(d.blockSize, 256);
        EXPECT_EQ(d.hostBlockSize, 256);
        EXPECT_EQ(d.sampleRate, 48000.0);
        EXPECT_EQ(d.hostSampleRate, 48000.0);
        EXPECT_EQ(d.numInputChannels, 2);
        EXPECT_EQ(d.numOutputChannels, 2);
        EXPECT_EQ(d.latencySamples, 0);
        EXPECT_EQ(d.inputLayoutIndex, 1);
        EXPECT_EQ(d.outputLayoutIndex, 1);
    }

    // The frames are drawn with the controls on top: the probes keep away from them.
    FrameAccess::stopTicks(*editor);
    auto const seen = drawAt(hook, 0.0f);
    gl_test::savePng("editor-sketch-fallback-panel", seen);
    std::lock_guard const lock(mutex);
    gl_test::savePng("editor-sketch-before-fallback-panel", withoutPanel);
    ASSERT_EQ(seen.width, withoutPanel.width);
    expectFilled(seen, withoutPanel, devicePixels(boundsOf(4), 1.0f), kGreen, "sidebar element");
    // The input meter's rectangle touches the window's top and left edges.
    auto const meter = devicePixels(boundsOf(0), 1.0f);
    EXPECT_TRUE(frame_capture::pixelNear(seen, meter.getRight() - 2, meter.getBottom() - 2, kRed, 2));
    EXPECT_TRUE(frame_capture::pixelNear(seen, 0, 0, kRed, 2));
}

TEST_F(EditorSketchTest, ElementsFillTheirRectanglesInDevicePixelsBlendedPremultipliedAndDimmed)
{
    // Input meter red, output meter white at half alpha, gain meter white
    // (dimmed), sidebar green, the two filter displays blue and yellow.
    shared->fills = {{0, SK_ColorRED},   {1, SkColorSetARGB(128, 255, 255, 255)}, {2, SK_ColorWHITE},
                     {4, SK_ColorGREEN}, {6, SK_ColorBLUE},                     {10, SkColorSetARGB(255, 255, 255, 0)}};
    for (float const scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(testing::Message() << "window scale " << scale);
        auto const name = [&](char const* what) {
            return std::string("editor-sketch-") + what + (scale == 2.0f ? "-scale-2" : "");
        };
        juce::Desktop::getInstance().setGlobalScaleFactor(scale);

        // Without a panel (the editor's own, which has no elements).
        gl_test::Pixels reference, referenceSecondPage;
        {
            ScopedFrameHook hook;
            makePanel = nullptr;
            openWithPane(hook);
            reference = drawAt(hook, 0.0f);
            referenceSecondPage = drawAt(hook, -364.0f);
            closeEditor();
        }
        ScopedFrameHook hook;
        useSeenPanels(hook);
        openWithPane(hook);
        // The gain meter's element is dimmed from the next frame on.
        editor->sketchHost.setElementParameterState(2, 13, true);
        auto const seen = drawAt(hook, 0.0f);
        auto const secondPage = drawAt(hook, -364.0f);
        closeEditor();
        gl_test::savePng(name("without-panel"), reference);
        gl_test::savePng(name("elements"), seen);
        gl_test::savePng(name("elements-second-page"), secondPage);
        ASSERT_EQ(seen.width, static_cast<int>(826 * scale));
        ASSERT_EQ(reference.width, seen.width);

        expectFilled(seen, reference, devicePixels(boundsOf(4), scale), kGreen, "sidebar, green");
        expectFilled(seen, reference, devicePixels(boundsOf(6), scale), kBlue, "ladder filter display, blue");
        expectFilled(secondPage, referenceSecondPage, devicePixels(boundsOf(10), scale, -364.0f), kYellow,
                     "emphasis display on the second page, yellow");
        // The input meter touches the window's top and left edges: its other edges are probed.
        auto const meter = devicePixels(boundsOf(0), scale);
        EXPECT_TRUE(frame_capture::pixelNear(seen, 0, 0, kRed, 2)) << "red must read back as red";
        EXPECT_TRUE(frame_capture::pixelNear(seen, meter.getRight() - 2, meter.getBottom() - 2, kRed, 2));
        EXPECT_TRUE(frame_capture::pixelNear(seen, meter.getRight(), meter.getCentreY(),
                                             at(reference, meter.getRight(), meter.getCentreY()), 2));

        // White at alpha 0.5 lands halfway; a dimmed opaque white 40 % of the way.
        auto const output = devicePixels(boundsOf(1), scale).getCentre();
        EXPECT_TRUE(frame_capture::pixelNear(seen, output.x, output.y,
                                             between(at(reference, output.x, output.y), kWhite, 128.0f / 255.0f), 2));
        auto const gain = devicePixels(boundsOf(2), scale).getCentre();
        EXPECT_TRUE(frame_capture::pixelNear(seen, gain.x, gain.y,
                                             between(at(reference, gain.x, gain.y), kWhite, 102.0f / 255.0f), 2));
    }
}

TEST_F(EditorSketchTest, ThePanesElementsGoOnlyIntoThePanesTargetAndTheOthersOnlyIntoTheWindow)
{
    shared->fills = {{0, SK_ColorRED}, {6, SK_ColorBLUE}};
    for (bool const multisampled : {true, false})
    {
        SCOPED_TRACE(multisampled ? "multisampled pane target" : "the slide image's own framebuffer");
        ScopedFrameHook hook;
        useSeenPanels(hook);
        // Render thread: what the pane's pass left in the slide image.
        gl_test::Pixels slide;
        std::mutex mutex;
        hook.onFrame([&](juce::WMKAudioProcessorEditor& e, int) {
            auto* const frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(Access::slideImage(e));
            if (frameBuffer == nullptr)
                return;
            juce::gl::glBindFramebuffer(juce::gl::GL_FRAMEBUFFER, frameBuffer->getFrameBufferID());
            auto pixels = gl_test::readPixels(0, 0, Access::slideImage(e).getWidth(), Access::slideImage(e).getHeight());
            juce::gl::glBindFramebuffer(juce::gl::GL_FRAMEBUFFER, 0);
            std::lock_guard const lock(mutex);
            slide = std::move(pixels);
        });
        // Half a page on: the display moves 182 points left in the window, a
        // picture drawn into the window directly would not.
        openWithPane(hook, multisampled);
        auto const window = drawAt(hook, -182.0f);
        hook.onFrame(nullptr);
        closeEditor();
        std::lock_guard const lock(mutex);
        gl_test::savePng(multisampled ? "editor-sketch-slide-image" : "editor-sketch-slide-image-no-multisampling",
                         slide);
        gl_test::savePng(multisampled ? "editor-sketch-half-page" : "editor-sketch-half-page-no-multisampling",
                         window);
        ASSERT_GT(slide.width, 0);

        auto const display = devicePixels(boundsOf(6), 1.0f);
        auto const meter = devicePixels(boundsOf(0), 1.0f);
        // In the slide image the display sits at its panel place; the meter is not there.
        EXPECT_TRUE(frame_capture::pixelNear(slide, display.getCentreX(), display.getCentreY(), kBlue, 2));
        EXPECT_FALSE(frame_capture::pixelNear(slide, meter.getCentreX(), meter.getCentreY(), kRed, 40));
        // In the window the meter shows; the display only where the slide brings it.
        EXPECT_TRUE(frame_capture::pixelNear(window, meter.getCentreX(), meter.getCentreY(), kRed, 2));
        EXPECT_TRUE(frame_capture::pixelNear(window, display.getX() - 182 + 250, display.getCentreY(), kBlue, 2));
        EXPECT_FALSE(frame_capture::pixelNear(window, display.getRight() - 20, display.getCentreY(), kBlue, 40));
    }
}

TEST_F(EditorSketchTest, AfterTheEditorIsHiddenAndShownAgainPostedBlocksReachTheRebuiltPanelsConsumers)
{
    ScopedFrameHook hook;
    useSeenPanels(hook);
    openEditor();
    ASSERT_TRUE(postUntil([&] { return shared->records.load() > 0; }));
    EXPECT_EQ(shared->builds.load(), 1);

    // Hiding closes the editor's context; showing makes a new one.
    editor->setVisible(false);
    runMessageLoop(50);
    auto const seenBefore = shared->records.load();
    editor->setVisible(true);
    ASSERT_TRUE(postUntil([&] { return shared->records.load() > seenBefore; }))
        << "no record reached a consumer after the editor was shown again";
    EXPECT_EQ(shared->builds.load(), 2);
    EXPECT_TRUE(shared->lastBuildHadTransport.load());
}

TEST_F(EditorSketchTest, APanelWhoseUpdateThrowsIsRebuiltWithTheProcessorsDescriptionAndMeters)
{
    ScopedFrameHook hook;
    useSeenPanels(hook);
    shared->fills = {{4, SK_ColorGREEN}};
    openEditor();
    ASSERT_TRUE(postUntil([&] { return shared->records.load() > 0; }));
    auto const published = Access::audioDescription(*editor);

    shared->throwInUpdate.store(true);
    ASSERT_TRUE(waitFor([&] {
        Access::openGLContext(*editor).triggerRepaint();
        return shared->builds.load() == 2;
    })) << "the dropped panel was not built again";
    EXPECT_TRUE(shared->lastBuildHadTransport.load());
    {
        std::lock_guard const lock(shared->mutex);
        EXPECT_EQ(shared->lastDescription.blockSize, published.blockSize);
        EXPECT_EQ(shared->lastDescription.sampleRate, published.sampleRate);
    }
    auto const seenBefore = shared->records.load();
    ASSERT_TRUE(postUntil([&] { return shared->records.load() > seenBefore; }));

    // The frames went on drawing the rest of the window all along, and draw the new panel.
    waitFrames(hook, 3);
    EXPECT_EQ(Access::renderState(*editor).load(), 2);
    auto const seen = hook.pixels();
    gl_test::savePng("editor-sketch-rebuilt-after-a-failure", seen);
    auto const sidebar = devicePixels(boundsOf(4), 1.0f);
    EXPECT_TRUE(frame_capture::pixelNear(seen, sidebar.getX() + 1, sidebar.getY() + 1, kGreen, 2));
}

} // namespace editor_sketch_test
