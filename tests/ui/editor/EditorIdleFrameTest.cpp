// Frames drawn only when they would show something new: the real editor on
// screen, its tick driven by hand and each frame it asks for read back. With
// nothing moving no tick asks for a frame; each kind of change asks for the
// frames it needs and leaves a picture equal to one drawn afresh.

#include "product/chain/QVL0047EngineFactory.h"
#include "tests/support/PacedSinePlayer.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/panel/QVL0047WMKSketch.h"
#include "ui/toolkit/core/WMKComponent.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editor_idle_frame_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;
using FrameAccess = juce::EditorFrameTestAccess;

constexpr std::uint32_t kAdvPage = 42;

/** Raises the dirty flag of every painted component below `parent`. */
void markAllDirty(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* painted = dynamic_cast<juce::WMKSkiaComponent*>(child))
            painted->scaffold->dirty.store(true);
        markAllDirty(*child);
    }
}

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** Pixels of two frames whose channels differ by more than `tolerance`. */
int differingPixels(gl_test::Pixels const& a, gl_test::Pixels const& b, int tolerance = 2)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height + 1;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!frame_capture::pixelNear(a, x, y, frame_capture::argb(b, x, y), tolerance))
                ++count;
    return count;
}

class EditorIdleFrameTest : public frame_capture::FrameTest
{
protected:
    /** Opens the editor on screen with the advanced pane open and takes the tick over. */
    void openStill(ScopedFrameHook& hook)
    {
        hook.onFrame([this](juce::WMKAudioProcessorEditor&, int) { lastFrameEnd.store(steadyNanoseconds()); });
        editor_test::setPreferences([](juce::WMKUserPrefs& prefs) {
            prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
        });
        openEditor();
        waitFrames(hook, 2);
        FrameAccess::stopTicks(*editor);
    }

    /**
        Ticks by hand, each tick followed by the frame it asked for, until
        three ticks in a row ask for none: the frames drawn meanwhile (JUCE
        draws one of its own when a component repaints), or -1 when a frame
        never came or the editor did not settle within `limit` ticks.
    */
    int framesUntilSettled(ScopedFrameHook const& hook, int limit = 400)
    {
        auto const first = hook.frames();
        int quietTicks = 0;
        for (int tick = 0; tick < limit && quietTicks < 3; ++tick)
        {
            // A tick leaves what a frame under way has taken, and a frame that began within 4 ms, to a later tick.
            waitFor([&] {
                auto const start = Access::lastFrameStart(*editor).load();
                return start <= lastFrameEnd.load() && steadyNanoseconds() - start > 5'000'000;
            });
            auto const asked = editor->frameRequests.load();
            auto const drawn = hook.frames();
            runTicks(1);
            if (editor->frameRequests.load() == asked)
            {
                ++quietTicks;
                continue;
            }
            quietTicks = 0;
            if (!waitFor([&] { return hook.frames() > drawn; }))
                return -1;
        }
        return quietTicks == 3 ? hook.frames() - first : -1;
    }

    /** When the last frame read back ended (render thread writes). */
    std::atomic<std::int64_t> lastFrameEnd{0};

    /** A frame with every painter, both layout layers and the visual panel drawn again from scratch. */
    gl_test::Pixels freshFrame(ScopedFrameHook const& hook)
    {
        markAllDirty(*editor);
        Access::layoutLayersDirty(*editor).store(true);
        {
            std::lock_guard const lock(editor->sketchHost.mMutex);
            if (auto* panel = editor->sketchHost.panel())
                panel->requestFullRefresh();
        }
        EXPECT_GE(framesUntilSettled(hook), 1);
        return hook.pixels();
    }
};

/** The editor over the product's processor and panel, fed from a paced player. */
class EditorIdleProductPanelTest : public EditorIdleFrameTest
{
protected:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 512;

    void SetUp() override
    {
        editor_test::clearPreferences();
        processor = std::make_unique<juce::WMKAudioProcessor>(qvl0047EngineFactory(), "");
        prepare(kSampleRate, kBlockSize);
        makePanel = QVL0047WMKSketch::factory();
    }

