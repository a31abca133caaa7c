/*
 * Tests relations that hold between kernels without needing a table of expected results:
 * equivalent filter calls must agree element by element, a mean square must equal the sum of
 * squares divided by the count, and a biquad cascade's error is measured against a long double
 * recursion. The inputs are noise, with lengths chosen around the vector widths in the set's
 * model. The model also decides which comparisons are valid, since kernels of different widths add
 * their products in different orders.
 */
#include "tests/vector/sets/KernelSetFixture.h"
#include "tests/vector/sets/KernelSetNoise.h"
#include "tests/vector/sets/KernelSetSweep.h"

#include "vector/QVLSSE41.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace kernel_set_identities_test {

using namespace kernelsets;

namespace
{

// Reports the first disagreeing element. The loop runs over a's length, so b must be at least as
// long.
template <typename T>
::testing::AssertionResult sameBits(std::vector<T> const& a, std::vector<T> const& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! sweep::agrees(a[i], b[i]))
            return ::testing::AssertionFailure() << "element " << i << ": " << sweep::describe(a[i]) << " against " << sweep::describe(b[i]);
    return ::testing::AssertionSuccess();
}

class KernelSetIdentities : public KernelSetTest
{
protected:
    template <typename T>
    void filtersAgreeWithThemselves()
    {
        unsigned const w = model().convWidth.template of<T>();
        // Tap counts sit on both sides of the vector width; with w = 8 they are 0, 1, 7, 8, 9 and
        // 19, covering no vector, one exactly, and vectors with a remainder.
        for (unsigned taps : {0u, 1u, w - 1, w, w + 1, 2 * w + 3})
            for (unsigned n : {0u, 1u, w, w + 1, 37u, 70u})
            {
                SCOPED_TRACE(testing::Message() << "taps " << taps << ", count " << n);
                // The largest factor below is 3, so the last output starts at 3(n - 1) and reads
                // taps samples; 3n + taps + 8 leaves room for that.
                auto const signal = noise<T>(3 * n + taps + 8, n + taps);
                auto const other = noise<T>(3 * n + taps + 8, n + taps + 1);
                // The extra element keeps the filter's data pointer valid when taps is 0; the
                // reversed copy leaves it out.
                auto const filter = noise<T>(taps + 1, taps);
                std::vector<T> reversed(filter.begin(), filter.begin() + taps);
                std::reverse(reversed.begin(), reversed.end());

                std::vector<T> forwards(n), backwards(n), down(n), first(n), second(n), twoA(n), twoB(n);
                kernels().vConv(signal.data(), 1, reversed.data(), 1, forwards.data(), 1, n, taps);
                // Starting at the last tap and stepping by -1 visits the coefficients in the
                // reversed filter's order: for three taps f2, f1, f0. With no taps the start stays
                // at the front, since taps - 1 would wrap.
                kernels().vConv(signal.data(), 1, taps > 0 ? filter.data() + (taps - 1) : filter.data(), -1, backwards.data(), 1, n, taps);
                EXPECT_TRUE(sameBits(forwards, backwards)) << "stride -1 against the reversed filter";

                // Width fixes how the products are spread over lanes and summed, so only equal
                // widths can match exactly. The AVX-512F model, with 16 against 8 floats, skips
                // this.
                if (model().downsampleWidth.template of<T>() == w)
                {
                    kernels().vDownsample(signal.data(), 1, reversed.data(), taps, down.data(), n);
                    EXPECT_TRUE(sameBits(forwards, down)) << "vDownsample by 1 against vConv";
                }
                for (int factor : {0, 1, 2, 3})
                {
                    kernels().vDownsample(signal.data(), factor, filter.data(), taps, first.data(), n);
                    kernels().vDownsample(other.data(), factor, filter.data(), taps, second.data(), n);
                    // The two-channel kernel must match two separate single-channel runs; the
                    // models give both kernels the same width, so the summing order is the same.
                    kernels().vDownsample2(signal.data(), other.data(), factor, filter.data(), taps, twoA.data(), twoB.data(), n);
                    EXPECT_TRUE(sameBits(first, twoA)) << "vDownsample2 channel 0, factor " << factor;
                    EXPECT_TRUE(sameBits(second, twoB)) << "vDownsample2 channel 1, factor " << factor;
                }
            }
    }

