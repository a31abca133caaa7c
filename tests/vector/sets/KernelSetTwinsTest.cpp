#include "tests/vector/sets/KernelSetParameters.h"
#include "tests/vector/sets/KernelSetSlots.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace kernel_set_twins_test {

using namespace kernelsets;
using namespace kernelsets::sweep;

namespace
{

/**
    A set and the set whose bits it shares by the classes of slots: QVLAVX and
    the reference, which rounds every product on its own as QVLAVX does.
    (QVLAVXFMA shares every slot with QVLAVX2FMA: long/SetPairsTest.)
*/
struct Twins
{
    std::string set;
    std::string twin;
};

void PrintTo(Twins const& twins, std::ostream* out)
{
    *out << twins.set << " and " << twins.twin;
}

KernelSet const* findSet(std::string const& name)
{
    for (auto const& set : kernelSets())
        if (set.name == name)
            return &set;
    return nullptr;
}

/** Slots whose formula has no other order of sums and no other split between blocks and tail than the reference's. */
bool sharesEveryCount(std::string const& slot)
{
    static std::set<std::string> const sameFormula {
        "vMulAdd", "vMulAdd in place", "vMulSub", "vMulSub onto its input shifted", "vMulMulAdd", "vMulMulSub",
        "vsMulAdd", "vsMulsAdd", "vsMulsMulAdd", "vBiquadProcess", "vPoly", "zvMul", "zvMul split", "zvMul split in place"};
    return sameFormula.count(slot) != 0;
}

/** The step field of the slots whose blocks and tail group differently, or null for the other slots. */
Steps ModelParameters::* splitStep(std::string const& slot)
{
    if (slot == "vCrossfade")
        return &ModelParameters::crossfadeStep;
    if (slot.rfind("vTabiExtrp", 0) == 0)
        return &ModelParameters::tabiExtrpStep;
    if (slot.rfind("vTabi", 0) == 0)
        return &ModelParameters::tabiStep;
    if (slot == "vInterpQuad")
        return &ModelParameters::interpQuadStep;
    if (slot == "zvMulAdd")
        return &ModelParameters::zvMulAddStep;
    if (slot.rfind("zvMulAdd split", 0) == 0)
        return &ModelParameters::zvMulAddSplitStep;
    if (slot == "zvMulAdd2")
        return &ModelParameters::zvMulAdd2Step;
    return nullptr;
}

/** Counts where every element lies on the same side in both sets: below the twin's step, and common multiples of both steps. */
Options sameSideCounts(unsigned setStep, unsigned twinStep)
{
    Options options;
    for (unsigned n = 0; n < twinStep; ++n)
        options.counts.push_back(n);
    unsigned const common = std::lcm(setStep, twinStep);
    for (unsigned n = common; n <= 4 * common; n += common)
    {
        options.counts.push_back(n);
        options.countsWithOneArrayMoved.push_back(n);
    }
    return options;
}

class KernelSetTwins : public ::testing::TestWithParam<Twins>
{
protected:
    void SetUp() override
    {
        mSet = findSet(GetParam().set);
        mTwin = findSet(GetParam().twin);
        ASSERT_NE(mSet, nullptr) << GetParam().set;
        ASSERT_NE(mTwin, nullptr) << GetParam().twin;
        for (auto const* s : {mSet, mTwin})
            for (auto feature : missingFeatures(*s))
                GTEST_SKIP() << s->name << " needs " << featureName(feature) << ", which this processor lacks";
    }

    /** Each slot against the twin's results, over the counts its class allows. */
    template <typename T>
    void compare(std::vector<Slot<T>> slots)
    {
        auto const set = mSet->create();
        auto const twin = mTwin->create();
        for (auto& slot : slots)
        {
            SCOPED_TRACE(slot.name);
            bool const modelClass = static_cast<bool>(slot.model);
            slot.model = nullptr;
            if (! modelClass || sharesEveryCount(slot.name))
            {
                sweepSlot(slot, *set, *twin, mSet->model, defaultOptions());
            }
            else if (auto const step = splitStep(slot.name))
            {
                auto const options = sameSideCounts((mSet->model.*step).template of<T>(), (mTwin->model.*step).template of<T>());
                sweepSlot(slot, *set, *twin, mSet->model, options);
            }
        }
    }

    KernelSet const* mSet = nullptr;
    KernelSet const* mTwin = nullptr;
};

TEST_P(KernelSetTwins, ElementwiseSlots)
{
    compare(elementSlots<float>());
    compare(elementSlots<double>());
}

TEST_P(KernelSetTwins, TableReductionFilterAndBiquadSlots)
{
    auto gather = [&](auto tag) {
        using T = decltype(tag);
        std::vector<Slot<T>> slots = tableAndReductionSlots<T>();
        for (auto& s : firSlots<T>(mSet->model))
            slots.push_back(s);
        slots.push_back(biquadSlot<T>());
        compare(slots);
    };
    gather(float {});
    gather(double {});
}

INSTANTIATE_TEST_SUITE_P(Pairs, KernelSetTwins,
                         ::testing::Values(Twins {"QVLAVX", "QVLSSE41"}, Twins {"EmulatedAVX", "QVLSSE41"}),
                         [](::testing::TestParamInfo<Twins> const& info) { return info.param.set + "_and_" + info.param.twin; });

} // namespace

} // namespace kernel_set_twins_test