    /** Frames drawn while the message loop (the editor's own ticks) runs for `milliseconds`. */
    int framesDuring(ScopedFrameHook const& hook, int milliseconds)
    {
        auto const first = hook.frames();
        waitFor([] { return false; }, milliseconds);
        return hook.frames() - first;
    }
};

struct ChangeCase
{
    char const* name;
    std::function<void(juce::WMKAudioProcessorEditor&)> change;
    int fewestFrames;
    int mostFrames;
};

} // namespace

TEST_F(EditorIdleFrameTest, NothingMovingAsksForNoFrameOnceSettled)
{
    ScopedFrameHook hook;
    openStill(hook);
    ASSERT_GE(framesUntilSettled(hook), 0) << "the opened editor never settled";

    auto const asked = editor->frameRequests.load();
    auto const drawn = hook.frames();
    for (int tick = 0; tick < 120; ++tick)
    {
        runTicks(1);
        waitFor([] { return false; }, 2);
    }
    EXPECT_EQ(editor->frameRequests.load(), asked) << "ticks asked for frames with nothing moving";
    // JUCE may still draw up to two of its own for window events that arrive late on a busy machine.
    EXPECT_LE(hook.frames() - drawn, 2) << "frames were drawn with nothing moving";
}

TEST_F(EditorIdleFrameTest, EachChangeAsksForTheFramesItNeedsAndEndsOnAFreshPicture)
{
    ScopedFrameHook hook;
    openStill(hook);
    ASSERT_GE(framesUntilSettled(hook), 0) << "the opened editor never settled";
    auto& controls = Access::controls(*editor);
    auto& drive = *controls[1];

    // The most frames a change may take allow for two that JUCE draws of its own
    // accord (a component that repaints, a late window event on a busy machine).
    std::vector<ChangeCase> const cases{
        {"a control's value (painter data and its animations)",
         [&](auto&) { parameter(1).setValueNotifyingHost(parameter(1).getValue() < 0.5f ? 1.0f : 0.0f); }, 1, 40},
        {"a control dimmed (painter data alone, and its fade)",
         [&](auto&) {
             controls[2]->mInactiveFlags.at(0).store(true);
             controls[2]->updateInactiveState();
         },
         1, 60},
        {"a control hidden (the node tree)", [&](auto&) { controls[5]->setVisible(false); }, 1, 3},
        {"a control moved by a pixel (shifted, then repainted at its phase on the fourth frame)",
         [&](auto&) { drive.setTopLeftPosition(drive.getX() + 1, drive.getY()); }, 4, 6},
        {"the page slide (slide offset)", [&](auto&) { setPlainValue(kAdvPage, 1.0f); }, 30, 40},
        {"the focus target", [&](auto& e) { e.sketchHost.grabKeyboardFocus(); }, 1, 3},
        {"the layout layers' rebuild", [&](auto& e) { Access::layoutLayersDirty(e).store(true); }, 1, 3},
        {"the visual panel's state", [&](auto& e) { e.sketchHost.setTheme(1); }, 1, 3},
        {"a parameter pair for the visual panel (its fade)",
         [&](auto& e) { e.sketchHost.exchangeParameterPair(3, {0.25f, 0.5f}); }, 1, 12},
        {"an item for the render thread",
         [&](auto&) { processor->getEditorRings()[1].push([](WMKEditorPort*) {}); }, 1, 3},
        {"input that reached the visual panel", [&](auto& e) { e.sketchHost.notePanelTouched(); }, 1, 3},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change(*editor);
        int const frames = framesUntilSettled(hook);
        EXPECT_GE(frames, c.fewestFrames);
        EXPECT_LE(frames, c.mostFrames);
        auto const settled = hook.pixels();
        auto const fresh = freshFrame(hook);
        EXPECT_EQ(differingPixels(settled, fresh), 0) << "the last frame asked for is not what a fresh one shows";
        // Settled again: at most two frames JUCE draws of its own for late window events.
        EXPECT_LE(framesUntilSettled(hook), 2);
    }
    gl_test::savePng("editor-idle-after-changes", hook.pixels());
}

