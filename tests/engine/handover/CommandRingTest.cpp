/*
 * Checks a single-producer, single-consumer ring of callables by pushing items that record
 * themselves in a consumer object, draining, and comparing what ran with the read and write
 * indexes. Push advances the write index, while drain and discard advance the read index, and
 * equal indexes mean empty, so one slot stays free and 100 slots hold 99 items. Most tests play
 * both sides on one thread, which makes the expected order and indexes exact. Others cover the
 * posting rule, how long captures live, throwing items and allocations. The last test runs the two
 * sides on real threads.
 */
#include "tests/support/AllocationCounter.h"
#include "engine/handover/WMKCommandRing.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace command_ring_test {

namespace
{

/** The consuming side's object: records which items ran. */
struct Consumer
{
    std::vector<int> ran;
};

using Ring = WMKCommandRing<Consumer>;

// The item appends its own number, so `ran` shows both which items ran and in what order.
Ring::Item numbered(int value)
{
    return [value](Consumer* c) { c->ran.push_back(value); };
}

// Both ends are included: range(1, 3) gives 1, 2, 3, and a first above last gives an empty vector.
std::vector<int> range(int first, int last)
{
    std::vector<int> values;
    for (int v = first; v <= last; ++v)
        values.push_back(v);
    return values;
}

std::vector<int> operator+(std::vector<int> a, std::vector<int> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One action on the ring. `count` matters only for `push`; its default lets the other kinds be
// written as just {Step::drain}.
struct Step
{
    enum Kind
    {
        push,      // push `count` numbered items, numbers going on from the previous push
        pushEmpty, // push one empty item
        drain,
        discard,
    };
    Kind kind;
    int count = 1;
};

// The expected indexes are slot positions after wrapping, not running totals.
struct RingCase
{
    char const* name;
    std::vector<Step> steps;
    std::vector<int> expectedRuns;
    std::uint32_t expectedRead;
    std::uint32_t expectedWrite;
};

TEST(CommandRing, PushDrainSequences)
{
    // Indexes wrap at 100. Two drained batches of 60 end at 120 - 100 = 20. In the full-ring case,
    // 50 items drain first, then 99 more take the write index to 149 - 100 = 49, one slot behind
    // the read index at 50, so the next push is dropped.
    RingCase const cases[] = {
        {"an empty ring runs nothing", {{Step::drain}}, {}, 0, 0},
        {"99 items fit", {{Step::push, 99}}, {}, 0, 99},
        {"the 100th push is dropped", {{Step::push, 99}, {Step::push, 1}}, {}, 0, 99},
        {"the 99 waiting items run in order after a dropped push",
         {{Step::push, 100}, {Step::drain}},
         range(1, 99),
         99,
         99},
        {"after a drain pushing works again (and wraps to slot 0)",
         {{Step::push, 100}, {Step::drain}, {Step::push, 1}, {Step::drain}},
         range(1, 99) + std::vector<int>{101},
         0,
         0},
        {"indexes wrap from 99 to 0", {{Step::push, 60}, {Step::drain}, {Step::push, 60}, {Step::drain}}, range(1, 120), 20, 20},
        {"a full ring across the wrap keeps its order",
         {{Step::push, 50}, {Step::drain}, {Step::push, 99}, {Step::push, 1}, {Step::drain}},
         range(1, 149),
         49,
         49},
        {"discardAll runs nothing", {{Step::push, 5}, {Step::discard}, {Step::drain}}, {}, 5, 5},
        {"items pushed after a discard run", {{Step::push, 5}, {Step::discard}, {Step::push, 2}, {Step::drain}}, {6, 7}, 7, 7},
        {"empty items are skipped and the read index still advances",
         {{Step::push, 1}, {Step::pushEmpty}, {Step::push, 1}, {Step::drain}},
         {1, 2},
         3,
         3},
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ring ring(false);
        Consumer consumer;
        // The number goes up even when the push is dropped. After 100 pushes into an empty ring,
        // number 100 is lost and the next item is 101, which is why that case expects 1 to 99
        // followed by 101.
        int next = 1;
        for (auto const& step : c.steps)
        {
            switch (step.kind)
            {
                case Step::push:
                    for (int i = 0; i < step.count; ++i)
                        ring.push(numbered(next++));
                    break;
                case Step::pushEmpty: ring.push(nullptr); break;
                case Step::drain: ring.drain(&consumer); break;
                case Step::discard: ring.discardAll(); break;
            }
        }
        EXPECT_EQ(consumer.ran, c.expectedRuns);
        EXPECT_EQ(ring.readIndex.load(), c.expectedRead);
        EXPECT_EQ(ring.writeIndex.load(), c.expectedWrite);
        // Work is pending exactly when the two indexes differ.
        EXPECT_EQ(ring.pending(), c.expectedRead != c.expectedWrite);
    }
}

TEST(CommandRing, EveryFormOfEmptyItemIsSkipped)
{
    // A typed null pointer reaches the item through its callable conversion rather than through
    // nullptr, and must still come out empty.
    void (*nullFunction)(Consumer*) = nullptr;
    Ring::Item const empties[] = {Ring::Item{}, Ring::Item{nullptr}, Ring::Item{nullFunction},
                                  Ring::Item{std::function<void(Consumer*)>{}}};
    for (auto const& empty : empties)
    {
        EXPECT_FALSE(empty);
        Ring ring(false);
        Consumer consumer;
        ring.push(empty);
        ring.push(numbered(1));
        ring.drain(&consumer);
        EXPECT_EQ(consumer.ran, std::vector<int>{1});
        // The empty item took a slot of its own, so the index moves by two although only one item
        // ran.
        EXPECT_EQ(ring.readIndex.load(), 2u);
    }
}

TEST(CommandRing, DrainOfAnEmptyRingOnlyStampsTheTime)
{
    Ring ring(false);
    Consumer consumer;
    auto const before = std::chrono::steady_clock::now();
    ring.drain(&consumer);
    EXPECT_GE(ring.lastDrainTime, before);
    EXPECT_EQ(ring.readIndex.load(), 0u);
    EXPECT_TRUE(consumer.ran.empty());
}

// The constructor flag decides whether a consumer must have announced itself before posting is
// allowed; the latest setConsumerActive call then decides the answer.
TEST(CommandRing, PostingRule)
{
    struct RuleCase
    {
        char const* name;
        bool requiresConsumer;
        std::vector<bool> consumerStates; // setConsumerActive calls, in order
        bool expectedMayPost;
    };
    RuleCase const cases[] = {
        {"a ring whose consumer always exists takes items", false, {}, true},
        {"no editor has opened", true, {}, false},
        {"the consumer has run once", true, {true}, true},
        {"the consumer has gone away", true, {true, false}, false},
        {"a new consumer after the previous one went", true, {true, false, true}, true},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ring ring(c.requiresConsumer);
        for (bool active : c.consumerStates)
            ring.setConsumerActive(active);
        EXPECT_EQ(ring.mayPost(), c.expectedMayPost);

        // A producer that follows the rule leaves nothing behind when it is refused.
        for (int i = 1; i <= 3; ++i)
        {
            if (ring.mayPost())
                ring.push(numbered(i));
        }
        Consumer consumer;
        ring.drain(&consumer);
        // Three items run when posting is allowed; otherwise the ring stayed empty and the drain
        // finds nothing.
        EXPECT_EQ(consumer.ran.size(), c.expectedMayPost ? 3u : 0u);
    }
}

TEST(CommandRing, ItemPushedDuringADrainRunsInThatDrain)
{
    struct Owner
    {
        WMKCommandRing<Owner>* ring;
        std::vector<int> ran;
    };
    WMKCommandRing<Owner> ring(false);
    Owner owner{&ring, {}};
    ring.push([](Owner* o) {
        o->ran.push_back(1);
        // The inner push moves the write index while the drain is still running, so the drain must
        // see the new index instead of stopping at the one it started with.
        o->ring->push([](Owner* inner) { inner->ran.push_back(2); });
    });
    ring.drain(&owner);
    EXPECT_EQ(owner.ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(ring.readIndex.load(), 2u);
}

TEST(CommandRing, CapturesLiveUntilTheSlotIsReusedOrTheRingGoes)
{
    Consumer consumer;
    auto captured = std::make_shared<int>(0);
    // The weak pointer watches the captured value without keeping it alive, so it expires once the
    // item's copy is destroyed.
    std::weak_ptr<int> const watch = captured;
    auto ring = std::make_unique<Ring>(false);

    ring->push([captured](Consumer*) {});
    // Dropping the local pointer leaves the item in slot 0 as the sole owner.
    captured.reset();
    ring->drain(&consumer);
    EXPECT_FALSE(watch.expired()) << "an item that ran keeps its captures";

    // Slots 1..99 fill the ring; the item in slot 0 stays until a push reuses slot 0.
    for (int i = 0; i < 99; ++i)
        ring->push(numbered(i));
    ring->push(numbered(99)); // full: dropped, slot 0 untouched
    EXPECT_FALSE(watch.expired());
    ring->drain(&consumer);
    // The write index has wrapped to 0, and the drain made room, so this push replaces the old
    // item and releases its capture.
    ring->push(numbered(100));
    EXPECT_TRUE(watch.expired());

    // Items that never ran are released with the ring.
    auto waiting = std::make_shared<int>(0);
    std::weak_ptr<int> const watchWaiting = waiting;
    ring->push([waiting](Consumer*) {});
    waiting.reset();
    ring.reset();
    EXPECT_TRUE(watchWaiting.expired());
}

TEST(CommandRing, ThrowingItemIsPassedOverAndTheRestRunsLater)
{
    Ring ring(false);
    Consumer consumer;
    ring.push(numbered(1));
    ring.push([](Consumer*) { throw std::runtime_error("bad item"); });
    ring.push(numbered(3));

    EXPECT_THROW(ring.drain(&consumer), std::runtime_error);
    EXPECT_EQ(consumer.ran, std::vector<int>{1});
    // The read index has already passed the throwing item when the exception leaves drain, so the
    // next drain starts at the third item instead of throwing again.
    EXPECT_EQ(ring.readIndex.load(), 2u);

    ring.drain(&consumer);
    EXPECT_EQ(consumer.ran, (std::vector<int>{1, 3}));
}

TEST(CommandRing, PushAndDrainOfSmallCallablesAllocateNothing)
{
    struct HostPosition
    {
        double ppqPosition;
        double bpm;
        bool ppqValid;
        bool bpmValid;
    };
    Ring ring(false);
    Consumer consumer;
    // Reserved before counting starts, so that recording the 297 runs cannot make the vector grow.
    consumer.ran.reserve(1000);
    auto shared = std::make_shared<int>(5);
    std::array<double, 8> const largest{1, 2, 3, 4, 5, 6, 7, 8}; // fills the inline storage exactly

    AllocationCounter::Scope scope;
    for (int round = 0; round < 3; ++round)
    {
        // Each round pushes 120 items into room for 99, so dropped pushes are checked for
        // allocations too, and the three rounds reuse slots that still hold old items.
        for (int i = 0; i < 40; ++i)
        {
            HostPosition const position{1.5 * i, 120.0, true, i % 2 == 0};
            ring.push([position](Consumer* c) { c->ran.push_back(static_cast<int>(position.ppqPosition)); });
            // Copying the shared pointer only changes its count; `shared` outlives the items, so
            // releasing a capture frees nothing.
            ring.push([shared](Consumer* c) { c->ran.push_back(*shared); });
            Ring::Item const item = [largest](Consumer* c) { c->ran.push_back(static_cast<int>(largest[7])); };
            ring.push(item); // a copy of an item
        }
        ring.drain(&consumer);
    }
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.deallocations(), 0);
    EXPECT_EQ(consumer.ran.size(), 3u * 99u);
}

/** An item that checks its payload and whose destruction checks that it ran first. */
struct NumberedItem
{
    static constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

    explicit NumberedItem(std::uint64_t n) : sequence(n), check(n * kMix) {}
    NumberedItem(NumberedItem const&) = default;
    // Marks the source so that the destruction of emptied temporaries is not counted; the new
    // object starts with `movedFrom` false and is the one that must run.
    NumberedItem(NumberedItem&& other) noexcept : sequence(other.sequence), check(other.check), ran(other.ran)
    {
        other.movedFrom = true;
    }
    ~NumberedItem()
    {
        // Only items that sat in a slot are destroyed unmoved, on the producer
        // when it reuses their slot: they must have run.
        if (!movedFrom && !ran)
            ++destroyedBeforeRunning;
    }

    struct Sink
    {
        std::uint64_t expected = 0;
        bool inOrder = true;
    };

    // Sets `ran` on the object itself, so the ring has to call the item stored in the slot and not
    // a copy. Once `inOrder` is false it stays false.
    void operator()(Sink* sink)
    {
        sink->inOrder = sink->inOrder && sequence == sink->expected && check == sequence * kMix;
        sink->expected = sequence + 1;
        ran = true;
    }

    std::uint64_t sequence;
    std::uint64_t check;
    bool ran = false;
    bool movedFrom = false;

    // One counter per thread: the producer counts what it destroys without sharing a variable with
    // the consumer.
    static thread_local long destroyedBeforeRunning;
};
thread_local long NumberedItem::destroyedBeforeRunning = 0;

// Under ThreadSanitizer: one producer and one consumer; every item arrives once, in order.
TEST(CommandRing, ProducerConsumerStress)
{
    constexpr std::uint64_t kItems = 200'000;
    WMKCommandRing<NumberedItem::Sink> ring(false);
    NumberedItem::Sink sink;
    // Starts at -1 so that the final check for 0 passes only if the producer stored its count.
    long producerViolations = -1;

    std::atomic<bool> consumerDone{false};
    // The same full test the ring's free slot implies: with the write index at 99 the next is 0,
    // and the ring is full if the read index is 0. Relaxed order is enough for the write index
    // because the producer calling this is its only writer.
    auto full = [&ring] {
        std::uint32_t const w = ring.writeIndex.load(std::memory_order_relaxed);
        return (w + 1 == ring.capacity ? 0 : w + 1) == ring.readIndex.load(std::memory_order_acquire);
    };

    std::thread producer([&] {
        for (std::uint64_t n = 0; n < kItems; ++n)
        {
            // Test only: wait for room instead of dropping, so that every item must arrive.
            while (full() && !consumerDone)
                std::this_thread::yield();
            ring.push(NumberedItem(n));
        }
        // Must be read on this thread, since another thread would see its own counter.
        producerViolations = NumberedItem::destroyedBeforeRunning;
    });
    std::thread consumer([&] {
        while (sink.expected < kItems && sink.inOrder)
        {
            ring.drain(&sink);
            std::this_thread::yield();
        }
        // Frees a producer waiting on a full ring when the consumer stops early after a wrong
        // item; without it the join below would hang.
        consumerDone = true;
    });
    // Both joins come before the checks because `sink` and `producerViolations` are plain
    // variables written by the threads.
    producer.join();
    consumer.join();

    EXPECT_TRUE(sink.inOrder);
    EXPECT_EQ(sink.expected, kItems);
    EXPECT_EQ(producerViolations, 0);
}

} // namespace

} // namespace command_ring_test
