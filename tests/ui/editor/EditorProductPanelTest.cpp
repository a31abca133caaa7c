// The product's panel in the real editor over the product engine, with a
// 1 kHz sine at -6 dBFS played on an audio thread of the test's own in
// 512-sample blocks at 48 kHz: what the frames read back show of it at window
// scale 1 and 2 (saved under the build folder's test-images/panel), the panel
// rebuilt on the new meter transport when "HQ Mode" switches while audio
// plays, and blocks that allocate nothing while the editor is open.

#include "definitions/WMKDisplayDefinition.h"
#include "product/chain/QVL0047EngineFactory.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PacedSinePlayer.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/panel/QVL0047SharedFilterWrapper.h"
#include "ui/panel/QVL0047VariableFontSketch.h"
#include "ui/panel/QVL0047WMKSketch.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLLevelMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace editor_product_panel_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

/**
    Plays a 1 kHz sine at -6 dBFS into the processor on a thread of its own,
    one 512-sample block per block period, counting what each block
    allocates once counting is switched on.
*/
class SinePlayer
{
public:
    explicit SinePlayer(juce::WMKAudioProcessor& processor)
        : mPlayer(processor, std::pow(10.0f, -6.0f / 20.0f), kSampleRate, kBlockSize,
                  [this](std::function<void()> const& process) { countedBlock(process); })
    {
    }

    int blocks() const { return mPlayer.blocks(); }
    long allocations() const { return mAllocations.load(); }
    /** Blocks that started after this call count their allocations. */
    void countAllocations() { mCounting.store(true); }
    int countedBlocks() const { return mCountedBlocks.load(); }

private:
    void countedBlock(std::function<void()> const& process)
    {
        bool const counting = mCounting.load();
        AllocationCounter::Scope const scope;
        process();
        if (counting)
        {
            mAllocations += scope.allocations();
            ++mCountedBlocks;
        }
    }

    std::atomic<bool> mCounting{false};
    std::atomic<int> mCountedBlocks{0};
    std::atomic<long> mAllocations{0};
    // Last: its thread stops before the counters go.
    PacedSinePlayer mPlayer;
};

class EditorProductPanelTest : public frame_capture::FrameTest
{
protected:
    void SetUp() override
    {
        editor_test::clearPreferences();
        processor = std::make_unique<juce::WMKAudioProcessor>(qvl0047EngineFactory(), "");
        prepare(kSampleRate, kBlockSize);
        makePanel = QVL0047WMKSketch::factory();
        juce::File(VARN_TEST_IMAGES_DIR).getChildFile("panel").createDirectory();
    }

    void TearDown() override
    {
        closeEditor();
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        editor_test::clearPreferences();
    }

    /** Opens the editor on screen with the advanced pane open and waits for frames that draw the product's panel. */
    void openWithPane(ScopedFrameHook const& hook)
    {
        editor_test::setPreferences([](juce::WMKUserPrefs& prefs) {
            prefs.mAlwaysOpenAdvPane.set(juce::WMKUserPrefs::AlwaysOpenAdvPane::Open);
        });
        openEditor();
        ASSERT_TRUE(waitFor([&] { return panel() != nullptr; })) << "the editor built no product panel";
        waitFrames(hook, 3);
    }

    /** The editor's panel (render thread's, read under the host's mutex by the caller), or null. */
    QVL0047WMKSketch* panel()
    {
        std::lock_guard const lock(editor->sketchHost.mMutex);
        return dynamic_cast<QVL0047WMKSketch*>(editor->sketchHost.panel());
    }

    /** Runs `step` on the editor's panel under the sketch host's mutex. */
    void withPanel(std::function<void(QVL0047WMKSketch&)> const& step)
    {
        std::lock_guard const lock(editor->sketchHost.mMutex);
        auto* const panel = dynamic_cast<QVL0047WMKSketch*>(editor->sketchHost.panel());
        ASSERT_NE(panel, nullptr);
        step(*panel);
    }

    /** Runs ticks and frames for a while of audio. */
    void play(SinePlayer const& player, int blocks)
    {
        auto const until = player.blocks() + blocks;
        ASSERT_TRUE(waitFor([&] { return player.blocks() >= until; })) << "the audio thread stalled";
    }
};


/** A panel point's device pixel at a window scale. */
int px(float points, float scale) { return static_cast<int>(std::floor(points * scale)); }

/** Every colour channel of a and b (0xAARRGGBB) within `tolerance`. */
bool sameColour(std::uint32_t a, std::uint32_t b, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((b >> shift) & 0xffu)) > tolerance)
            return false;
    return true;
}

/** The largest channel difference of two colours. */
int colourDistance(std::uint32_t a, std::uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16})
        largest = std::max(largest,
                           std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((b >> shift) & 0xffu)));
    return largest;
}

