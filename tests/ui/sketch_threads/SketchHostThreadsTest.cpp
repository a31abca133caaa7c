// The sketch host between the message thread, which writes the state pairs,
// the parameter pairs and the element states and swaps panels, and the render
// thread, which renders, hands in audio descriptions and reads the state.
// Built under ThreadSanitizer too.

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "ui/sketch/WMKSketchPublic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace sketch_host_threads_test {

namespace
{

auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);

/** Counts the frames it is asked to render (always under the host's mutex). */
class CountingPanel : public WMKSketchAbstract
{
public:
    explicit CountingPanel(int& frames) : WMKSketchAbstract({ 826, 410, false }), mFrames(frames) {}
    void renderFrame(juce::OpenGLContext*, float, bool) override { ++mFrames; }

private:
    int& mFrames;
};

} // namespace

TEST(SketchHostThreadsTest, theRenderThreadSeesWholePairsInOrderWhilePanelsAreSwapped)
{
    auto processor = std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    WMKSketchPublic host(*processor, true);
    int frames = 0;
    constexpr int kWrites = 20000;

    std::atomic<bool> stop{ false };
    int tornPairs = 0, languageWentBack = 0, renderCalls = 0;  // render thread's until joined
    std::thread render([&] {
        std::int32_t lastLanguage = 0;
        WMSketchAudioParams description;
        while (!stop.load(std::memory_order_acquire))
        {
            host.renderFrame(nullptr, 1.0f);
            host.composite(nullptr);
            ++renderCalls;
            if (host.mLanguage.changed.exchange(false, std::memory_order_acquire))
            {
                std::int32_t const language = host.mLanguage.value.load(std::memory_order_relaxed);
                languageWentBack += language < lastLanguage ? 1 : 0;
                lastLanguage = language;
            }
            for (std::size_t i = 0; i < WMKSketchPublic::kParameterCount; ++i)
            {
                auto const pair = host.parameterPair(i);
                tornPairs += (pair.value != 0.0f && pair.value != pair.previous + 1.0f) ? 1 : 0;
            }
            description.blockSize = description.hostBlockSize = renderCalls;
            host.updateSketch({}, description);
        }
    });

    int tornDescriptions = 0;
    for (int i = 1; i <= kWrites; ++i)
    {
        host.setLanguage(i);
        host.exchangeParameterPair(static_cast<std::size_t>(i) % WMKSketchPublic::kParameterCount,
                                   { static_cast<float>(i), static_cast<float>(i - 1) });
        host.setElementParameterState(1, static_cast<unsigned>(i) % 48u, (i & 1) != 0);
        host.mCheckScale.store(true, std::memory_order_release);
        if (i % 1000 == 0)
            host.adoptPanel(std::make_unique<CountingPanel>(frames));
        auto const description = host.audioDescription();
        tornDescriptions += description.blockSize != description.hostBlockSize ? 1 : 0;
    }
    // The last panel renders at least once before the render thread stops.
    for (bool rendered = false; !rendered; std::this_thread::yield())
    {
        std::lock_guard lock(host.mMutex);
        rendered = frames > 0;
    }
    stop.store(true, std::memory_order_release);
    render.join();

    EXPECT_EQ(tornPairs, 0);
    EXPECT_EQ(languageWentBack, 0);
    EXPECT_EQ(tornDescriptions, 0);
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(host.elementParameterState(1, static_cast<unsigned>(kWrites - 1) % 48u));
}

} // namespace sketch_host_threads_test
