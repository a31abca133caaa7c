#include "tests/support/AllocationCounter.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace editor_open_close_test {

namespace
{
// Registered after an EditorTestEnvironment, so its tear-down runs before
// JUCE closes the display: once the display is closed Mesa's driver is
// unloaded and its allocations lose the library name their suppression needs.
// The check made here replaces the one at exit.
class LeakCheckBeforeDisplayCloses : public ::testing::Environment
{
public:
    void TearDown() override
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_do_leak_check();
#endif
    }
};

auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);
auto* const leakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckBeforeDisplayCloses);

using PositionInfo = juce::AudioPlayHead::PositionInfo;

/** A playing transport whose tempo changes every block, so the processor posts to both rings (audio thread). */
class MovingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        int const n = ++blocks;
        info.setIsPlaying(true);
        info.setBpm(100.0 + n % 40);
        info.setPpqPosition(0.01 * n);
        info.setTimeInSeconds(0.001 * n);
        return info;
    }

    mutable std::atomic<int> blocks{0};
};

/**
    Plays a frame that runs while the editor is torn down (render thread, in
    the end-of-frame hook): once armed, the next frame waits until the
    destructor has cleared the draining flags and then sets the render ring's
    flag again, as the start of a frame does.
*/
struct LateFrame
{
    static inline std::atomic<juce::WMKAudioProcessor*> armedFor{nullptr};
    static inline std::atomic<bool> waiting{false};

    static void hook(juce::WMKAudioProcessorEditor&)
    {
        auto* const processor = armedFor.exchange(nullptr);
        if (processor == nullptr)
            return;
        auto& ring = processor->getEditorRings()[1];
        waiting = true;
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ring.consumerActive.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ring.setConsumerActive(true);
        waiting = false;
    }
};

bool ringIsEmpty(juce::WMKAudioProcessor::EditorRing const& ring) { return ring.readIndex == ring.writeIndex; }

class EditorOpenCloseTest : public editor_test::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        processor->setPlayHead(&playHead);
    }

    void TearDown() override
    {
        juce::WMKAudioProcessorEditor::frameEndHook.store(nullptr);
        LateFrame::armedFor = nullptr;
        EditorTest::TearDown();
        processor->setPlayHead(nullptr);
    }

    void processOneBlock()
    {
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }

    /** Blocks the audio thread has run since `since`, waiting up to a second for at least `count`. */
    bool blocksRan(int since, int count)
    {
        return waitFor([&] { return playHead.blocks.load() - since >= count; }, 1000);
    }

    MovingPlayHead playHead;
    juce::AudioBuffer<float> buffer{2, kBlock};
};
} // namespace

// Each close clears both rings' draining flags, also when a frame on the
// render thread set its flag again while the editor was being torn down, so
// the audio thread posts nothing that nobody would drain.
TEST_F(EditorOpenCloseTest, TwentyOpensAndClosesWhileBlocksRunLeaveNothingPostedAfterEachClose)
{
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
        {
            processOneBlock();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto& rings = processor->getEditorRings();
    for (int round = 0; round < 20; ++round)
    {
        openEditor();
        int const opened = playHead.blocks.load();
        // Both consumers run: ticks on the message thread, frames on the render thread.
        waitFor([&] { return rings[0].consumerActive.load() && rings[1].consumerActive.load(); }, 2000);
        ASSERT_TRUE(blocksRan(opened, 20)) << round;
        runMessageLoop(30);
        // A frame is held on the render thread until the destructor clears
        // the flags; the window stays on the desktop until the destructor, as
        // when a host deletes the editor.
        juce::WMKAudioProcessorEditor::frameEndHook.store(&LateFrame::hook);
        LateFrame::armedFor = processor.get();
        ASSERT_TRUE(waitFor([] { return LateFrame::waiting.load(); }, 60000)) << round;
        editor.reset();
        juce::WMKAudioProcessorEditor::frameEndHook.store(nullptr);
        EXPECT_FALSE(rings[0].consumerActive.load()) << round;
        EXPECT_FALSE(rings[1].consumerActive.load()) << round;

        // A post that read its flag just before the close may still land; what
        // comes after must not.
        int const closed = playHead.blocks.load();
        ASSERT_TRUE(blocksRan(closed, 5)) << round;
        for (auto& ring : rings)
            ring.discardAll();
        int const cleared = playHead.blocks.load();
        ASSERT_TRUE(blocksRan(cleared, 20)) << round;
        EXPECT_TRUE(ringIsEmpty(rings[0])) << round;
        EXPECT_TRUE(ringIsEmpty(rings[1])) << round;
    }
    stop = true;
    audio.join();
}

// The tick and the frames run on their own threads of control while the
// blocks post to both rings; the blocks must not allocate for them.
TEST_F(EditorOpenCloseTest, BlocksAllocateNothingWhileTheEditorIsOpenAndTicking)
{
    openEditor();
    auto& rings = processor->getEditorRings();
    ASSERT_TRUE(waitFor([&] { return rings[0].consumerActive.load() && rings[1].consumerActive.load(); }, 2000));
    processOneBlock(); // the first block after preparation may settle state
    long allocations = 0;
    for (int i = 0; i < 300; ++i)
    {
        // The message thread changes parameters and ticks between blocks.
        if (i % 10 == 0)
            setPlainValue(1, static_cast<float>(i % 100));
        runMessageLoop(1);
        AllocationCounter::Scope scope;
        processOneBlock();
        allocations += scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(playHead.blocks.load(), 300);
    // The posted items were consumed: the editor drained both rings.
    EXPECT_TRUE(waitFor([&] { return ringIsEmpty(rings[0]) && ringIsEmpty(rings[1]); }, 2000));
}

} // namespace editor_open_close_test