/** `colour` (0xAARRGGBB, its alpha as coverage) over the opaque `under`, channel by channel. */
std::uint32_t over(std::uint32_t colour, std::uint32_t under)
{
    float const alpha = static_cast<float>(colour >> 24) / 255.0f;
    std::uint32_t result = 0xff000000u;
    for (int shift : {0, 8, 16})
    {
        float const top = static_cast<float>((colour >> shift) & 0xffu);
        float const bottom = static_cast<float>((under >> shift) & 0xffu);
        result |= static_cast<std::uint32_t>(std::lround(bottom + (top - bottom) * alpha)) << shift;
    }
    return result;
}

/**
    The share of the way from `under` to `full` at which `shown` lies, when
    every channel that tells them apart agrees on it (an anti-aliased edge
    of the colour `full` over `under`); none when they disagree.
*/
std::optional<float> coverageOf(std::uint32_t shown, std::uint32_t under, std::uint32_t full)
{
    float low = 2.0f;
    float high = -1.0f;
    for (int shift : {0, 8, 16})
    {
        auto const channel = [&](std::uint32_t c) { return static_cast<float>((c >> shift) & 0xffu); };
        float const span = channel(full) - channel(under);
        float const moved = channel(shown) - channel(under);
        if (std::abs(span) < 16.0f)
        {
            if (std::abs(moved) > 3.0f + std::abs(span))
                return std::nullopt;
            continue;
        }
        float const share = moved / span;
        low = std::min(low, share);
        high = std::max(high, share);
    }
    if (high < low || low < -0.05f || high > 1.05f || high - low > 0.15f)
        return std::nullopt;
    return (low + high) / 2.0f;
}

/** A word's box of the title's outlines at its key frame, in panel points. */
struct WordBox
{
    char const* word;
    float left, top, right, bottom;
};

/**
    The word colour the title gives for a drive with the master on: the
    element colour (228, 130, 103) moved towards the grey 242 by
    1 - (0.9 e + 0.1), e = (drive + 100) / 200, at alpha 255 sqrt(0.65 e + 0.35).
*/
std::uint32_t titleColour(float drive)
{
    float const e = (drive + 100.0f) / 200.0f;
    float const towardsGrey = 1.0f - (0.9f * e + 0.1f);
    auto const channel = [&](float c) { return static_cast<std::uint32_t>(std::lround(c + (242.0f - c) * towardsGrey)); };
    auto const alpha = static_cast<std::uint32_t>(std::lround(255.0f * std::sqrt(0.65f * e + 0.35f)));
    return (alpha << 24) | (channel(228.0f) << 16) | (channel(130.0f) << 8) | channel(103.0f);
}

} // namespace

