/*
 * Builds the table of kernel sets that the parameterised tests run over, and answers which
 * processor features a set still needs. Each row joins a factory, the required features and a
 * ModelParameters value with the constants the frame tests check. The model functions build on one
 * another, so a change in avx2FmaModel also reaches the AVX and AVX-512F models. A caller has to
 * see missingFeatures come back empty before it calls create.
 */
#include "tests/vector/sets/KernelSetParameters.h"

#include "tests/vector/emu/EmulatedSets.h"
#include "vector/QVLAVX.h"
#include "vector/QVLAVX2FMA.h"
#include "vector/QVLAVX512F.h"
#include "vector/QVLAVXFMA.h"
#include "vector/QVLSSE41.h"

namespace kernel_set_list {

using namespace kernelsets;

namespace
{

// Each pair holds the float count and then the double count. Steps count elements handled per
// round of the main loop: sumSqStep of 16 floats is four vectors of four lanes. The fused and
// triNormByFloor flags keep their defaults.
ModelParameters referenceModel()
{
    ModelParameters m;
    m.meanLanes = {4, 2};
    m.sumSqLanes = {4, 2};
    m.sumSqStep = {16, 8};
    m.dotLanes = {4, 2};
    m.dotStep = {8, 8};
    m.dot2Step = {8, 8};
    m.crossfadeStep = {8, 4};
    m.triNormStep = {4, 2};
    m.zvMulAddStep = {4, 2};
    m.zvMulAddSplitStep = {4, 2};
    m.zvMulAdd2Step = {4, 2};
    m.tabiStep = {16, 8};
    m.tabiExtrpStep = {16, 8};
    m.interpQuadStep = {16, 8};
    m.convWidth = {4, 2};
    m.downsampleWidth = {4, 2};
    m.downsample2Width = {4, 2};
    return m;
}

// Used unchanged by four rows, QVLAVX2FMA, QVLAVXFMA and their emulated counterparts, so an edit
// here changes the expectations for all of them.
ModelParameters avx2FmaModel()
{
    ModelParameters m;
    m.fused = true;
    m.triNormByFloor = true;
    m.meanLanes = {8, 4};
    m.sumSqLanes = {8, 4};
    m.sumSqStep = {32, 16};
    m.dotLanes = {8, 4};
    m.dotStep = {16, 16};
    m.dot2Step = {16, 16};
    m.crossfadeStep = {16, 8};
    m.triNormStep = {8, 4};
    m.zvMulAddStep = {8, 4};
    m.zvMulAddSplitStep = {8, 8};
    m.zvMulAdd2Step = {8, 4};
    m.tabiStep = {32, 16};
    m.tabiExtrpStep = {32, 16};
    m.interpQuadStep = {32, 16};
    m.convWidth = {8, 4};
    m.downsampleWidth = {8, 4};
    m.downsample2Width = {8, 4};
    return m;
}

/** QVLAVX walks QVLAVX2FMA's steps with every fused step rounded twice. */
ModelParameters avxModel()
{
    ModelParameters m = avx2FmaModel();
    m.fused = false;
    return m;
}

// Overrides only the kernels that walk wider steps. The others, among them mean, sumSq, crossfade,
// triNorm and vConv, keep the eight-float and four-double layout although the set reports 16 and 8
// lanes.
ModelParameters avx512fModel()
{
    ModelParameters m = avx2FmaModel();
    m.dotLanes = {16, 8};
    m.dotStep = {32, 32};
    m.dot2Step = {32, 32};
    m.zvMulAddSplitStep = {16, 16};
    m.zvMulAdd2Step = {16, 8};
    m.tabiStep = {32, 32};
    m.tabiExtrpStep = {32, 32};
    m.downsampleWidth = {16, 8};
    m.downsample2Width = {16, 8};
    return m;
}

// Rows are filled by position: name, factory, needed features, model, alignment, lanes, selection
// level and FMA flag. The factories are lambdas, so building the list constructs no kernel object
// and needs no special processor. Names become test-name suffixes and must be unique.
std::vector<KernelSet> makeSets()
{
    std::vector<KernelSet> sets;
    // FoldedKernelTest recognises the reference set by this exact name.
    sets.push_back({"QVLSSE41", [] { return std::make_unique<QVLSSE41>(); }, {}, referenceModel(), 16, {4, 2}, 5, false});
    sets.push_back({"QVLAVX2FMA", [] { return std::make_unique<QVLAVX2FMA>(); }, {Feature::avx2, Feature::fma3},
                    avx2FmaModel(), 32, {8, 4}, 8, true});
    // QVLAVX and QVLAVXFMA share level 7, and only the final flag tells them apart in selection.
    sets.push_back({"QVLAVX", [] { return std::make_unique<QVLAVX>(); }, {Feature::avx}, avxModel(), 32, {8, 4}, 7, false});
    sets.push_back({"QVLAVXFMA", [] { return std::make_unique<QVLAVXFMA>(); }, {Feature::avx, Feature::fma3},
                    avx2FmaModel(), 32, {8, 4}, 7, true});
    sets.push_back({"QVLAVX512F", [] { return std::make_unique<QVLAVX512F>(); }, {Feature::avx512f, Feature::fma3},
                    avx512fModel(), 64, {16, 8}, 9, true});
    // The shared bodies over emulated lanes: they run on any processor.
    sets.push_back({"EmulatedAVX2FMA", [] { return std::make_unique<EmulatedAVX2FMA>(); }, {}, avx2FmaModel(), 32, {8, 4}, 0, false});
    sets.push_back({"EmulatedAVX512F", [] { return std::make_unique<EmulatedAVX512F>(); }, {}, avx512fModel(), 64, {16, 8}, 0, false});
    sets.push_back({"EmulatedAVX", [] { return std::make_unique<EmulatedAVX>(); }, {}, avxModel(), 32, {8, 4}, 0, false});
    sets.push_back({"EmulatedAVXFMA", [] { return std::make_unique<EmulatedAVXFMA>(); }, {}, avx2FmaModel(), 32, {8, 4}, 0, false});
    return sets;
}

} // namespace

} // namespace kernel_set_list

