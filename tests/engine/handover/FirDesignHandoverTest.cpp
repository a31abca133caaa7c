// FIR designs handed to the design thread: the latest-wins slot under a
// stress run, and an equaliser whose later kernels are computed and designed
// on the design thread while the audio thread runs blocks that allocate
// nothing, giving the kernels an in-place design gives; first kernels
// designed with the process's shared workspace from several audio threads.

#include "tests/support/AllocationCounter.h"
#include "tests/support/DesignRunner.h"
#include "tests/engine/handover/StampedStress.h"

#include "dsp/buffers/QVLLatestSlot.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "dsp/fir/QVLFIRDesignQueue.h"
#include "dsp/fir/QVLSharedDesignWorkspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace fir_design_handover_test {

namespace
{

constexpr uint32_t kLength = 4096;
constexpr uint32_t kBlock = 64;
constexpr uint32_t kChannels = 2;
constexpr double kRate = 96000.0;

/** A shelf in dB that rises from 0 at DC to args[0] at Nyquist; notes the thread of its latest call. */
struct ShelfSource
{
    std::atomic<std::thread::id>* caller;
    void operator()(double const* args, uint32_t, double* out) const
    {
        caller->store(std::this_thread::get_id());
        for (uint32_t i = 0; i < kLength / 2; ++i)
            out[i] = args[0] * static_cast<double>(i) / static_cast<double>(kLength / 2);
    }
};

std::vector<double> shelf(double db)
{
    std::vector<double> response(kLength / 2);
    std::atomic<std::thread::id> ignored;
    ShelfSource{&ignored}(&db, 1, response.data());
    return response;
}

void prepare(QVLFAMEQ<float, double>& eq)
{
    eq.prepare(QVLAudioConfigM{kBlock, kRate, nullptr, kChannels}, kLength, false, 1.0);
}

void fill(QVLAudioBuffer<float>& buffer, uint32_t block)
{
    for (uint32_t c = 0; c < kChannels; ++c)
        for (uint32_t i = 0; i < kBlock; ++i)
            buffer.channels[c][i] = 0.25f * std::sin(0.05f * static_cast<float>(block * kBlock + i) + static_cast<float>(c));
}

/** A shelf falling to −args[0] at Nyquist, as a de-emphasis follows its pre-emphasis. */
struct MirroredShelfSource
{
    std::atomic<std::thread::id>* caller;
    void operator()(double const* args, uint32_t count, double* out) const
    {
        double const mirrored = -args[0];
        ShelfSource{caller}(&mirrored, count, out);
    }
};

/** Runs one block of the same input through both and compares the bits. */
void expectSameBlock(QVLFAMEQ<float, double>& subject, QVLFAMEQ<float, double>& reference, uint32_t block)
{
    QVLAudioBuffer<float> a(kChannels, kBlock), b(kChannels, kBlock);
    fill(a, block);
    fill(b, block);
    subject.processBlock(a, kBlock);
    reference.processBlock(b, kBlock);
    for (uint32_t c = 0; c < kChannels; ++c)
        ASSERT_EQ(std::memcmp(a.channels[c], b.channels[c], kBlock * sizeof(float)), 0) << "block " << block;
}

/** After a reset, both equalisers give the same bits for the same input (the same kernel is active in both). */
void expectSameKernel(QVLFAMEQ<float, double>& subject, QVLFAMEQ<float, double>& reference)
{
    subject.reset();
    reference.reset();
    for (uint32_t block = 0; block < 80 && !testing::Test::HasFatalFailure(); ++block)
        expectSameBlock(subject, reference, block);
}

/** From its first block on, subject gives the bits of an equaliser given shelf(db) in place. */
void expectFirstKernelOf(QVLFAMEQ<float, double>& subject, double db)
{
    QVLFAMEQ<float, double> reference;
    prepare(reference);
    reference.setResponse(shelf(db).data());
    for (uint32_t block = 0; block < 80 && !testing::Test::HasFatalFailure(); ++block)
        expectSameBlock(subject, reference, block);
}

} // namespace

TEST(LatestSlot, TheReaderTakesWholeValuesInOrderAndEndsOnTheLast)
{
    QVLLatestSlot<Stamped> slot;
    std::uint64_t held = 0;
    bool torn = false;
    bool backwards = false;
    auto const end = runStampedStress(
        [&](std::uint64_t sequence) {
            slot.back().words.fill(sequence);
            slot.publish();
        },
        [&] {
            if (slot.take())
            {
                auto const& words = slot.front().words;
                for (auto w : words)
                    torn = torn || w != words[0];
                backwards = backwards || words[0] <= held;
                held = words[0];
            }
            return held;
        });
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(end.lastSeen, end.published);
    EXPECT_FALSE(slot.take()) << "nothing new after the last take";
}

