// The sketch host between the message thread, which writes the state pairs,
// the parameter pairs and the element states, and the render thread, which
// hands in audio descriptions (rebuilding the panel), renders and applies
// the state.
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

/** An element that only holds what the host applies to it. */
class PlainElement : public QVLSketch
{
public:
    PlainElement() : QVLSketch(3) {}
};

/**
    Counts the frames it is asked to render (always under the host's mutex)
    and checks that the language its element shows never goes back. Draws
    nothing: there is no GL context here.
*/
class CountingPanel : public WMKSketchAbstract
{
public:
    CountingPanel(int& frames, int& languageWentBack, std::int32_t& lastLanguage)
        : WMKSketchAbstract({ 826, 410, false }), mFrames(frames), mWentBack(languageWentBack), mLast(lastLanguage)
    {
        addElement(std::make_shared<PlainElement>());
    }
    void renderFrame(juce::OpenGLContext*, float, bool) override
    {
        ++mFrames;
        std::int32_t const language = mElements.front()->mLanguage;
        mWentBack += language < mLast ? 1 : 0;
        mLast = language;
    }
    void renderToTarget(juce::OpenGLContext*, juce::WMKOpenGLContext::MultisampleTarget const*, int, int) override {}

private:
    int& mFrames;
    int& mWentBack;
    std::int32_t& mLast;
};

} // namespace

TEST(SketchHostThreadsTest, theRenderThreadSeesWholePairsInOrderWhilePanelsAreRebuilt)
{
    auto processor = std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    // Written by the render thread under the host's mutex; read under it.
    int frames = 0, languageWentBack = 0;
    std::int32_t lastLanguage = 0;
    WMKSketchPublic host(*processor, true,
                         [&](QVLSketch::VisualParams const&, WMSketchAudioParams const&, MeterMessaging*) {
                             return std::make_unique<CountingPanel>(frames, languageWentBack, lastLanguage);
                         });
    constexpr int kWrites = 20000;

    std::atomic<bool> stop{ false };
    int tornPairs = 0, renderCalls = 0;  // render thread's until joined
    std::thread render([&] {
        WMSketchAudioParams description;
        description.sampleRate = 48000.0;
        description.numInputChannels = 2;
        description.numOutputChannels = 2;
        while (!stop.load(std::memory_order_acquire))
        {
            // Every 50th frame a new description: the panel is rebuilt.
            if (renderCalls % 50 == 0)
            {
                description.blockSize = description.hostBlockSize = renderCalls + 1;
                host.updateSketch({}, description);
            }
            host.renderFrame(nullptr, 1.0f);
            host.composite(nullptr);
            ++renderCalls;
            for (std::size_t i = 0; i < WMKSketchPublic::kParameterCount; ++i)
            {
                auto const pair = host.parameterPair(i);
                // Whole pairs are the editor's (i, i - 1) or the panel's intake's (i, i).
                bool const whole = pair.value == pair.previous + 1.0f || pair.value == pair.previous;
                tornPairs += whole ? 0 : 1;
            }
        }
    });

    int tornDescriptions = 0;
    for (int i = 1; i <= kWrites; ++i)
    {
        host.setLanguage(i);
        host.exchangeParameterPair(static_cast<std::size_t>(i) % WMKSketchPublic::kParameterCount,
                                   { static_cast<float>(i), static_cast<float>(i - 1) });
        host.setElementParameterState(3, static_cast<unsigned>(i) % 48u, (i & 1) != 0);
        host.mCheckScale.store(true, std::memory_order_release);
        auto const description = host.audioDescription();
        tornDescriptions += description.blockSize != description.hostBlockSize ? 1 : 0;
    }
    // A frame after the last write applies the last language.
    int const framesAtEnd = [&] {
        std::lock_guard lock(host.mMutex);
        return frames;
    }();
    for (bool rendered = false; !rendered; std::this_thread::yield())
    {
        std::lock_guard lock(host.mMutex);
        rendered = frames > framesAtEnd + 1;
    }
    stop.store(true, std::memory_order_release);
    render.join();

    EXPECT_EQ(tornPairs, 0);
    EXPECT_EQ(languageWentBack, 0);
    EXPECT_EQ(lastLanguage, kWrites);
    EXPECT_EQ(tornDescriptions, 0);
    EXPECT_TRUE(host.elementParameterState(3, static_cast<unsigned>(kWrites - 1) % 48u));
}

} // namespace sketch_host_threads_test
