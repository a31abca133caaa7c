#pragma once

// Building sweep cases of one-output kernels, and worked examples with literal
// expected results. Each example element runs through the vector body (16
// copies: whole blocks for every block size) and through the scalar tail (a
// single element), since the two are separate code paths that must agree.

#include "tests/vector/sets/ElementwiseSweep.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kerneltest
{

/**
    A one-output case. Built by assignment rather than as an aggregate: g++ 12
    fails internally on aggregate initialisation of SweepCase inside a function
    template when the lambdas name the template parameter.
*/
template <typename T, size_t In>
SweepCase<T, In, 1> sweepCase(std::string name,
                              std::function<void(std::array<T const*, In> const&, std::array<T*, 1> const&, unsigned)> kernel,
                              std::function<T(std::array<T, In> const&)> model, bool inPlace = true)
{
    SweepCase<T, In, 1> c;
    c.name = std::move(name);
    c.kernel = std::move(kernel);
    c.model = std::move(model);
    c.inPlace = inPlace;
    return c;
}

template <typename T, size_t In, size_t Out = 1>
struct Example
{
    std::array<T, In> inputs;
    typename SweepCase<T, In, Out>::Result expected;
};

template <typename T, size_t In, size_t Out>
void checkExamples(SweepCase<T, In, Out> const& c, std::vector<Example<T, In, Out>> const& examples)
{
    SCOPED_TRACE(c.name);
    for (size_t e = 0; e < examples.size(); ++e)
        for (unsigned n : {1u, 16u})
        {
            SCOPED_TRACE("example " + std::to_string(e) + ", n = " + std::to_string(n));
            std::array<std::vector<T>, In> in;
            std::array<std::vector<T>, Out> out;
            typename SweepCase<T, In, Out>::Inputs inPtrs;
            typename SweepCase<T, In, Out>::Outputs outPtrs;
            for (size_t j = 0; j < In; ++j)
            {
                in[j].assign(n, examples[e].inputs[j]);
                inPtrs[j] = in[j].data();
            }
            for (size_t o = 0; o < Out; ++o)
            {
                out[o].assign(n, T(7));
                outPtrs[o] = out[o].data();
            }

            c.kernel(inPtrs, outPtrs, n);

            for (size_t o = 0; o < Out; ++o)
            {
                T want;
                if constexpr (Out == 1)
                    want = examples[e].expected;
                else
                    want = examples[e].expected[o];
                EXPECT_TRUE(bitsEqual(std::vector<T>(n, want), out[o])) << "output " << o;
            }
        }
}

} // namespace kerneltest