// The first kernel is designed in place; later ones are computed and
// designed on the design thread while the audio thread's blocks allocate
// nothing, and a burst of requests ends on the last one.
TEST(FirDesignHandover, LaterKernelsComeFromTheDesignThreadWithTheBitsOfAnInPlaceDesign)
{
    std::atomic<std::thread::id> caller;
    QVLFAMEQ<float, double> subject;
    prepare(subject);
    subject.setResponseSource(ShelfSource{&caller});
    DesignRunner runner;

    QVLAudioBuffer<float> buffer(kChannels, kBlock);
    double first = 6.0;
    subject.requestResponse(&first, 1);
    EXPECT_EQ(caller.load(), std::this_thread::get_id()) << "the first response is computed in place";
    fill(buffer, 0);
    subject.processBlock(buffer, kBlock);

    long allocations = 0;
    double last = 0.0;
    bool const awaiting = true;
    for (uint32_t block = 1; block <= 40; ++block)
    {
        last = -9.0 + 0.25 * block; // a new value in every block, as automation gives
        fill(buffer, block);
        // The last request waits until the design thread has served it, so
        // a slow machine still ends the burst in time; a lost last request
        // would time out and leave an older kernel.
        if (block == 40)
            subject.awaitDesignsWhile(&awaiting);
        AllocationCounter::Scope scope;
        subject.requestResponse(&last, 1);
        subject.processBlock(buffer, kBlock);
        allocations += scope.allocations();
    }
    // Blocks go on while the design thread catches up and the fade runs out.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t block = 41; block < 600 && std::chrono::steady_clock::now() < deadline; ++block)
    {
        fill(buffer, block);
        AllocationCounter::Scope scope;
        subject.processBlock(buffer, kBlock);
        allocations += scope.allocations();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(allocations, 0) << "requests and blocks on the audio thread allocate nothing";
    EXPECT_NE(caller.load(), std::this_thread::get_id()) << "later responses are computed on the design thread";

    QVLFAMEQ<float, double> reference;
    prepare(reference);
    reference.setResponse(shelf(last).data());
    expectSameKernel(subject, reference);
}

// A follower designed from the same arguments by the same source gives the
// leader's bits in every block only if both take each kernel in one block.
TEST(FirDesignHandover, AFollowerTakesEachKernelInTheSameBlockAsItsLeader)
{
    std::atomic<std::thread::id> leaderCaller, followerCaller;
    QVLFAMEQ<float, double> leader;
    QVLFAMEQ<float, double> follower;
    prepare(leader);
    prepare(follower);
    leader.setResponseSource(ShelfSource{&leaderCaller});
    leader.leadFollower(follower, ShelfSource{&followerCaller});
    DesignRunner runner;

    // Past the last request, blocks go on until the design thread has served the follower.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto const served = [&] { return followerCaller.load() != std::this_thread::get_id(); };
    for (uint32_t block = 0; (block < 500 || !served()) && !HasFatalFailure() && std::chrono::steady_clock::now() < deadline; ++block)
    {
        if (block % 25 == 0 && block < 400)
        {
            double const db = block % 50 == 0 ? 7.0 - block / 50.0 : -4.0;
            leader.requestResponse(&db, 1);
        }
        expectSameBlock(leader, follower, block);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_TRUE(served()) << "the follower's later responses come from the design thread";
}

// Once the design thread has taken over, the in-place designer and its
// scratch are released there. Should the design thread then go, the calls
// that used to design in place keep the current kernel and touch nothing
// released (the AddressSanitizer stage runs this).
TEST(FirDesignHandover, AfterTheDesignThreadTookOverAndWentInPlaceCallsKeepTheKernel)
{
    std::atomic<std::thread::id> caller;
    QVLFAMEQ<float, double> subject;
    prepare(subject);
    subject.setResponseSource(ShelfSource{&caller});
    QVLAudioBuffer<float> buffer(kChannels, kBlock);
    double const last = -7.0;
    {
        DesignRunner runner;
        double const first = 5.0;
        subject.requestResponse(&first, 1);
        fill(buffer, 0);
        subject.processBlock(buffer, kBlock);
        // Blocks wait for the design thread's kernel, as offline rendering does,
        // so the crossfade below starts however slowly that thread runs.
        bool const awaiting = true;
        subject.awaitDesignsWhile(&awaiting);
        subject.requestResponse(&last, 1);
        fill(buffer, 1);
        subject.processBlock(buffer, kBlock);
        subject.awaitDesignsWhile(nullptr);
        ASSERT_NE(caller.load(), std::this_thread::get_id()) << "the design thread never took the request";
        // Past the 75 ms crossfade to the new kernel.
        for (uint32_t block = 2; block < 300; ++block)
        {
            fill(buffer, block);
            subject.processBlock(buffer, kBlock);
        }
    }
    ASSERT_FALSE(QVLFIRDesignQueue::process().hasRunner());

    double const ignored = 11.0;
    subject.requestResponse(&ignored, 1);
    subject.setResponse(shelf(ignored).data());
    std::vector<double> frequencies{100.0, 1000.0, 10000.0};
    std::vector<double> gains{3.0, -3.0, 6.0};
    subject.setResponseFromPoints(frequencies.data(), gains.data(), 3);

    QVLFAMEQ<float, double> reference;
    prepare(reference);
    reference.setResponse(shelf(last).data());
    expectSameKernel(subject, reference);
}

// An equaliser that gave its designers away before its first block (an idle
// alternative) takes its first kernel from the design thread: awaited, as
// offline rendering does, it starts in the first block with the bits of an
// in-place design.
TEST(FirDesignHandover, DesignersRetiredBeforeTheFirstBlockLeaveTheFirstKernelToTheDesignThread)
{
    std::atomic<std::thread::id> caller;
    QVLFAMEQ<float, double> subject;
    prepare(subject);
    subject.setResponseSource(ShelfSource{&caller});
    DesignRunner runner;

    bool const awaiting = true;
    subject.awaitDesignsWhile(&awaiting);
    double const db = -6.5;
    {
        AllocationCounter::Scope scope;
        subject.retireDesigners();
        subject.requestResponse(&db, 1);
        EXPECT_EQ(scope.allocations(), 0);
    }
    EXPECT_NE(caller.load(), std::this_thread::get_id()) << "the first response is computed on the design thread";

    expectFirstKernelOf(subject, db);
}

TEST(FirDesignHandover, WithoutADesignThreadARequestDesignsInPlaceAsSetResponseDoes)
{
    std::atomic<std::thread::id> caller;
    QVLFAMEQ<float, double> subject;
    QVLFAMEQ<float, double> reference;
    prepare(subject);
    prepare(reference);
    subject.setResponseSource(ShelfSource{&caller});
    ASSERT_FALSE(QVLFIRDesignQueue::process().hasRunner());

    for (uint32_t block = 0; block < 400 && !HasFatalFailure(); ++block)
    {
        if (block % 50 == 0)
        {
            double const db = block % 100 == 0 ? 8.0 : -5.0;
            subject.requestResponse(&db, 1);
            reference.setResponse(shelf(db).data());
        }
        expectSameBlock(subject, reference, block);
    }
    EXPECT_EQ(caller.load(), std::this_thread::get_id());
}

// Equalisers that get their source while a design thread runs share the
// process's workspace for their first kernels. Pairs on several audio
// threads ask for their first kernels at once; a pair that finds the
// workspace taken gets its kernels from the design thread (awaited, as
// offline rendering does), so each first block has the bits of an in-place
// design either way, the follower's as well as the leader's.
TEST(FirDesignHandover, PairsOnSeveralThreadsDesignTheirFirstKernelsWithTheSharedWorkspace)
{
    DesignRunner runner;
    constexpr uint32_t kThreads = 4;
    // The leader goes first: its hand-over serves the follower too.
    struct Pair
    {
        std::atomic<std::thread::id> caller;
        QVLFAMEQ<float, double> follower;
        QVLFAMEQ<float, double> leader;
        double db = 0.0;
    };
    std::vector<std::unique_ptr<Pair>> pairs;
    for (uint32_t t = 0; t < kThreads; ++t)
    {
        auto& pair = *pairs.emplace_back(std::make_unique<Pair>());
        pair.db = 2.0 + 1.5 * t;
        prepare(pair.leader);
        prepare(pair.follower);
        pair.leader.setResponseSource(ShelfSource{&pair.caller});
        pair.leader.leadFollower(pair.follower, MirroredShelfSource{&pair.caller});
    }

    bool const awaiting = true;
    std::atomic<uint32_t> ready {0};
    std::vector<std::vector<float>> firstBlocks(2 * kThreads);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Pair& pair = *pairs[t];
            pair.leader.awaitDesignsWhile(&awaiting);
            QVLAudioBuffer<float> leaderBlock(kChannels, kBlock), followerBlock(kChannels, kBlock);
            fill(leaderBlock, 0);
            fill(followerBlock, 0);
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            pair.leader.requestResponse(&pair.db, 1);
            pair.leader.processBlock(leaderBlock, kBlock);
            pair.follower.processBlock(followerBlock, kBlock);
            firstBlocks[2 * t].assign(leaderBlock.channels[0], leaderBlock.channels[0] + kBlock);
            firstBlocks[2 * t + 1].assign(followerBlock.channels[0], followerBlock.channels[0] + kBlock);
        });
    for (auto& thread : threads)
        thread.join();

    for (uint32_t t = 0; t < kThreads; ++t)
        for (bool const mirrored : {false, true})
        {
            QVLFAMEQ<float, double> reference;
            prepare(reference);
            reference.setResponse(shelf(mirrored ? -pairs[t]->db : pairs[t]->db).data());
            QVLAudioBuffer<float> expected(kChannels, kBlock);
            fill(expected, 0);
            reference.processBlock(expected, kBlock);
            EXPECT_EQ(std::memcmp(firstBlocks[2 * t + (mirrored ? 1 : 0)].data(), expected.channels[0],
                                  kBlock * sizeof(float)),
                      0)
                << "pair " << t << (mirrored ? ", follower" : ", leader");
        }
}