TEST_F(EditorProductPanelTest, ASineAtMinusSixShowsOnTheMetersSpectrumAndTitleAtWindowScaleOneAndTwo)
{
    // Default parameters: tube and tape at 100 (their key frame 100), Opto at 0.
    std::vector<WordBox> const words = {{"tube", 120.4f, 9.0f, 284.2f, 72.0f},
                                        {"tape", 117.7f, 100.8f, 287.0f, 166.2f},
                                        {"Opto", 178.7f, 274.1f, 225.3f, 303.3f}};
    for (float const scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(testing::Message() << "window scale " << scale);
        auto const name = [&](char const* what) {
            return std::string("panel/") + what + (scale == 2.0f ? "@2x" : "@1x");
        };
        juce::Desktop::getInstance().setGlobalScaleFactor(scale);
        ScopedFrameHook hook;
        openWithPane(hook);
        waitFrames(hook, 10);
        auto const silent = hook.pixels();
        gl_test::savePng(name("editor-silent"), silent);

        SinePlayer player(*processor);
        play(player, 300);
        waitFrames(hook, 3);
        auto const seen = hook.pixels();
        gl_test::savePng(name("editor-sine-1k-minus-6"), seen);
        ASSERT_EQ(seen.width, px(826.0f, scale));

        // The input meter's bar: -6 dB on a scale of -24 to +24 dB is 0.375
        // of its 207-point track, which ends at y 225.
        {
            int const x = px(31.5f, scale);
            auto const bar = frame_capture::argb(seen, x, px(222.0f, scale));
            int y = px(222.0f, scale);
            while (y > 0 && sameColour(frame_capture::argb(seen, x, y - 1), bar))
                --y;
            EXPECT_NEAR(y, 147.4f * scale, 2.0f) << "input meter's bar top";
            EXPECT_FALSE(sameColour(frame_capture::argb(silent, x, px(200.0f, scale)), bar, 20))
                << "the resting meter shows the same bar";
        }

        // The filter display's spectrum at 1 kHz (x 175 of the display): drawn
        // below the response curve, nothing of it above.
        float slide = 0.0f;
        float curveY = 0.0f;
        withPanel([&](QVL0047WMKSketch& panel) {
            slide = panel.mSlideOffset.load();
            auto const& curve = *panel.mFilterSection->mCurves.front();
            std::uint32_t nearest = 0;
            for (std::uint32_t i = 1; i < curve.mNumPoints; ++i)
                if (std::abs(curve.mPathX[i] - 175.0f) < std::abs(curve.mPathX[nearest] - 175.0f))
                    nearest = i;
            curveY = curve.mYValues[nearest];
        });
        auto const& display = displayDefinitions.at(6).bounds;
        int const x = px(display.x + slide + 175.0f, scale);
        for (float const below : {6.0f, 30.0f})
        {
            int const y = px(display.y + curveY + below, scale);
            EXPECT_GE(colourDistance(frame_capture::argb(seen, x, y), frame_capture::argb(silent, x, y)), 60)
                << "no spectrum " << below << " points below the curve at (" << x << ", " << y << ")";
        }
        for (float const above : {6.0f, 30.0f})
        {
            int const y = px(display.y + curveY - above, scale);
            EXPECT_TRUE(sameColour(frame_capture::argb(seen, x, y), frame_capture::argb(silent, x, y)))
                << "spectrum " << above << " points above the curve at (" << x << ", " << y << ")";
        }

        // The title's words: where the frame without the title differs, it
        // shows the word colour over what lies beneath, inside each word's
        // box. The controls' frames are left out of both frames: they lie
        // over the panel.
        std::uint32_t fill[3] = {};
        withPanel([&](QVL0047WMKSketch& panel) {
            fill[0] = panel.mTitle->mTube.fillColour;
            fill[1] = panel.mTitle->mTape.fillColour;
            fill[2] = panel.mTitle->mOpto.fillColour;
        });
        juce::EditorFrameTestAccess::stopTicks(*editor);
        drawRecord(hook, slide, 3);
        auto const withTitle = hook.pixels();
        withPanel([&](QVL0047WMKSketch& panel) { panel.mHiddenElementIds.insert(3); });
        drawRecord(hook, slide, 3);
        auto const withoutTitle = hook.pixels();
        gl_test::savePng(name("panel-without-components"), withTitle);
        // At trim 0 neither trim line shows: its run from the trim knob to the
        // display, along the display's middle, keeps the colour of the rows
        // just above it.
        for (auto const& [line, page] : {std::pair{5, 0.0f}, std::pair{9, -364.0f}})
        {
            if (page != slide)
                drawRecord(hook, page, 3);
            auto const frame = page != slide ? hook.pixels() : withTitle;
            auto const& bounds = displayDefinitions.at(line).bounds;
            int const y = px(bounds.y + 128.0f, scale);
            int differing = 0;
            for (int x = px(bounds.x + page + 322.0f, scale); x < px(bounds.x + page + 333.0f, scale); ++x)
                for (int row : {y - 1, y})
                    differing += sameColour(frame_capture::argb(frame, x, row),
                                            frame_capture::argb(frame, x, px(bounds.y + 122.0f, scale)))
                                     ? 0
                                     : 1;
            EXPECT_EQ(differing, 0) << "element " << line << " draws a trim line at trim 0";
        }
        for (std::size_t w = 0; w < words.size(); ++w)
        {
            auto const& box = words[w];
            SCOPED_TRACE(box.word);
            EXPECT_TRUE(sameColour(fill[w], titleColour(0.0f)) && colourDistance(fill[w] >> 24, titleColour(0.0f) >> 24) <= 3)
                << std::hex << "fill 0x" << fill[w] << ", expected 0x" << titleColour(0.0f);
            int inked = 0;
            int wrongColour = 0;
            for (int y = px(box.top - 2.0f, scale); y < px(box.bottom + 2.0f, scale); ++y)
                for (int x = px(box.left - 2.0f, scale); x < px(box.right + 2.0f, scale); ++x)
                {
                    auto const under = frame_capture::argb(withoutTitle, x, y);
                    auto const shown = frame_capture::argb(withTitle, x, y);
                    if (sameColour(shown, under))
                        continue;
                    auto const coverage = coverageOf(shown, under, over(fill[w], under));
                    if (coverage.has_value())
                        ++inked;
                    else
                        ++wrongColour;
                }
            EXPECT_GE(inked, 40.0f * scale * scale) << "ink of the word colour";
            EXPECT_LE(wrongColour, inked / 20) << "pixels of another colour than the word's";
        }
        closeEditor();
    }
}

