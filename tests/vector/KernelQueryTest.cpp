/*
 * Checks that the SSE4.1 kernel reports 16-byte alignment and lane counts to match.
 */
#include "vector/QVLSSE41.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kernel_query_test {

TEST(SSE41Queries, AlignmentAndLaneCounts)
{
    QVLSSE41 kernels;
    EXPECT_EQ(kernels.getAlignment(), 16u);

    alignas(16) double storage[4] = {};
    auto* d = storage;
    auto* f = reinterpret_cast<float*>(storage);
    EXPECT_TRUE(kernels.getIsAligned(d));
    // One double further is 8 bytes past the boundary, and one float further is 4.
    EXPECT_FALSE(kernels.getIsAligned(d + 1));
    EXPECT_TRUE(kernels.getIsAligned(f));
    EXPECT_FALSE(kernels.getIsAligned(f + 1));

    EXPECT_EQ(kernels.getNumParallel(static_cast<float const*>(nullptr)), 4u);
    EXPECT_EQ(kernels.getNumParallel(static_cast<double const*>(nullptr)), 2u);
}

} // namespace kernel_query_test
