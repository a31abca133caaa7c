// The shared pointer that threads load, store and exchange: a reader on
// another thread always finds a whole value, never an older one than it
// had, and ends on the last one stored; an exchange hands back the value it
// replaced. Under ThreadSanitizer the stress run also checks that loads and
// stores are ordered both ways.

#include "engine/handover/QVLAtomicSharedPtr.h"
#include "tests/engine/handover/StampedStress.h"

#include <gtest/gtest.h>

#include <memory>

namespace atomic_shared_ptr_test {

TEST(AtomicSharedPtr, ReadersTakeWholeValuesInOrderAndEndOnTheLast)
{
    QVLAtomicSharedPtr<Stamped const> shared;
    std::uint64_t held = 0;
    bool torn = false;
    bool backwards = false;
    auto const end = runStampedStress(
        [&](std::uint64_t sequence) {
            auto value = std::make_shared<Stamped>();
            value->words.fill(sequence);
            if (sequence % 2 == 0)
                shared.store(std::move(value), std::memory_order_release);
            else
                shared.exchange(std::move(value), std::memory_order_acq_rel);
        },
        [&] {
            auto const value = shared.load(std::memory_order_acquire);
            if (value != nullptr && value->words[0] != held)
            {
                for (auto w : value->words)
                    torn = torn || w != value->words[0];
                backwards = backwards || value->words[0] < held;
                held = value->words[0];
            }
            return held;
        });
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(end.lastSeen, end.published);
}

TEST(AtomicSharedPtr, ExchangeHandsBackTheValueItReplaced)
{
    auto const first = std::make_shared<int const>(1);
    auto const second = std::make_shared<int const>(2);
    QVLAtomicSharedPtr<int const> shared(first);
    EXPECT_EQ(shared.exchange(second), first);
    EXPECT_EQ(shared.load(), second);
    shared.store(nullptr);
    EXPECT_EQ(shared.load(), nullptr);
    EXPECT_EQ(second.use_count(), 1) << "the replaced value is released";
}

} // namespace atomic_shared_ptr_test
