// The controls map, quantise and nudge values on every pointer, wheel and key
// event, and the audio side snaps with the same functions: none of them may
// touch the heap.

#include "definitions/ParameterValueMapping.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace mapping_allocation_test {

TEST(MappingAllocation, MappingQuantisationAndNudgeAllocateNothingForEveryParameter)
{
    StepGranularity const modes[] = { StepGranularity::fine, StepGranularity::standard, StepGranularity::coarse };
    float const positions[] = { 0.0f, 0.37f, 0.5f, 1.0f };
    // Counted inside the scope, so that the loop shows the calls really ran and did something.
    int nonZeroSteps = 0;
    int movedByQuantising = 0;
    float total = 0.0f;
    long allocations = 0;
    {
        AllocationCounter::Scope scope;
        for (std::uint32_t index = 0; index < 48; ++index)
            for (float const position : positions)
            {
                float const plain = parameterFromNormalised(index, position) * 1.013f;
                total += parameterToNormalised(index, plain) + snapParameterValue(index, plain);
                for (StepGranularity const mode : modes)
                {
                    nonZeroSteps += parameterStepFraction(index, mode, plain).numerator != 0 ? 1 : 0;
                    float const quantised = quantiseParameterValue(index, mode, plain);
                    movedByQuantising += quantised != plain ? 1 : 0;
                    total += quantised + quantiseNormalisedValue(index, mode, position);
                }
                nonZeroSteps += parameterNudge(index, true, plain).numerator != 0 ? 1 : 0;
                nonZeroSteps += parameterNudge(index, false, plain).numerator != 0 ? 1 : 0;
            }
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(nonZeroSteps, 48 * 4 * 4);
    EXPECT_GT(movedByQuantising, 0);
    EXPECT_TRUE(std::isfinite(total));
}

} // namespace mapping_allocation_test