    template <typename T>
    void meanSquareIsTheSumOfSquaresOverTheCount()
    {
        for (unsigned n : {1u, 7u, 16u, 33u, 70u, 1000u, 4097u})
        {
            auto const x = noise<T>(n, n);
            T sum = 0, meanSquare = 0;
            kernels().sumSq(x.data(), &sum, n);
            kernels().meanSq(x.data(), &meanSquare, n);
            // One division of the finished sum is expected. Multiplying by 1/n would round twice
            // and could differ, for instance at n = 7.
            EXPECT_TRUE(sweep::agrees(sum / static_cast<T>(n), meanSquare)) << n;
        }
    }
};

TEST_P(KernelSetIdentities, FiltersAgreeWithThemselves)
{
    filtersAgreeWithThemselves<float>();
    filtersAgreeWithThemselves<double>();
}

TEST_P(KernelSetIdentities, MeanSquareIsTheSumOfSquaresOverTheCount)
{
    meanSquareIsTheSumOfSquaresOverTheCount<float>();
    meanSquareIsTheSumOfSquaresOverTheCount<double>();
}

/** A cascade with a near-DC low-pass at 96 kHz over noise: the set's error energy against long double is at most twice the reference's. */
TEST_P(KernelSetIdentities, BiquadErrorEnergyIsNoWorseThanTwiceTheReference)
{
    QVLSSE41 const reference;
    // Four low-pass sections (bilinear, Q 0.707) at 20 Hz, 200 Hz, 2 kHz and 20 kHz at 96 kHz.
    std::vector<double> rows;
    for (double cutoff : {20.0, 200.0, 2000.0, 20000.0})
    {
        // At 20 Hz, k is about 6.5e-4 and b0 about 4.3e-7, with the first feedback coefficient
        // near -2. Outputs are then built almost wholly from the state, where rounding errors pile
        // up.
        double const k = std::tan(QVLMath::kPi * cutoff / 96000.0), q = 0.70710678118654752;
        double const norm = 1.0 / (1.0 + k / q + k * k);
        double const b0 = k * k * norm;
        // The order is b0, b1, b2, a0, a1, a2, already divided by a0, which is why a0 is stored as
        // 1.
        rows.insert(rows.end(), {b0, 2.0 * b0, b0, 1.0, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm});
    }
    unsigned const n = 100000;
    auto const input = noise<double>(n, 9);

    std::vector<long double> exact(input.begin(), input.end());
    std::vector<long double> state(8, 0.0L);
    for (auto& x : exact)
        for (unsigned j = 0; j < 4; ++j)
        {
            long double r[6];
            for (unsigned e = 0; e < 6; ++e)
                r[e] = rows[6 * j + e];
            long double const y = r[0] * x + state[2 * j];
            // This line needs the old second state value, so it must come before the next one
            // overwrites it. The a0 entry r[3] is not used.
            state[2 * j] = r[1] * x + state[2 * j + 1] - r[4] * y;
            state[2 * j + 1] = r[2] * x - r[5] * y;
            x = y;
        }

    // Runs the cascade in the tag's type and sums the squared differences in long double. For
    // float the input and coefficients are rounded as well, and that error is included for the set
    // and the reference alike.
    auto errorEnergy = [&](QVLSIMD const& k, auto tag) {
        using T = decltype(tag);
        std::vector<T> data(input.begin(), input.end()), kernelRows(rows.begin(), rows.end()), kernelState(8, T(0));
        k.vBiquadProcess(data.data(), n, kernelRows.data(), kernelState.data(), 4);
        long double energy = 0;
        for (unsigned i = 0; i < n; ++i)
            energy += (data[i] - exact[i]) * (data[i] - exact[i]);
        return energy;
    };
    EXPECT_LE(errorEnergy(kernels(), double {}), 2 * errorEnergy(reference, double {}));
    EXPECT_LE(errorEnergy(kernels(), float {}), 2 * errorEnergy(reference, float {}));
}

VARN_INSTANTIATE_OVER_KERNEL_SETS(KernelSetIdentities);

} // namespace

} // namespace kernel_set_identities_test