// While another thread designs with the shared workspace, a first request
// goes to the design thread and allocates nothing on the audio thread.
TEST(FirDesignHandover, AFirstKernelWhoseSharedWorkspaceIsTakenComesFromTheDesignThread)
{
    DesignRunner runner;
    std::atomic<std::thread::id> caller;
    QVLFAMEQ<float, double> subject;
    prepare(subject);
    subject.setResponseSource(ShelfSource{&caller});
    auto const shared = QVLSharedDesignWorkspace::forLength(kLength, false);
    bool const awaiting = true;
    subject.awaitDesignsWhile(&awaiting);
    double const db = 4.5;
    {
        QVLSharedDesignWorkspace::Lease const taken(nullptr, shared.get());
        ASSERT_TRUE(taken);
        ASSERT_FALSE(QVLSharedDesignWorkspace::Lease(nullptr, shared.get())) << "one borrower at a time";
        AllocationCounter::Scope scope;
        subject.requestResponse(&db, 1);
        EXPECT_EQ(scope.allocations(), 0);
    }
    EXPECT_NE(caller.load(), std::this_thread::get_id()) << "the response is computed on the design thread";

    expectFirstKernelOf(subject, db);
}

// An equaliser that gets its source while a design thread runs starts with
// one partitioned engine; the design thread makes the second before the
// first kernel that is crossfaded in. Awaited, as offline rendering does,
// every block has the bits of an equaliser that designs in place with both
// engines from the start, and the audio thread allocates nothing.
TEST(FirDesignHandover, TheSecondEngineMadeForTheFirstCrossfadeGivesTheBitsOfTwoFromTheStart)
{
    DesignRunner runner;
    std::atomic<std::thread::id> caller;
    QVLFAMEQ<float, double> subject;
    QVLFAMEQ<float, double> reference;
    prepare(subject);
    prepare(reference);
    subject.setResponseSource(ShelfSource{&caller});
    bool const awaiting = true;
    subject.awaitDesignsWhile(&awaiting);

    struct Change
    {
        uint32_t block;
        double db;
    };
    // A change, one during its crossfade (designed once that ends) and one after.
    Change const changes[] = {{0, 6.0}, {20, -3.0}, {40, 2.5}, {400, -8.0}};
    long allocations = 0;
    for (uint32_t block = 0; block < 600 && !HasFatalFailure(); ++block)
    {
        for (Change const& change : changes)
            if (change.block == block)
            {
                reference.setResponse(shelf(change.db).data());
                AllocationCounter::Scope scope;
                subject.requestResponse(&change.db, 1);
                allocations += scope.allocations();
            }
        QVLAudioBuffer<float> a(kChannels, kBlock), b(kChannels, kBlock);
        fill(a, block);
        fill(b, block);
        {
            AllocationCounter::Scope blockScope;
            subject.processBlock(a, kBlock);
            allocations += blockScope.allocations();
        }
        reference.processBlock(b, kBlock);
        for (uint32_t c = 0; c < kChannels; ++c)
            ASSERT_EQ(std::memcmp(a.channels[c], b.channels[c], kBlock * sizeof(float)), 0) << "block " << block;
    }
    EXPECT_EQ(allocations, 0) << "the second engine is made on the design thread";
    EXPECT_NE(caller.load(), std::this_thread::get_id()) << "later responses are computed on the design thread";
}

} // namespace fir_design_handover_test
