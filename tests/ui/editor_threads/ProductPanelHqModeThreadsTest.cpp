// "HQ Mode" switched while audio plays and a band handle of the product's
// panel is being dragged: the audio thread plays blocks through an engine
// that posts on the product's meter streams, the work thread swaps in the
// oversampled engine with a transport of its own, the render thread (JUCE's
// OpenGL context on Mesa under the test's own Xvfb) rebuilds the panel on
// that transport and drains it, and the message thread drags. Part of the
// ThreadSanitizer stage, which builds without the product's DSP.

#include "engine/handover/MeterIds.h"
#include "engine/handover/MeterMessaging.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/panel/QVL0047WMKSketch.h"
#include "ui/presets/WMTaskButtonId.h"
#include "ui/sketch/QVLLevelMeter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace product_panel_hq_mode_threads_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using Access = juce::EditorTestAccess;
constexpr std::uint32_t kHqMode = 43;
/** The lower filter band's frequency, which a horizontal drag of its handle moves. */
constexpr std::uint32_t kLowerFrequency = 24;
/** The lower band's handle at the defaults, in the editor with the pane open: element 6 at (466, 62), 125 Hz, 0 dB. */
juce::Point<float> const kLowerHandle{466.0f + 102.67f, 62.0f + 128.0f};

/** The transports of the engines built at the host rate [0] and oversampled [1], as their constructors publish them. */
using Transports = std::array<std::atomic<MeterMessaging*>, 2>;

/**
    The test engine, posting after every block what the product's DSP posts
    on each of its meter ids: the input, the calibration reading, the output
    (also as the VU meter's source and both spectra) and a gain of one as the
    gain reduction.
*/
class PostingEngine : public TestEngine
{
public:
    PostingEngine(HostConfig const& c, uint32_t factor, std::shared_ptr<TestEngineOptions> o, Transports& transports)
        : TestEngine(c, factor, std::move(o)), gains(static_cast<uint32_t>(c.numOutputChannels), blockSize)
    {
        for (uint32_t channel = 0; channel < gains.numChannels; ++channel)
            vQVL_vFill(gains.channels[channel], 1.0f, blockSize);
        transports[factor == 0 ? 0 : 1].store(meterMessaging.get(), std::memory_order_release);
    }

    void process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output, QVLAudioBuffer<float> const* sidechain,
                 uint32_t n, bool bypassed) noexcept override
    {
        TestEngine::process(input, output, sidechain, n, bypassed);
        if (!meterMessaging || !meterMessaging->isAttached())
            return;
        meterMessaging->postAudioBuffer(MeterIds::inputLevel, input, n);
        float const reading[2] = {0.5f, static_cast<float>(n)};
        meterMessaging->postDataArray(reading, 2);
        for (auto id : {MeterIds::outputLevel, MeterIds::vuSource, MeterIds::filterSpectrum, MeterIds::emphasisSpectrum})
            meterMessaging->postAudioBuffer(id, output, n);
        meterMessaging->postAudioBuffer(MeterIds::optoGainReduction, &gains, n);
    }

private:
    QVLAudioBuffer<float> gains;
};

class ProductPanelHqModeThreadsTest : public editor_test::EditorTest
{
protected:
    void SetUp() override
    {
        editor_test::EditorTest::SetUp();
        processor = std::make_unique<juce::WMKAudioProcessor>(
            [this](QVLAbstractDSP::HostConfig const& c, uint32_t factor) -> std::shared_ptr<QVLAbstractDSP> {
                return std::make_shared<PostingEngine>(c, factor, options, transports);
            },
            "");
        prepare();
        // Preparing builds an oversampled engine for its latency alone and
        // drops it: the transport of the engine the switch builds is the one to wait for.
        transports[1].store(nullptr, std::memory_order_release);
        makePanel = QVL0047WMKSketch::factory();
    }

    void TearDown() override
    {
        stopAudio();
        editor_test::EditorTest::TearDown();
    }

    /** Plays blocks on a thread of its own, about as fast as they would sound. */
    void startAudio()
    {
        audio = std::thread([this] {
            auto buffer = sineBlock(kBlock);
            juce::MidiBuffer midi;
            while (!stopping.load(std::memory_order_acquire))
            {
                processor->processBlock(buffer, midi);
                std::this_thread::sleep_for(std::chrono::microseconds(1300));
            }
        });
    }

    void stopAudio()
    {
        stopping.store(true, std::memory_order_release);
        if (audio.joinable())
            audio.join();
    }

    void mouse(juce::Point<float> at, int buttons)
    {
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::ModifierKeys(buttons), juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime += 30);
    }

    /**
        The panel consumes the transport of engine `which` and its input meter
        shows a record from it when `withRecord` (a panel starts at rest). The drain hands the
        records over outside the host's mutex; the frame step, which moves
        what the meter shows, runs under it, as this read does.
    */
    bool panelMetersFrom(int which, bool withRecord = true)
    {
        Access::openGLContext(*editor).triggerRepaint();
        auto& host = editor->sketchHost;
        auto const transport = host.meterMessaging();
        std::lock_guard const lock(host.mMutex);
        auto const* panel = dynamic_cast<QVL0047WMKSketch const*>(host.panel());
        return panel != nullptr && transport != nullptr
               && transport.get() == transports[static_cast<std::size_t>(which)].load(std::memory_order_acquire)
               && transport->isAttached()
               && (!withRecord || panel->mInputMeter->mDisplayed > panel->mInputMeter->mMinimum);
    }

    Transports transports{};
    std::thread audio;
    std::atomic<bool> stopping{false};
};
} // namespace

TEST_F(ProductPanelHqModeThreadsTest, SwitchWhileAudioPlaysRebuildsThePanelOnTheNewTransportAndClosesTheDrag)
{
    // Mesa's shader cache writes on threads of its own, which synchronise
    // with the driver out of ThreadSanitizer's sight; without the cache the
    // driver starts none (llvmpipe's rasteriser threads are off already).
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    openEditor();
    editor->handleTaskButton(taskAdvancedControls, 1);
    ASSERT_TRUE(Access::advancedPaneOpen(*editor));
    startAudio();
    ASSERT_TRUE(waitFor([&] { return panelMetersFrom(0); })) << "no meter record reached the first panel";

    auto& frequency = parameter(kLowerFrequency);
    float const startValue = frequency.getValue();
    mouse(kLowerHandle, 0);
    mouse(kLowerHandle, juce::ModifierKeys::leftButtonModifier);
    int step = 0;
    auto const dragOn = [&] {
        step = (step + 1) % 30;
        mouse(kLowerHandle.translated(static_cast<float>(step), 0.0f), juce::ModifierKeys::leftButtonModifier);
    };
        dragOn();
    ASSERT_GT(frequency.getValue(), startValue) << "the drag did not reach the lower band's frequency";
    ASSERT_GT(frequency.gestureCounts[0], 0) << "the drag opened no gesture";

    // The switch, with the drag still going while the engines swap and the panel is rebuilt.
    parameter(kHqMode).setValueNotifyingHost(1.0f);
    bool const rebuilt = waitFor([&] {
        dragOn();
        return panelMetersFrom(1, false);
    });
    mouse(kLowerHandle.translated(static_cast<float>(step), 0.0f), 0);
    EXPECT_TRUE(rebuilt) << "the panel did not move to the oversampled engine's transport";
    EXPECT_NE(transports[1].load(), transports[0].load());
    EXPECT_EQ(frequency.gestureCounts[0], 0) << "the drag left its gesture open";
    stopAudio();
}

} // namespace product_panel_hq_mode_threads_test
