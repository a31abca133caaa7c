#include "tests/support/AllocationCounter.h"
#include "engine/handover/AudioParamsForUI.h"
#include "engine/handover/MeterMessaging.h"
#include "engine/handover/WMKTripleBuffer.h"
#include "tests/engine/handover/StampedStress.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace triple_buffer_test {

namespace
{

/**
    A sequence of operations on one buffer of ints and what each read returns:
    "w5" writes 5; "r5*" reads 5, fresh; "r5" reads 5, not fresh; "r-" reads
    null, not fresh.
*/
struct SequenceCase
{
    char const* name;
    char const* steps;
};

class TripleBufferSequence : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(TripleBufferSequence, ReadsSeeTheNewestWriteOnceThenTheSameSlot)
{
    WMKTripleBuffer<int> buffer;
    int const* lastFresh = nullptr;
    std::istringstream steps(GetParam().steps);
    std::string step;
    while (steps >> step)
    {
        SCOPED_TRACE(step);
        if (step[0] == 'w')
        {
            buffer.write(std::stoi(step.substr(1)));
            continue;
        }
        auto const [slot, fresh] = buffer.read();
        if (step == "r-")
        {
            EXPECT_EQ(slot, nullptr);
            EXPECT_FALSE(fresh);
            continue;
        }
        bool const expectFresh = step.back() == '*';
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(*slot, std::stoi(step.substr(1)));
        EXPECT_EQ(fresh, expectFresh);
        if (expectFresh)
            lastFresh = slot;
        else
            EXPECT_EQ(slot, lastFresh) << "a read with nothing new returns the slot taken last";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TripleBufferSequence,
    testing::Values(SequenceCase{"NothingPublished", "r- r-"},
                    // Later reads (also by a reader created since, e.g. an editor opened
                    // again) find the record taken last, not fresh.
                    SequenceCase{"OneWriteReadAgain", "w1 r1* r1 r1"},
                    SequenceCase{"TwoWritesOnlyTheSecondIsSeen", "w1 w2 r2* r2"},
                    // The writer goes on with the slot it got back from the second write.
                    SequenceCase{"WriterReusesTheSlotItGotBack", "w1 w2 r2* w3 r3* w4 w5 w6 r6* r6"},
                    SequenceCase{"AlternatingWritesAndReads", "w1 r1* w2 r2* w3 r3* r3 w4 r4*"},
                    SequenceCase{"ManyWritesBetweenReads", "w1 w2 w3 w4 w5 r5* w6 w7 w8 r8* r8"}),
    [](testing::TestParamInfo<SequenceCase> const& info) { return info.param.name; });

// Publishing the processor's record copies a weak reference only: no allocation
// on either side, and the buffer never keeps the transport alive.
TEST(TripleBufferRecord, PublishesWithoutAllocatingOrOwningTheTransport)
{
    WMKTripleBuffer<AudioParamsForUI> buffer;
    auto transport = std::make_shared<MeterMessaging>(12);
    AudioParamsForUI record;
    record.audioParams.blockSize = 1024;
    record.audioParams.hostBlockSize = 512;
    record.audioParams.sampleRate = 88200.0;
    record.audioParams.hostSampleRate = 44100.0;
    record.audioParams.inputLayoutIndex = 3;
    record.meterMessaging = transport;

    std::pair<AudioParamsForUI const*, bool> result;
    {
        AllocationCounter::Scope scope;
        buffer.write(record);
        buffer.write(record);
        result = buffer.read();
        EXPECT_EQ(scope.allocations(), 0);
        EXPECT_EQ(scope.deallocations(), 0);
    }
    ASSERT_TRUE(result.second);
    EXPECT_EQ(result.first->audioParams.blockSize, 1024);
    EXPECT_EQ(result.first->audioParams.sampleRate, 88200.0);
    EXPECT_EQ(result.first->audioParams.outputLayoutIndex, -1);
    EXPECT_EQ(result.first->meterMessaging.lock(), transport);

    transport.reset();
    EXPECT_TRUE(result.first->meterMessaging.expired());
}

Stamped stamped(std::uint64_t sequence)
{
    Stamped value;
    value.words.fill(sequence);
    return value;
}

// One writer publishing increasing numbers, often twice back to back, against
// one reader: a fresh read is always newer than anything read before, a stale
// read returns exactly what was read last, and no read sees a half-written slot.
TEST(TripleBufferStress, ReaderNeverGoesBackInTime)
{
    WMKTripleBuffer<Stamped> buffer;
    std::uint64_t lastSeen = 0;
    long freshReads = 0;
    long failures = 0;
    auto const end = runStampedStress([&](std::uint64_t sequence) { buffer.write(stamped(sequence)); },
                                      [&] {
                                          auto const [slot, fresh] = buffer.read();
                                          if (slot == nullptr)
                                          {
                                              failures += fresh || lastSeen != 0 ? 1 : 0;
                                              return lastSeen;
                                          }
                                          std::uint64_t const value = slot->words[0];
                                          for (std::uint64_t w : slot->words)
                                              failures += w != value ? 1 : 0;
                                          if (fresh)
                                          {
                                              failures += value <= lastSeen ? 1 : 0;
                                              ++freshReads;
                                          }
                                          else
                                          {
                                              failures += value != lastSeen ? 1 : 0;
                                          }
                                          lastSeen = value;
                                          return lastSeen;
                                      });

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(end.lastSeen, end.published) << "the last read after the writer stopped sees its last write";
    EXPECT_GT(freshReads, 1);
}

} // namespace

} // namespace triple_buffer_test