// The editor left open with nothing moving, its own timer ticking: the
// process's CPU time (not the wall clock, which a loaded machine stretches)
// over three seconds stays below a tenth of one core.
TEST_F(EditorIdleFrameTest, AnIdleEditorCostsUnderATenthOfACore)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings mean nothing under a sanitizer, whose checks slow every tick and frame";
#endif
    ScopedFrameHook const hook;
    openEditor();
    waitFor([] { return false; }, 1500);
    auto const cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto const seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    auto const frames = hook.frames();
    auto const cpuBefore = cpuSeconds();
    auto const wallBefore = std::chrono::steady_clock::now();
    waitFor([] { return false; }, 3000);
    double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    double const share = (cpuSeconds() - cpuBefore) / wall;
    RecordProperty("idle_cpu_percent", std::to_string(100.0 * share));
    EXPECT_LT(share, 0.10) << "frames drawn meanwhile: " << hook.frames() - frames;
}

// Meters that move are drawn at the frame rate; once the signal falls
// silent they come to rest and the editor draws nothing more, although the
// audio thread keeps posting (silent) meter blocks.
TEST_F(EditorIdleProductPanelTest, MovingMetersAreDrawnAndSilentOnesRest)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings mean nothing under a sanitizer, whose checks slow every tick and frame";
#endif
    ScopedFrameHook const hook;
    openEditor();
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard const lock(editor->sketchHost.mMutex);
        return editor->sketchHost.panel() != nullptr;
    })) << "the editor built no product panel";
    {
        PacedSinePlayer const sine(*processor, 0.5f, kSampleRate, kBlockSize);
        waitFor([] { return false; }, 1500);
        EXPECT_GE(framesDuring(hook, 1000), 10) << "moving meters were not drawn";
    }
    PacedSinePlayer const silence(*processor, 0.0f, kSampleRate, kBlockSize);
    // The meters fall back over a second or two; then a second passes without a frame.
    ASSERT_TRUE(waitFor([&] { return framesDuring(hook, 1000) == 0; }, 20000)) << "the meters never came to rest";
    auto const asked = editor->frameRequests.load();
    EXPECT_EQ(framesDuring(hook, 2000), 0);
    EXPECT_EQ(editor->frameRequests.load(), asked) << "ticks asked for frames with the meters at rest";
    EXPECT_GT(silence.blocks(), 100) << "the audio thread stalled";
}

// A widget learns whether it shows from the component tree: layers, pages
// and the pane's state, as JUCE's isShowing would say, without asking the
// window system.
TEST_F(EditorIdleFrameTest, ControlsKnowWhetherTheyShowFromTheEditorsOwnState)
{
    ScopedFrameHook const hook;
    openEditor();
    struct State
    {
        char const* name;
        std::function<void()> apply;
    };
    std::vector<State> const states{
        {"pane closed", [&] { editor->setAdvancedPaneOpen(false, false); }},
        {"pane open, first page", [&] { editor->setAdvancedPaneOpen(true, false); }},
        {"pane open, second page", [&] { setPlainValue(kAdvPage, 1.0f); runTicks(40); }},
    };
    for (auto const& state : states)
    {
        SCOPED_TRACE(state.name);
        state.apply();
        runTicks(1);
        int shown = 0;
        for (auto const& control : Access::controls(*editor))
        {
            EXPECT_EQ(juce::WMKComponent::isShownInTree(*control), control->isShowing())
                << control->getDefinition().name;
            shown += control->isShowing() ? 1 : 0;
        }
        EXPECT_GT(shown, 0);
    }
    closeEditor();
    openEditor(false);
    editor->setVisible(true);
    EXPECT_FALSE(juce::WMKComponent::isShownInTree(*Access::controls(*editor)[1])) << "visible, but in no window";
}

} // namespace editor_idle_frame_test
