#pragma once

// Sweep of an element-wise kernel against a scalar model: every count of
// kCounts, with all arrays aligned, all one element off, and each array off on
// its own (so an aligned access on a misaligned array faults), then in place
// with each output written over an input.

#include "tests/vector/KernelTestSupport.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace kerneltest
{

/** The bit pattern of a float or double. */
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

/** The sign bit alone. */
template <typename T>
constexpr Bits<T> kSignBit = Bits<T>(1) << (sizeof(T) * 8 - 1);

/** |x| by clearing the sign bit, NaN payloads kept. */
template <typename T>
T clearSign(T x)
{
    return std::bit_cast<T>(std::bit_cast<Bits<T>>(x) & ~kSignBit<T>);
}

/** A quiet NaN with the given sign and payload bits. */
template <typename T>
T nanWithPayload(bool negative, std::uint32_t payload)
{
    if constexpr (sizeof(T) == 4)
    {
        std::uint32_t bits = (negative ? 0xFFC00000u : 0x7FC00000u) | payload;
        T v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    else
    {
        std::uint64_t bits = (negative ? 0xFFF8000000000000ull : 0x7FF8000000000000ull) | payload;
        T v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
}

/** Signed zeros, infinities, NaNs of both signs with a payload, subnormals, extremes. */
template <typename T>
std::vector<T> specialValues()
{
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_integral_v<T>)
        return {0, -1, 1, Limits::max(), Limits::min(), Limits::min() + 1};
    else
        return {T(+0.0), T(-0.0), Limits::infinity(), -Limits::infinity(), nanWithPayload<T>(false, 0x2a), nanWithPayload<T>(true, 0x15),
                Limits::denorm_min(), -Limits::denorm_min(), Limits::max(), Limits::lowest(), T(1), T(-1)};
}

/**
    Test data for input `input`: random values with a special value at every
    fifth element starting at `input`, so that no two inputs hold a special in
    the same element. Each element then has at most one NaN source, which keeps
    NaN results independent of how an addition's operands are ordered.
*/
template <typename T>
std::vector<T> sweepValues(unsigned n, unsigned input)
{
    std::vector<T> values;
    if constexpr (std::is_integral_v<T>)
    {
        std::mt19937 engine(1000 + 17 * input + n);
        std::uniform_int_distribution<T> dist(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        for (unsigned i = 0; i < n; ++i)
            values.push_back(dist(engine));
    }
    else
        values = randomValues<T>(n, 1000 + 17 * input + n);

    auto const specials = specialValues<T>();
    for (unsigned i = input, k = 0; i < n; i += 5, ++k)
        values[i] = specials[(k + input) % specials.size()];
    return values;
}

/**
    One kernel under test. `model` gives element i's outputs from element i's
    inputs; `tailModel`, when set, replaces it for the tail (elements from
    n rounded down to `block`).
*/
template <typename T, size_t In, size_t Out>
struct SweepCase
{
    using Inputs = std::array<T const*, In>;
    using Outputs = std::array<T*, Out>;
    using Values = std::array<T, In>;
    using Result = std::conditional_t<Out == 1, T, std::array<T, Out>>;

    std::string name;
    std::function<void(Inputs const&, Outputs const&, unsigned)> kernel;
    std::function<Result(Values const&)> model;
    bool inPlace = true;
    std::function<Result(Values const&)> tailModel = {};
    unsigned block = 1;
    /** Compare a NaN output only as "a NaN": which operand's NaN a fused step passes on is not part of its model. */
    bool anyNaN = false;
};

/** Bit for bit, or with anyNaN any NaN against any NaN. */
template <typename T>
::testing::AssertionResult outputsMatch(std::vector<T> const& expected, std::vector<T> const& actual, bool anyNaN)
{
    if (! anyNaN || expected.size() != actual.size())
        return bitsEqual(expected, actual);
    for (size_t i = 0; i < expected.size(); ++i)
        if (! (std::isnan(expected[i]) ? std::isnan(actual[i]) : sameBits(expected[i], actual[i])))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << describe(expected[i]) << ", got "
                                                 << describe(actual[i]);
    return ::testing::AssertionSuccess();
}

namespace sweepdetail
{

template <typename T, size_t In, size_t Out>
std::array<std::vector<T>, Out> expectedOutputs(SweepCase<T, In, Out> const& c,
                                               std::array<std::vector<T>, In> const& inputs, unsigned n)
{
    std::array<std::vector<T>, Out> expected;
    for (auto& e : expected)
        e.resize(n);
    unsigned const bodyEnd = n / c.block * c.block;
    for (unsigned i = 0; i < n; ++i)
    {
        std::array<T, In> x;
        for (size_t j = 0; j < In; ++j)
            x[j] = inputs[j][i];
        auto const& formula = (i >= bodyEnd && c.tailModel) ? c.tailModel : c.model;
        auto const result = formula(x);
        if constexpr (Out == 1)
            expected[0][i] = result;
        else
            for (size_t o = 0; o < Out; ++o)
                expected[o][i] = result[o];
    }
    return expected;
}

/** Placements: all aligned, all off by one, then each array off on its own. */
inline std::vector<std::vector<bool>> layouts(size_t arrays)
{
    std::vector<std::vector<bool>> result {std::vector<bool>(arrays, false), std::vector<bool>(arrays, true)};
    for (size_t k = 0; k < arrays && arrays > 1; ++k)
    {
        std::vector<bool> single(arrays, false);
        single[k] = true;
        result.push_back(single);
    }
    return result;
}

template <typename T, size_t In>
std::vector<GuardedBuffer<T>> inputBuffers(std::array<std::vector<T>, In> const& inputs, std::vector<bool> const& off)
{
    std::vector<GuardedBuffer<T>> buffers;
    for (size_t j = 0; j < In; ++j)
        buffers.emplace_back(inputs[j], off[j]);
    return buffers;
}

template <typename T, size_t In, size_t Out>
void checkSeparate(SweepCase<T, In, Out> const& c, std::array<std::vector<T>, In> const& inputs,
                   std::array<std::vector<T>, Out> const& expected, unsigned n, std::vector<bool> const& off)
{
    auto in = inputBuffers<T, In>(inputs, off);
    std::vector<GuardedBuffer<T>> out;
    for (size_t o = 0; o < Out; ++o)
        out.emplace_back(n, off[In + o]);

    typename SweepCase<T, In, Out>::Inputs inPtrs;
    typename SweepCase<T, In, Out>::Outputs outPtrs;
    for (size_t j = 0; j < In; ++j)
        inPtrs[j] = in[j].data();
    for (size_t o = 0; o < Out; ++o)
        outPtrs[o] = out[o].data();
    c.kernel(inPtrs, outPtrs, n);

    for (size_t o = 0; o < Out; ++o)
    {
        EXPECT_TRUE(outputsMatch(expected[o], out[o].values(), c.anyNaN)) << "output " << o;
        EXPECT_TRUE(out[o].guardsIntact()) << "output " << o;
    }
    for (size_t j = 0; j < In; ++j)
    {
        EXPECT_TRUE(bitsEqual(inputs[j], in[j].values())) << "input " << j << " changed";
        EXPECT_TRUE(in[j].guardsIntact()) << "input " << j;
    }
}

/** Output o written over input alias[o]. */
template <typename T, size_t In, size_t Out>
void checkInPlace(SweepCase<T, In, Out> const& c, std::array<std::vector<T>, In> const& inputs,
                  std::array<std::vector<T>, Out> const& expected, unsigned n, std::array<size_t, Out> const& alias,
                  bool off)
{
    auto in = inputBuffers<T, In>(inputs, std::vector<bool>(In, off));
    typename SweepCase<T, In, Out>::Inputs inPtrs;
    typename SweepCase<T, In, Out>::Outputs outPtrs;
    for (size_t j = 0; j < In; ++j)
        inPtrs[j] = in[j].data();
    for (size_t o = 0; o < Out; ++o)
        outPtrs[o] = in[alias[o]].data();
    c.kernel(inPtrs, outPtrs, n);

    for (size_t o = 0; o < Out; ++o)
    {
        EXPECT_TRUE(outputsMatch(expected[o], in[alias[o]].values(), c.anyNaN)) << "output " << o << " over input " << alias[o];
        EXPECT_TRUE(in[alias[o]].guardsIntact());
    }
}

template <size_t In, size_t Out>
std::vector<std::array<size_t, Out>> aliasings()
{
    static_assert(Out <= 2);
    std::vector<std::array<size_t, Out>> result;
    if constexpr (Out == 1)
        for (size_t j = 0; j < In; ++j)
            result.push_back({j});
    else if constexpr (Out == 2 && In >= 2)
        result = {{0, 1}, {1, 0}};
    return result;
}

} // namespace sweepdetail

template <typename T, size_t In, size_t Out>
void runSweep(SweepCase<T, In, Out> const& c)
{
    SCOPED_TRACE(c.name);
    for (unsigned n : kCounts)
    {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::array<std::vector<T>, In> inputs;
        for (size_t j = 0; j < In; ++j)
            inputs[j] = sweepValues<T>(n, static_cast<unsigned>(j));
        auto const expected = sweepdetail::expectedOutputs(c, inputs, n);

        for (auto const& off : sweepdetail::layouts(In + Out))
            sweepdetail::checkSeparate(c, inputs, expected, n, off);

        if (c.inPlace)
            for (auto const& alias : sweepdetail::aliasings<In, Out>())
                for (bool off : {false, true})
                    sweepdetail::checkInPlace(c, inputs, expected, n, alias, off);
    }
}

template <typename Case>
void runSweeps(std::vector<Case> const& cases)
{
    for (auto const& c : cases)
        runSweep(c);
}

} // namespace kerneltest