namespace kernelsets
{

char const* featureName(Feature feature)
{
    switch (feature)
    {
    case Feature::avx:
        return "AVX";
    case Feature::avx2:
        return "AVX2";
    case Feature::fma3:
        return "FMA3";
    case Feature::avx512f:
        return "AVX-512F";
    }
    // Reached only for a value outside the enumerators. Without a default case, the compiler can
    // warn when a new feature is not handled.
    return "?";
}

bool processorHas(Feature feature)
{
    // Needed if this runs before static constructors have finished; repeating the call does no
    // harm.
    __builtin_cpu_init();
    switch (feature)
    {
    case Feature::avx:
        return __builtin_cpu_supports("avx");
    case Feature::avx2:
        return __builtin_cpu_supports("avx2");
    case Feature::fma3:
        return __builtin_cpu_supports("fma");
    case Feature::avx512f:
        return __builtin_cpu_supports("avx512f");
    }
    // An unknown feature counts as absent, so a set that needs it is skipped and not run.
    return false;
}

std::vector<KernelSet> const& kernelSets()
{
    // Built on the first call, so callers do not depend on the order in which source files
    // initialise their statics.
    static std::vector<KernelSet> const sets = kernel_set_list::makeSets();
    return sets;
}

// Keeps the order of set.needs, which is also the order in the skip message. A set with no needs,
// such as an emulated one, gets an empty result on every processor.
std::vector<Feature> missingFeatures(KernelSet const& set)
{
    std::vector<Feature> missing;
    for (auto feature : set.needs)
        if (! processorHas(feature))
            missing.push_back(feature);
    return missing;
}

} // namespace kernelsets
