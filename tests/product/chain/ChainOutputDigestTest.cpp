#include "tests/product/chain/ChainDigestCases.h"
#include "vector/QVLSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace chain_output_digest_test {

using namespace chain_digest_cases;

namespace
{

/** FNV-1a over each case's output float bits, channel after channel, in the order of cases(). */
constexpr uint64_t kReferences[] = {
    0x52ee9ae947e970c2ull, // default
    0x0ea43d8350a4f94dull, // every_stage
    0x5534cf5c9f56e4afull, // tube_alone
    0xfa83e2767303de0bull, // tape_alone
    0xf0135737f571c5adull, // opto_alone
    0x02b7807ea52b05bdull, // filter_alone
    0x3b84b83a19291f2bull, // emphasis_alone
    0x5a0dcca5b3303101ull, // default_hq
    0xfd15dea1bc9bd2a9ull, // every_stage_hq
    0x9780e80a10261dafull, // every_stage_hq_96k
    0x8909dc906100f831ull, // default_block64
    0x3ff53f8d73da4bc6ull, // every_stage_block64
    0x96d493d908e4dc96ull, // every_stage_tape_first
    0xb0bd0e926e7f1614ull, // tape_mode_1
    0xa9b69fdd695dbb92ull, // tape_mode_2
    0x01a7e4b65e8784a5ull, // tape_mode_3
    0xa0c9c02d67602efbull, // tape_mode_4
    0x3b7cf2fb44cd0580ull, // tape_mode_5
    0xeafb42d039081bbaull, // tape_mode_6
    0x30ec6ec29f9e31abull, // tape_mode_7
    0x4a9b8077ecc0822eull, // tape_mode_8
    0xc50b0116ae2f016cull, // tape_mode_9
    0x06e6362d6c76f159ull, // tube_mode_1
    0x5a0c87ff56ad4c97ull, // tube_mode_2
    0x35b5917114bb9301ull, // tube_mode_3
    0x9aab1011f7631007ull, // tube_mode_4
    0x229b251709713f0bull, // tube_mode_5
    0x5eba04b1c226235aull, // tube_mode_6
    0x95a2ed589b48d040ull, // tube_mode_7
    0xd04e5f40504c4115ull, // tube_mode_8
};

/** Runs with the SSE4.1 kernel set installed: the wider sets with fused multiply-add differ in the last bits. */
class ChainOutputDigest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(vQVL_vSSETestInit(5, false)); }
    void TearDown() override { ASSERT_TRUE(vQVL_wrapperReset()); }
};

} // namespace

// The chain's output is pinned bit for bit across a table of settings, so a
// change meant to make it faster cannot change what it puts out. A mismatch
// prints the whole table as it now stands.
TEST_F(ChainOutputDigest, EverySettingKeepsItsBits)
{
    auto const all = cases();
    EXPECT_EQ(std::size(kReferences), all.size()) << "the table and its references differ in length";
    std::string table;
    bool same = true;
    for (size_t i = 0; i < all.size(); ++i)
    {
        uint64_t const digest = outputDigest(all[i]);
        char line[96];
        std::snprintf(line, sizeof line, "    0x%016llxull, // %s\n", static_cast<unsigned long long>(digest),
                      all[i].name.c_str());
        table += line;
        if (i >= std::size(kReferences) || digest != kReferences[i])
        {
            same = false;
            ADD_FAILURE() << "case " << i << " (" << all[i].name << ") changed its output";
        }
    }
    EXPECT_TRUE(same) << "digests now:\n" << table;
}

} // namespace chain_output_digest_test
