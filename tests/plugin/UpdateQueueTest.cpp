#include "plugin/LockFreeAsyncUpdateQueue.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace update_queue_test {

namespace
{

/** A queue that counts how often the message thread was woken. */
class CountingQueue : public LockFreeAsyncUpdateQueue
{
public:
    void handleAsyncUpdate() override
    {
        ++calls;
        LockFreeAsyncUpdateQueue::handleAsyncUpdate();
    }

    int calls = 0;
};

/** Which item ran during which wake-up. */
struct Ran
{
    int item;
    int call;
    bool operator==(Ran const&) const = default;
};

/**
    A JUCE message loop on the test thread, which is the message thread. A loop
    runs once per test, until a condition has held for a while or a time limit
    has passed, so that wake-ups that should not happen get their chance.
*/
class UpdateQueue : public testing::Test
{
protected:
    void runMessageLoopUntil(std::function<bool()> done, int settleMs = 100, int limitMs = 5000)
    {
        struct Stopper : juce::Timer
        {
            void timerCallback() override
            {
                auto const now = juce::Time::getMillisecondCounter();
                if (satisfiedAt == 0 && done())
                    satisfiedAt = now;
                if ((satisfiedAt != 0 && now - satisfiedAt >= settle) || now - start >= limit)
                {
                    stopTimer();
                    juce::MessageManager::getInstance()->stopDispatchLoop();
                }
            }

            std::function<bool()> done;
            juce::uint32 start = juce::Time::getMillisecondCounter();
            juce::uint32 satisfiedAt = 0;
            juce::uint32 settle = 0;
            juce::uint32 limit = 0;
        } stopper;
        stopper.done = std::move(done);
        stopper.settle = static_cast<juce::uint32>(settleMs);
        stopper.limit = static_cast<juce::uint32>(limitMs);
        stopper.startTimer(2);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    /** Posts from a thread of its own, standing for the audio thread, and waits for it. */
    static void postFromAudioThread(std::function<void()> posts)
    {
        std::thread audio(std::move(posts));
        audio.join();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<Ran> runs;
};

struct QueueCase
{
    char const* name;
    int posts;                 // items 1, 2, ... posted from the audio thread
    bool firstPostsAnother;    // item 1 posts item 101 while the drain runs
    std::vector<Ran> expected; // in the order they ran
    int expectedCalls;
};

class UpdateQueueCases : public UpdateQueue, public testing::WithParamInterface<QueueCase>
{
};

TEST_P(UpdateQueueCases, RunsItemsOnTheMessageThreadWithFewWakeUps)
{
    QueueCase const& c = GetParam();
    CountingQueue queue;
    auto item = [this](int n, bool postsAnother) {
        return [this, n, postsAnother](LockFreeAsyncUpdateQueue* q) {
            auto* counting = static_cast<CountingQueue*>(q);
            runs.push_back({n, counting->calls});
            if (postsAnother)
                q->post([this](LockFreeAsyncUpdateQueue* q2) { runs.push_back({101, static_cast<CountingQueue*>(q2)->calls}); });
        };
    };
    postFromAudioThread([&] {
        for (int n = 1; n <= c.posts; ++n)
            queue.post(item(n, n == 1 && c.firstPostsAnother));
    });

    runMessageLoopUntil([&] { return runs.size() == c.expected.size() && queue.calls == c.expectedCalls; });

    EXPECT_EQ(runs, c.expected);
    EXPECT_EQ(queue.calls, c.expectedCalls);
}

std::vector<Ran> firstCall(std::vector<int> const& items)
{
    std::vector<Ran> runs;
    for (int n : items)
        runs.push_back({n, 1});
    return runs;
}

std::vector<int> oneTo(int last)
{
    std::vector<int> items;
    for (int n = 1; n <= last; ++n)
        items.push_back(n);
    return items;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, UpdateQueueCases,
    testing::Values(
        QueueCase{"TwoPostsOneWakeUp", 2, false, firstCall({1, 2}), 1},
        // The item posted during the drain runs in it, and wakes the thread once
        // more for a drain that finds nothing.
        QueueCase{"PostDuringDrainRunsInIt", 1, true, firstCall({1, 101}), 2},
        QueueCase{"HundredthItemIsDropped", 100, false, firstCall(oneTo(99)), 1}),
    [](testing::TestParamInfo<QueueCase> const& info) { return info.param.name; });

// Items still waiting when the queue goes are destroyed without running, and
// no wake-up reaches the destroyed queue.
TEST_F(UpdateQueue, DestructionDropsWaitingItems)
{
    auto capture = std::make_shared<int>(0);
    {
        CountingQueue queue;
        postFromAudioThread([&] {
            for (int n = 1; n <= 3; ++n)
                queue.post([this, capture, n](LockFreeAsyncUpdateQueue*) { runs.push_back({n, 0}); });
        });
    }
    EXPECT_EQ(capture.use_count(), 1);
    runMessageLoopUntil([] { return true; });
    EXPECT_TRUE(runs.empty());
}

// An item that throws is passed over; the items after it still run and nothing
// leaves the message-thread callback.
TEST_F(UpdateQueue, ThrowingItemDoesNotStopTheOthers)
{
    CountingQueue queue;
    postFromAudioThread([&] {
        queue.post([this](LockFreeAsyncUpdateQueue*) { runs.push_back({1, 0}); });
        queue.post([](LockFreeAsyncUpdateQueue*) { throw std::runtime_error("item failed"); });
        queue.post([this](LockFreeAsyncUpdateQueue*) { runs.push_back({3, 0}); });
    });
    EXPECT_NO_THROW(queue.handleAsyncUpdate());
    EXPECT_EQ(runs, (std::vector<Ran>{{1, 0}, {3, 0}}));

    // The queue goes on working: the wake-up of the posts above finds the ring
    // empty, a later post runs.
    postFromAudioThread([&] { queue.post([this](LockFreeAsyncUpdateQueue*) { runs.push_back({4, 0}); }); });
    runMessageLoopUntil([&] { return runs.size() == 3; });
    EXPECT_EQ(runs.back(), (Ran{4, 0}));
}

} // namespace

} // namespace update_queue_test
