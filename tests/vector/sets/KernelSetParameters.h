#pragma once

// The parameter of the kernel-set suite: one kernel set, how to make it, what
// the processor needs for it, and the numbers its definition gives the per-set
// model. Every test of tests/vector/sets runs once per entry of kernelSets().

#include "vector/QVLSIMD.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kernelsets
{

enum class Feature
{
    avx,
    avx2,
    fma3,
    avx512f
};

/** The name a skipped test gives for a missing feature ("AVX", "AVX2", "FMA3", "AVX-512F"). */
char const* featureName(Feature feature);

/** Whether this processor (and its operating system) runs the feature's instructions. */
bool processorHas(Feature feature);

/** A per-set number for 4-byte and for 8-byte elements. */
struct Steps
{
    unsigned floats = 0;
    unsigned doubles = 0;

    template <typename T>
    unsigned of() const
    {
        return sizeof(T) == 8 ? doubles : floats;
    }
};

/**
    What the per-set model takes from a set's definition: whether products meet sums
    in one rounding, the lanes and steps of the reductions, the whole-vector
    steps of the kernels whose vector part and tail compute differently, and
    the lane width W of the FIR kernels. A lane count whose vectors are 512
    bits wide folds its upper half onto the lower before the pairwise tree.
*/
struct ModelParameters
{
    bool fused = false;
    bool triNormByFloor = false;
    Steps meanLanes;
    Steps sumSqLanes;
    Steps sumSqStep;
    Steps dotLanes;
    Steps dotStep;
    Steps dot2Step;
    Steps crossfadeStep;
    Steps triNormStep;
    Steps zvMulAddStep;      // interleaved, in complex elements
    Steps zvMulAddSplitStep;
    Steps zvMulAdd2Step;
    Steps tabiStep;
    Steps tabiExtrpStep;
    Steps interpQuadStep;
    Steps convWidth;
    Steps downsampleWidth;
    Steps downsample2Width;
};

struct KernelSet
{
    std::string name;
    std::function<std::unique_ptr<QVLSIMD>()> create;
    std::vector<Feature> needs;
    ModelParameters model;
    /** The set's frame constants: alignment in bytes and lanes per vector. */
    unsigned alignment = 16;
    Steps lanes;
    /** The processor level and FMA3 flag under which selection names this set's
        class; level 0 for a set that selection never makes (the emulated ones). */
    int selectionLevel = 0;
    bool selectionFma = false;
};

/** Test output names a parameter by its set. */
inline void PrintTo(KernelSet const& set, std::ostream* out)
{
    *out << set.name;
}

/** Every set the suite runs over, the reference first. */
std::vector<KernelSet> const& kernelSets();

/** The set's features this processor lacks. */
std::vector<Feature> missingFeatures(KernelSet const& set);

} // namespace kernelsets
