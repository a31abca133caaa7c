#include "tests/support/AllocationCounter.h"
#include "engine/handover/QVLDataMover.h"
#include "tests/engine/handover/StampedStress.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>

namespace data_mover_test {

namespace
{

/**
    A sequence of operations on one mover of ints: "w5" sets the staging record
    to 5 in a write scope; "W" opens and closes a write scope without changes;
    "p+" and "p-" publish, returning true and false; "r5" reads 5.
    Every read is also checked against the publications before it: with none
    since the previous read it returns the same slot, after one a different slot.
*/
struct SequenceCase
{
    char const* name;
    char const* steps;
};

class DataMoverSequence : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(DataMoverSequence, ReadsSeeTheNewestPublication)
{
    QVLDataMover<int> mover;
    int const* previousRead = nullptr;
    bool publishedSinceRead = true; // the constructor's own publication
    std::istringstream steps(GetParam().steps);
    std::string step;
    while (steps >> step)
    {
        SCOPED_TRACE(step);
        switch (step[0])
        {
        case 'w':
        {
            auto const scope = mover.write();
            *scope.value = std::stoi(step.substr(1));
            publishedSinceRead = true;
            break;
        }
        case 'W':
        {
            auto const scope = mover.write();
            publishedSinceRead = true;
            break;
        }
        case 'p':
            EXPECT_EQ(mover.publish(), step[1] == '+');
            publishedSinceRead = true;
            break;
        case 'r':
        {
            int const* const slot = mover.read();
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(*slot, std::stoi(step.substr(1)));
            if (previousRead != nullptr)
            {
                if (publishedSinceRead)
                    EXPECT_NE(slot, previousRead) << "a publication since the last read is a new slot";
                else
                    EXPECT_EQ(slot, previousRead) << "a read with nothing new returns the slot read last";
            }
            previousRead = slot;
            publishedSinceRead = false;
            break;
        }
        default:
            FAIL() << "unknown step";
        }
        EXPECT_EQ(mover.unread(), publishedSinceRead) << "the writer sees whether its publication waits";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DataMoverSequence,
    testing::Values(SequenceCase{"ReadBeforeAnyPublicationFindsTheInitialRecord", "r0 r0"},
                    SequenceCase{"TwoPublicationsThenAReadSeesOnlyTheSecond", "w1 w2 r2 r2"},
                    SequenceCase{"ReadsWithNothingNewKeepTheirSlot", "r0 w3 r3 r3 r3 w4 r4 r4"},
                    // The constructor's publication counts: replacing it unread is false too.
                    SequenceCase{"PublishIsFalseExactlyWhenReplacingAnUnreadPublication",
                                 "p- r0 p+ p- p- r0 p+ r0 r0 p+"},
                    // The unchanged staging record goes out again: a new slot, and
                    // the next publish replaces it unread.
                    SequenceCase{"AnUnchangedWriteScopeStillPublishes", "w7 r7 W r7 W p- r7"},
                    // The staging record persists between publications.
                    SequenceCase{"StagingCarriesOverToLaterPublications", "w5 r5 p+ r5 W W r5"},
                    SequenceCase{"ManyPublicationsBetweenReads", "w1 w2 w3 r3 w4 w5 w6 w7 r7 w8 r8 r8"}),
    [](testing::TestParamInfo<SequenceCase> const& info) { return info.param.name; });

static_assert(std::is_trivially_copyable_v<Stamped>);

TEST(DataMoverRecord, PublishAndReadOfAPlainRecordAllocateNothing)
{
    QVLDataMover<Stamped> mover;
    AllocationCounter::Scope scope;
    mover.read();
    {
        auto const edit = mover.write();
        edit.value->words.fill(3);
    }
    mover.publish();
    Stamped const* const slot = mover.read();
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.deallocations(), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->words[7], 3u);
}

// One writer publishing increasing numbers, often twice back to back, against
// one reader: a read never returns a record older than the previous read, a
// read of the same slot finds it unchanged, no read sees a half-written slot,
// and the first read after the writer's last publication returns it.
TEST(DataMoverStress, ReaderNeverGoesBackInTime)
{
    QVLDataMover<Stamped> mover;
    Stamped const* lastSlot = nullptr;
    std::uint64_t lastSeen = 0;
    long newRecords = 0;
    long failures = 0;
    auto const end = runStampedStress(
        [&](std::uint64_t sequence) {
            auto const edit = mover.write();
            edit.value->words.fill(sequence);
        },
        [&] {
            Stamped const* const slot = mover.read();
            if (slot == nullptr)
            {
                ++failures;
                return lastSeen;
            }
            std::uint64_t const value = slot->words[0];
            for (std::uint64_t w : slot->words)
                failures += w != value ? 1 : 0;
            failures += value < lastSeen ? 1 : 0;
            failures += slot == lastSlot && value != lastSeen ? 1 : 0;
            newRecords += value > lastSeen ? 1 : 0;
            lastSlot = slot;
            lastSeen = value;
            return lastSeen;
        });

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(end.lastSeen, end.published) << "the first read after the last publication returns it";
    EXPECT_GT(newRecords, 1);
}

} // namespace

} // namespace data_mover_test