// "HQ Mode" swaps the engine, and with it the meter transport, while a
// band handle is held: the panel is rebuilt on the new transport, its meters
// go on moving, and the release closes the drag's gestures. Switching back
// with a click on the "HQ Mode" control rebuilds it again.
TEST_F(EditorProductPanelTest, SwitchingHqModeWhilePlayingRebuildsThePanelOnTheNewTransportAndLeavesNoGestureOpen)
{
    ScopedFrameHook hook;
    SinePlayer player(*processor);
    openWithPane(hook);
    play(player, 50);

    auto const engineTransport = [&] { return processor->getDspHost()->sharedActiveEngine()->meterMessaging; };
    auto const inputMeterShowsTheSine = [&] {
        float fraction = 0.0f;
        withPanel([&](QVL0047WMKSketch& panel) { fraction = panel.mInputMeter->mFraction; });
        return std::abs(fraction - 0.375f) < 0.02f;
    };
    auto const openGestures = [&] {
        int open = 0;
        for (uint32_t i = 0; i < 48; ++i)
            for (auto const& [source, count] : parameter(i).gestureCounts)
                open += count;
        return open;
    };
    auto const rebuiltOn = [&](std::shared_ptr<MeterMessaging> const& transport) {
        return waitFor([&] {
            Access::openGLContext(*editor).triggerRepaint();
            return editor->sketchHost.meterMessaging() == transport;
        }, 20000);
    };
    ASSERT_TRUE(waitFor(inputMeterShowsTheSine, 10000));
    auto const hostRateTransport = editor->sketchHost.meterMessaging();
    ASSERT_EQ(hostRateTransport, engineTransport());

    // The lower band's handle: 125 Hz at resonance 0 lies at (102.67, 128) of the filter display.
    auto* const peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    juce::Point<float> const handle(466.0f + 102.67f, 62.0f + 128.0f);
    auto const mouse = [&](juce::Point<float> at, int buttons) {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(buttons),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               mouseTime += 40);
    };
    int const left = juce::ModifierKeys::leftButtonModifier;
    mouse(handle, 0);
    mouse(handle, left);
    mouse(handle + juce::Point<float>(10.0f, 0.0f), left);
    EXPECT_GT(parameter(24).gestureCounts[0], 0) << "the drag opened no gesture on the band's frequency";
    auto const draggedTo = parameter(24).getValue();

    parameterNamed("HQ Mode").setValueNotifyingHost(1.0f);
    ASSERT_TRUE(waitFor([&] { return processor->getDspHost()->isHqActive(); }, 20000));
    auto const hqTransport = engineTransport();
    ASSERT_NE(hqTransport, hostRateTransport);
    ASSERT_TRUE(rebuiltOn(hqTransport)) << "the panel stayed on the retired engine's transport";
    ASSERT_TRUE(waitFor(inputMeterShowsTheSine, 10000)) << "no meter data reached the rebuilt panel";

    // The rebuilt panel never saw the press; the drag's gesture is the host component's.
    mouse(handle + juce::Point<float>(20.0f, 0.0f), left);
    mouse(handle + juce::Point<float>(20.0f, 0.0f), 0);
    runMessageLoop(50);
    EXPECT_EQ(openGestures(), 0);
    EXPECT_EQ(parameter(24).getValue(), draggedTo) << "a move after the rebuild changed the band without a press";

    // Back to the host rate with a click on the "HQ Mode" control.
    auto const& hq = parameterDefinitions[43].bounds;
    click({hq.x + hq.width / 2.0f, hq.y + hq.height / 2.0f});
    runMessageLoop(50);
    ASSERT_EQ(parameterNamed("HQ Mode").getValue(), 0.0f) << "the click missed the control";
    ASSERT_TRUE(waitFor([&] { return !processor->getDspHost()->isHqActive(); }, 20000));
    ASSERT_TRUE(rebuiltOn(engineTransport()));
    EXPECT_TRUE(waitFor(inputMeterShowsTheSine, 10000));
    EXPECT_EQ(openGestures(), 0);
}

// The product DSP posts every meter stream while the editor's frames drain
// them and the message thread ticks; no block allocates for that.
TEST_F(EditorProductPanelTest, BlocksAllocateNothingWhileTheEditorShowsThePanel)
{
    ScopedFrameHook hook;
    SinePlayer player(*processor);
    openWithPane(hook);
    play(player, 20);
    player.countAllocations();
    auto const frames = hook.frames();
    play(player, 300);
    // A loaded machine draws fewer frames per block: the blocks go on until enough frames drained them.
    EXPECT_TRUE(waitFor([&] { return hook.frames() - frames > 30; }, 60000)) << "too few frames ran beside the blocks";
    EXPECT_GE(player.countedBlocks(), 300);
    EXPECT_EQ(player.allocations(), 0);
}

} // namespace editor_product_panel_test
