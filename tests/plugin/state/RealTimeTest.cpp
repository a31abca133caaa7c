#include "tests/support/AllocationCounter.h"
#include "tests/plugin/state/TestOwner.h"

#include <gtest/gtest.h>

namespace real_time_test {

namespace
{

// Host automation may arrive on the audio thread: the parameter, JUCE's
// notification and the parameter manager's listener must not allocate there.
TEST(RealTime, HostAutomationAndValueReadsAllocateNothing)
{
    TestOwner owner;
    // Warm-up: the first notification may size JUCE's listener bookkeeping.
    owner.parameter(1).setValueNotifyingHost(0.3f);

    AllocationCounter::Scope scope;
    float sum = 0.0f;
    for (int round = 0; round < 4; ++round)
    {
        for (uint32_t i = 0; i < TestOwner::kNumParameters; ++i)
        {
            auto& p = owner.parameter(i);
            float const x = 0.25f * static_cast<float>(round);
            p.setValue(x);
            p.sendValueChangedMessageToListeners(x);
            sum += p.getValue() + p.getSnappedValue();
        }
    }
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.deallocations(), 0);
    EXPECT_TRUE(sum == sum);
}

} // namespace

} // namespace real_time_test
