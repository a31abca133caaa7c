/*
 * Proves that the audio building blocks neither allocate nor free memory while they run. Two tests
 * first check the allocation counter itself, so that a count of zero can be believed. The
 * parameterised test then builds a module, runs one step to settle it, opens a counting scope and
 * repeats the step 200 times. A builder returns its step as a closure that shares ownership of the
 * modules, so all setup happens before counting starts and the modules live as long as the step
 * does.
 */
#include "tests/support/AllocationCounter.h"

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLCircularBuffer.h"
#include "dsp/buffers/QVLDelay.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/noise/QVLNoiseSource.h"
#include "dsp/core/QVLResetter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace real_time_allocation_test {

namespace
{

constexpr uint32_t kBlock = 64;
constexpr double kRate = 48000.0;

// The counter itself: a zero below must mean "nothing allocated", not "nothing seen".

/** Keeps the compiler from pairing a new with its delete and dropping both. */
template <typename P>
P* escaped(P* p)
{
    // The empty assembly statement takes the pointer as input and claims to touch memory, so the
    // compiler must assume the object is used. It needs GCC or Clang syntax.
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

TEST(AllocationCounter, SeesEveryFormOfAllocationOnThisThread)
{
    // Alignment beyond the default makes new and delete pick the overloads that take an alignment,
    // a separate path the counter has to cover.
    struct alignas(64) Wide
    {
        double lanes[8];
    };
    AllocationCounter::Scope scope;
    delete escaped(new int(1));
    delete[] escaped(new double[3]);
    delete escaped(new Wide);
    delete escaped(new (std::nothrow) int(2));
    // The array is still alive when the counts are read, which is why 5 allocations stand against
    // 4 deallocations.
    QVLArray<float> aligned(16, true);
    // The counts are copied out before the checks, so nothing the test macros do can alter them.
    long const allocations = scope.allocations();
    long const deallocations = scope.deallocations();
    EXPECT_EQ(allocations, 5);
    EXPECT_EQ(deallocations, 4);
}

TEST(AllocationCounter, IgnoresOtherThreads)
{
    std::atomic<bool> go {false};
    // The worker starts before the scope opens, because creating a thread may allocate on this
    // thread. It waits for the flag so that its vector is allocated while the scope is counting.
    std::thread worker([&go] {
        while (!go.load(std::memory_order_acquire))
            std::this_thread::yield();
        std::vector<int> v(1000);
        escaped(v.data());
    });
    AllocationCounter::Scope scope;
    go.store(true, std::memory_order_release);
    // Joining before reading the count guarantees that the worker's allocation has already
    // happened.
    worker.join();
    long const allocations = scope.allocations();
    EXPECT_EQ(allocations, 0);
}

// Processing and reset paths of the building blocks --------------------------

/** Builds a module (allocations allowed) and returns one steady-state step of it. */
struct RealTimeCase
{
    std::string name;
    // The outer function does the setup and the inner one is the step that gets measured.
    std::function<std::function<void()>()> build;
};

QVLAudioConfig config(std::shared_ptr<QVLResetter> registry = nullptr)
{
    return QVLAudioConfig{kBlock, kRate, std::move(registry)};
}

template <typename T>
std::function<void()> easingRamps()
{
    auto operand = std::make_shared<QVLEasingFloat<T>>(config());
    auto easing = std::make_shared<QVLEasingFloat<T>>(config());
    easing->addTransform(0);
    easing->addTransform(5);
    // This passes a raw pointer, so the operand must outlive its use by easing. The closure below
    // captures both shared pointers and keeps them alive.
    easing->addCombination(0, operand.get());
    easing->setClamps(T(-1), T(2));
    auto scratch = std::make_shared<QVLArray<T>>(kBlock, true);
    auto a = std::make_shared<QVLArray<T>>(kBlock, T(1));
    auto step = std::make_shared<uint32_t>(0);
    return [=] {
        // The periods 7, 11 and 13 share no factor, so retargets and jumps meet in changing
        // combinations. Within 200 steps a jump follows a retarget directly at step 91, a multiple
        // of both 7 and 13.
        uint32_t const k = (*step)++;
        if (k % 7 == 0)
            easing->setTarget(static_cast<T>(k % 3), T(0.25)); // retargets mid-ramp too
        if (k % 11 == 0)
            operand->setTarget(static_cast<T>(k % 5), T(0.25));
        if (k % 13 == 0)
            easing->jumpTo(T(0.5));
        // The operand runs before the easing that combines with it, over the same frame count,
        // which varies from 60 to 64.
        operand->process(kBlock - k % 5);
        easing->process(kBlock - k % 5);
        easing->crossfadeEqualPower(scratch->data(), a->data(), easing->block.data(), a->data(), kBlock);
        if constexpr (std::is_same_v<T, double>)
            easing->applyAsExponent(a->data(), kBlock);
    };
}

std::function<void()> registryReset()
{
    auto engine = std::make_shared<QVLResetter>();
    auto first = std::make_shared<QVLEasingFloat<double>>(config(engine));
    // The nested module gets its registry from first and not from engine, so the loop below only
    // meets it by way of first.
    auto nested = std::make_shared<QVLEasingFloat<double>>(config(first->makeChildren()));
    auto second = std::make_shared<QVLEasingFloat<float>>(config(engine));
    return [=] {
        first->setTarget(1.0, 0.25);
        second->setTarget(1.0f, 0.25f);
        nested->setTarget(2.0, 0.25);
        // The targets were set just before, so the reset interrupts ramps that have been requested
        // but not yet processed.
        for (auto* module : engine->modules)
            module->reset();
        first->process(kBlock);
        nested->process(kBlock);
        second->process(kBlock);
    };
}

template <typename T>
std::function<void()> ringWrites(bool sliding)
{
    auto ring = std::make_shared<QVLCircularBuffer<T>>(2, 3 * kBlock + 5, sliding);
    auto input = std::make_shared<QVLAudioBuffer<T>>(2, kBlock);
    auto step = std::make_shared<uint32_t>(0);
    return [=] {
        // The remainder binds tighter than the minus, so sizes run from 64 down to 56 and start
        // again.
        uint32_t const n = kBlock - (*step)++ % 9; // odd sizes walk the write position around the wrap
        ring->write(input->channels.data(), 0, n);
        ring->writeValue(T(0.5), n / 2);
        // Without sliding, a step has to consume what it wrote, or the fill would grow from step
        // to step. For n = 64 that is 64 + 32 = 96 frames.
        if (!sliding)
            ring->consume(n + n / 2);
        ring->distanceToLastWrite();
    };
}

template <typename T>
std::function<void()> delayLine()
{
    constexpr uint32_t maxDelay = 100;
    auto delay = std::make_shared<QVLDelay<T>>();
    delay->prepare(2, kBlock, maxDelay);
    auto input = std::make_shared<QVLAudioBuffer<T>>(2, kBlock);
    auto output = std::make_shared<QVLAudioBuffer<T>>(2, kBlock);
    // One delay per channel, with the second at the maximum. The vector is built here because
    // creating it inside the step would allocate.
    auto perChannel = std::make_shared<std::vector<uint32_t>>(std::vector<uint32_t>{3, maxDelay});
    auto perSample = std::make_shared<QVLArray<T>>(kBlock, T(2.5));
    auto step = std::make_shared<uint32_t>(0);
    return [=] {
        uint32_t const k = (*step)++;
        delay->write(*input, kBlock);
        // The delay runs through 0 to 100 inclusive, so both the zero and the maximum delay are
        // read within 101 steps.
        delay->read(k % (maxDelay + 1), *output, kBlock);
        delay->read(*perChannel, *output, kBlock);
        auto& ring = *delay->ring;
        delay->readPerSample(ring.channels[0].data() + ring.readIndex, perSample->data(), output->channels[0], kBlock,
                             static_cast<T>(ring.distanceToLastWrite()));
        // Clearing and priming come after the reads, so their effect is first met by the next
        // step.
        if (k % 10 == 9)
            delay->clear();
        if (k % 10 == 4)
            delay->prime(T(1));
    };
}

std::function<void()> noise(bool triangular)
{
    auto source = std::make_shared<QVLNoiseSource>(kBlock, triangular);
    auto buffer = std::make_shared<QVLAudioBuffer<double>>(2, kBlock);
    auto step = std::make_shared<uint32_t>(0);
    return [=] {
        uint32_t const k = (*step)++;
        source->process(*buffer, kBlock - k % 3, k % 2 == 0);
        if (k % 8 == 7)
            source->reseed(static_cast<int>(k));
        // The level is set after processing and so applies to the next step. Steps 1 and 6 are
        // silent, the first replacing and the second adding, which covers both silent paths.
        source->setLevel(k % 5 == 0 ? 0.0 : 0.5);
    };
}

void PrintTo(RealTimeCase const& c, std::ostream* os)
{
    *os << c.name;
}

class RealTimePaths : public ::testing::TestWithParam<RealTimeCase>
{
};

TEST_P(RealTimePaths, AllocateNothingInSteadyState)
{
    std::function<void()> const step = GetParam().build();
    step(); // a first call may settle lazily built state; none of these do, but steady state is what counts
    AllocationCounter::Scope scope;
    // 200 steps are enough for the longest cycle here, the 101 delay values, to run through
    // completely.
    for (int i = 0; i < 200; ++i)
        step();
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.deallocations(), 0);
}

// Builders without parameters are passed as plain functions, while those with a mode flag need a
// lambda to fix it. The names must be unique and alphanumeric, since they become test names.
INSTANTIATE_TEST_SUITE_P(
    BuildingBlocks, RealTimePaths,
    ::testing::Values(RealTimeCase{"EasingFloatRamps", easingRamps<float>},
                      RealTimeCase{"EasingDoubleRamps", easingRamps<double>},
                      RealTimeCase{"RegistryReset", registryReset},
                      RealTimeCase{"SlidingRingFloat", [] { return ringWrites<float>(true); }},
                      RealTimeCase{"FifoRingDouble", [] { return ringWrites<double>(false); }},
                      RealTimeCase{"DelayFloat", delayLine<float>},
                      RealTimeCase{"DelayDouble", delayLine<double>},
                      RealTimeCase{"UniformNoise", [] { return noise(false); }},
                      RealTimeCase{"TriangularNoise", [] { return noise(true); }}),
    [](auto const& info) { return info.param.name; });

} // namespace

} // namespace real_time_allocation_test
