// Prints the chain's output digests of the pinned case table once per kernel
// set this processor can run, a line per set and case:
//     <set> <case> 0x<digest>
// Two runs on one machine, before and after a change, compared with diff,
// show whether any set's output moved (the pinned test covers only SSE4.1).

#include "tests/product/chain/ChainDigestCases.h"
#include "vector/QVLSelection.h"

#include <cstdio>

int main()
{
    struct Set
    {
        char const* name;
        int level;
        bool fma;
    };
    constexpr Set kSets[] = {{"SSE41", 5, false},  {"AVX", 7, false},       {"AVXFMA", 7, true},
                             {"AVX2FMA", 8, true}, {"AVX512F", 9, true}};
    auto const all = chain_digest_cases::cases();
    for (Set const& set : kSets)
    {
        if (!vQVL_vSSETestInit(set.level, set.fma))
        {
            std::printf("%s unavailable\n", set.name);
            continue;
        }
        for (auto const& c : all)
            std::printf("%s %s 0x%016llx\n", set.name, c.name.c_str(),
                        static_cast<unsigned long long>(chain_digest_cases::outputDigest(c)));
        std::fflush(stdout);
    }
    vQVL_wrapperReset();
    return 0;
}
