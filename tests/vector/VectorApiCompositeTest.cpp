/*
 * Compares the composite vQVL_ operations with reference results held in double precision, for
 * float and double. One-input operations are listed as cases whose lambdas bind extra parameters;
 * expectUnaryCases() converts the input to the element type, runs the call into a guarded buffer,
 * checks it with closeTo(), and usually repeats it in place. Filter responses follow a similar
 * path through expectResponses(). Operations that write to their inputs, or that have several
 * inputs or outputs, are called directly by their tests.
 */
#include "tests/vector/KernelTestSupport.h"
#include "vector/vQVL.h"
#include "vector/QVLMathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vector_api_composite_test {

// The composite vQVL_ operations: level and logarithm conversions, shaping
// and waveforms, polar and Cartesian conversions, range scaling, analogue
// filter magnitudes and the threshold wrap.

using kerneltest::bitsEqual;
using kerneltest::GuardedBuffer;

namespace
{

using QVLMath::kPi;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/** A tolerance a real fault exceeds: a few units of float rounding, or of double rounding. */
template <typename T>
constexpr double kTolerance = std::is_same_v<T, float> ? 2e-6 : 1e-13;

/** Relative comparison with an absolute floor at 1; infinities must match and NaN must be NaN. */
template <typename T>
::testing::AssertionResult closeTo(std::vector<double> const& expected, std::vector<T> const& actual, double tolerance = kTolerance<T>)
{
    // Checked first because the loop indexes both vectors by the length of expected.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        double const e = expected[i];
        double const a = actual[i];
        // NaN is tested first because it compares unequal to everything, then infinity, because
        // inf - inf is NaN. Finite values use the tolerance: with 2e-6, an expected 100 allows an
        // error of 2e-4, and an expected 0.01 still allows 2e-6. An unexpected NaN fails, since
        // its comparison is false.
        bool const ok = std::isnan(e)   ? std::isnan(a)
                        : std::isinf(e) ? a == e
                                        : std::fabs(a - e) <= tolerance * std::max(1.0, std::fabs(e));
        if (! ok)
            return ::testing::AssertionFailure() << "element " << i << ": expected " << e << ", got " << a;
    }
    return ::testing::AssertionSuccess();
}

template <typename T>
std::vector<T> values(std::vector<double> const& v)
{
    // Only the inputs are rounded to the element type; closeTo() keeps its expected values in
    // double, so the tolerance has to cover that rounding too.
    return std::vector<T>(v.begin(), v.end());
}

// The fixture holds no state; it exists to carry the element type.
template <typename T>
class ApiComposite : public ::testing::Test
{
};

using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ApiComposite, FloatTypes);

template <typename T>
struct UnaryCase
{
    std::string name;
    // Arguments are source, destination and element count.
    std::function<void(T const*, T*, unsigned int)> call;
    std::vector<double> x, expected;
    // When false, the second run with source and destination in the same array is skipped.
    bool inPlace = true;
};

template <typename T>
void expectUnaryCases(std::vector<UnaryCase<T>> const& cases, double tolerance = kTolerance<T>)
{
    for (auto const& c : cases)
    {
        // Constant, so that the run in place below starts from the same input as the first one.
        auto const x = values<T>(c.x);
        GuardedBuffer<T> out(static_cast<unsigned int>(x.size()), true);
        c.call(x.data(), out.data(), out.size());
        EXPECT_TRUE(closeTo(c.expected, out.values(), tolerance)) << c.name;
        EXPECT_TRUE(out.guardsIntact()) << c.name;
        if (! c.inPlace)
            continue;

        // The call overwrites this copy, and the result must match that of the run into a separate
        // buffer.
        auto inPlace = x;
        c.call(inPlace.data(), inPlace.data(), out.size());
        EXPECT_TRUE(closeTo(c.expected, inPlace, tolerance)) << c.name << ", in place";
    }
}

TYPED_TEST(ApiComposite, LevelLogarithmAndExponentialConversions)
{
    using T = TypeParam;
    // The amplitude conversions are 20 · log10(x) and its inverse: 0.5 gives about -6.02 dB, and
    // exactly -6 dB gives 0.5012, not 0.5. Amplitude 0 must give minus infinity, not an error or a
    // clamped value.
    std::vector<UnaryCase<T>> const cases {
        {"vAmpToDecibels", [](T const* x, T* o, unsigned n) { vQVL_vAmpToDecibels(x, o, n); }, {1, 10, 0.5, 0, 1e-3}, {0, 20, -6.020599913279624, -kInf, -60}},
        {"vDecibelsToAmp", [](T const* x, T* o, unsigned n) { vQVL_vDecibelsToAmp(x, o, n); }, {0, 20, -6, -60}, {1, 10, 0.5011872336272722, 1e-3}},
        {"vLog2", [](T const* x, T* o, unsigned n) { vQVL_vLog2(x, o, n); }, {1, 8, 0.5, 3}, {0, 3, -1, 1.584962500721156}},
        {"vExp2", [](T const* x, T* o, unsigned n) { vQVL_vExp2(x, o, n); }, {0, 3, -1, 0.5}, {1, 8, 0.5, 1.4142135623730951}},
        {"vExpConstBase 10", [](T const* x, T* o, unsigned n) { vQVL_vExpConstBase(T(10), x, o, n); }, {0, 1, 2, -1}, {1, 10, 100, 0.1}},
        {"vExpConstBase 0.5", [](T const* x, T* o, unsigned n) { vQVL_vExpConstBase(T(0.5), x, o, n); }, {0, 1, -3}, {1, 0.5, 8}},
        {"vRad2Deg", [](T const* x, T* o, unsigned n) { vQVL_vRad2Deg(x, o, n); }, {kPi, -kPi / 2, 1}, {180, -90, 57.29577951308232}},
    };
    expectUnaryCases(cases);
}

TYPED_TEST(ApiComposite, ConstantPowerSpecialCasesTheExponentsZeroAndOne)
{
    using T = TypeParam;
    // The exponent is captured by value because the lambda outlives this call.
    auto power = [](T p) { return [p](T const* x, T* o, unsigned n) { vQVL_vConstantPow(x, p, o, n); }; };
    std::vector<double> const x {0, kNaN, 2, -3, kInf};
    // Exponent 0 must give 1 even for NaN, and exponent 1 must pass NaN, infinity and -3 through.
    // Other exponents give NaN for a negative base, even an even integer: (-2) to the power 2 is
    // expected to be NaN, where std::pow would give 4.
    std::vector<UnaryCase<T>> const cases {
        {"exponent 0 fills ones", power(0), x, {1, 1, 1, 1, 1}},
        {"exponent 1 copies", power(1), x, x},
        {"exponent 2", power(2), {3, 0, -2, 0.5}, {9, 0, kNaN, 0.25}},
        {"exponent 0.5", power(0.5), {4, 2}, {2, 1.4142135623730951}},
        {"negative exponent", power(-1), {0, 4, -4}, {kInf, 0.25, kNaN}},
    };
    expectUnaryCases(cases);

    // A count of zero must return without touching the null pointers, here with exponent 1, which
    // is handled as a copy.
    vQVL_vConstantPow(static_cast<T const*>(nullptr), T(1), static_cast<T*>(nullptr), 0);
}

TEST(ApiComposite, AtanWaveshaperHasSlopeOneAndApproachesTheLimit)
{
    for (double limit : {1.0, 2.5})
    {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        std::vector<double> const x {0, 1e-6, -1e-6, 1e6, -1e6};
        std::vector<double> out(x.size());
        vQVL_vWaveshapeAtan(x.data(), limit, out.data(), 5);
        EXPECT_EQ(out[0], 0.0);
        // Near zero the curve follows its input whatever the limit is. At 1e-6 the cubic term of
        // the arctangent is below 1e-18, well inside the tolerance.
        EXPECT_NEAR(out[1], 1e-6, 1e-16);
        EXPECT_NEAR(out[2], -1e-6, 1e-16);
        // 1e6 is about 4e5 limits out, where the curve is still 1e-6 · limit short of it.
        EXPECT_NEAR(out[3], limit, 1e-5 * limit);
        // The limit is approached but must not be reached, so the comparison is strict.
        EXPECT_LT(out[3], limit);
        EXPECT_NEAR(out[4], -limit, 1e-5 * limit);
        EXPECT_GT(out[4], -limit);
    }
}

TYPED_TEST(ApiComposite, SincLeavesItsInputScaledWithZerosReplaced)
{
    using T = TypeParam;
    auto x = values<T>({0, 0.5, 1, -0.0, -1.5});
    GuardedBuffer<T> out(5, false);
    // This call writes to its input, so it cannot be a unary case with a const source. The input
    // ends up as π · x, with both zeros replaced by 1. For 0.5 that is π/2, and sin(π/2) / (π/2)
    // gives 2/π.
    vQVL_vSincD(x.data(), out.data(), 5);
    EXPECT_TRUE(closeTo({1, 2 / kPi, 0, 1, -2 / (3 * kPi)}, out.values(), 1e-6));
    EXPECT_TRUE(closeTo({1, kPi / 2, kPi, 1, -1.5 * kPi}, x));
    EXPECT_TRUE(out.guardsIntact());
}

TYPED_TEST(ApiComposite, NormalisedWaveforms)
{
    using T = TypeParam;
    std::vector<UnaryCase<T>> const cases {
        {"vSineNorm is a raised cosine", [](T const* x, T* o, unsigned n) { vQVL_vSineNorm(x, o, n); }, {0, 0.25, 0.5, 0.75, 1}, {0, 0.5, 1, 0.5, 0}},
        {"vSquareNorm is 1 on the middle half of the period",
         [](T const* x, T* o, unsigned n) { vQVL_vSquareNorm(const_cast<T*>(x), o, n); },
         {0, 0.1, 0.24, 0.26, 0.5, 0.74, 0.76, 0.99, -0.1, -0.8},
         {0, 0, 0, 1, 1, 1, 0, 0, 0, -1}},
    };
    // The looser bound applies to both element types, double included.
    expectUnaryCases(cases, 1e-6);

    // Worked through: 0.2 gives 0, 0.6 and 1 give 1. Then 0.2 to the power 0.25 is 0.67 and rounds
    // to 1, 0.6 cubed is 0.216 and rounds to 0, 1 stays 1, and the square root of 0.2 is 0.447 and
    // rounds to 0.
    auto phase = values<T>({0.1, 0.3, 0.5, 0.1, 0.3, 0.5, 0.1});
    auto exponent = values<T>({1, 1, 1, 0.25, 3, 3, 0.5});
    // Both inputs are passed as pointers to non-const, so copies are kept to show that the call
    // leaves them unchanged.
    auto const phaseBefore = phase, exponentBefore = exponent;
    GuardedBuffer<T> out(7, true);
    // triNorm gives 0.2, 0.6, 1; each to its exponent, rounded.
    vQVL_vSquareNormBiased(phase.data(), out.data(), exponent.data(), 7);
    EXPECT_TRUE(bitsEqual(values<T>({0, 1, 1, 1, 0, 1, 0}), out.values()));
    EXPECT_TRUE(out.guardsIntact());
    EXPECT_EQ(phase, phaseBefore);
    EXPECT_EQ(exponent, exponentBefore);

    // The case above casts const away from its input, which is valid only while vQVL_vSquareNorm()
    // does not write to it. This checks that it does not.
    auto squarePhase = values<T>({0.5, -0.8});
    std::vector<T> squareOut(2);
    vQVL_vSquareNorm(squarePhase.data(), squareOut.data(), 2);
    EXPECT_EQ(squarePhase, values<T>({0.5, -0.8}));
}

TYPED_TEST(ApiComposite, MirrorWrapAndPhaseWrap)
{
    using T = TypeParam;
    auto wrap = [](T m) { return [m](T const* x, T* o, unsigned n) { vQVL_vPhaseWrap(x, m, o, n); }; };
    auto mod = [](T m) { return [m](T const* x, T* o, unsigned n) { vQVL_vConstantMod(x, m, o, n); }; };
    // vClipWrapII shifts by multiples of 2 into the range around zero, so 1.5 becomes -0.5 and
    // 4.25 becomes 0.25. The phase wrap and the modulo keep the sign of the input, as a truncated
    // remainder does: -5 with period 4 gives -1, not 3.
    std::vector<UnaryCase<T>> const cases {
        {"vClipMirror", [](T const* x, T* o, unsigned n) { vQVL_vClipMirror(x, o, n); }, {0.5, 1.5, 2.5, -1.5, 3, -0.25, 0}, {0.5, 0.5, 0.5, -0.5, 1, -0.25, 0}, false},
        {"vClipWrapII", [](T const* x, T* o, unsigned n) { vQVL_vClipWrapII(x, o, n); }, {0.5, 1.5, -1.5, 2, 4.25, -0.75}, {0.5, -0.5, 0.5, 0, 0.25, -0.75}, false},
        {"vPhaseWrap period 1", wrap(1), {2.5, -0.3, 1, 0.25}, {0.5, -0.3, 0, 0.25}},
        {"vPhaseWrap period 4", wrap(4), {9, -5, 3}, {1, -1, 3}},
        {"vConstantMod period 0.5", mod(0.5), {1.25, -0.75, 0.125}, {0.25, -0.25, 0.125}},
    };
    expectUnaryCases(cases, 1e-6);
}

TYPED_TEST(ApiComposite, ComplexExponentialAndPolarToCartesian)
{
    using T = TypeParam;
    auto const re = values<T>({0, 1, -1}), im = values<T>({0, kPi / 2, kPi});
    GuardedBuffer<T> magnitude(3, false), real(3, true), imag(3, false);
    // The magnitude is e to the real part, and the other two outputs are that magnitude times the
    // cosine and sine of the imaginary part. The second element gives e · (cos π/2, sin π/2),
    // which is (0, e).
    vQVL_vExpComplex(re.data(), im.data(), magnitude.data(), real.data(), imag.data(), 3);
    double const e = std::exp(1.0);
    EXPECT_TRUE(closeTo({1, e, 1 / e}, magnitude.values()));
    // π/2 cannot be represented exactly, so the cosine is not quite zero and e magnifies the
    // error; hence the wider tolerance than for the magnitude.
    EXPECT_TRUE(closeTo({1, 0, -1 / e}, real.values(), 1e-6));
    EXPECT_TRUE(closeTo({0, e, 0}, imag.values(), 1e-6));
    EXPECT_TRUE(magnitude.guardsIntact() && real.guardsIntact() && imag.guardsIntact());

    using Convert = std::function<void(T const*, T const*, T*, T*, unsigned int)>;
    std::vector<std::pair<const char*, Convert>> converters {
        {"vPolarToCart", [](T const* m, T const* p, T* x, T* y, unsigned n) { vQVL_vPolarToCart(m, p, x, y, n); }},
        {"vRect", [](T const* m, T const* p, T* x, T* y, unsigned n) { vQVL_vRect(m, p, x, y, n); }},
    };
    // The fast variant is tested for float only; the discarded branch is not compiled for double.
    if constexpr (std::is_same_v<T, float>)
        converters.push_back({"vRectFast", [](T const* m, T const* p, T* x, T* y, unsigned n) { vQVL_vRectFast(m, p, x, y, n); }});
    auto const mag = values<T>({2, 1, 3, 0.5}), phase = values<T>({0, kPi / 2, -kPi / 2, kPi / 4});
    for (auto const& [name, convert] : converters)
    {
        GuardedBuffer<T> x(4, false), y(4, true);
        convert(mag.data(), phase.data(), x.data(), y.data(), 4);
        EXPECT_TRUE(closeTo({2, 0, 0, 0.5 * std::sqrt(0.5)}, x.values(), 1e-6)) << name;
        EXPECT_TRUE(closeTo({0, 1, -3, 0.5 * std::sqrt(0.5)}, y.values(), 1e-6)) << name;
        EXPECT_TRUE(x.guardsIntact() && y.guardsIntact()) << name;
    }
}

/** Where vQVL_vCartToPolar writes its magnitude. */
enum class MagnitudeOver
{
    ownArray,
    x,
    y
};

TYPED_TEST(ApiComposite, CartesianToPolarSeparatelyOrOverAnInput)
{
    using T = TypeParam;
    using Convert = void (*)(T const*, T const*, T*, T*, unsigned int);
    // The cast picks the overload for the element type, which the brace initialiser could not
    // deduce from the overloaded name.
    std::vector<std::pair<const char*, Convert>> converters {{"vCartToPolar", static_cast<Convert>(vQVL_vCartToPolar)}};
    if constexpr (std::is_same_v<T, float>)
        converters.push_back({"vCartToPolarFast", vQVL_vCartToPolarFast});

    auto const x0 = values<T>({3, -1, 0, 1, -2});
    // The negative zero belongs to x = -2. The sign of a zero y decides the side of the branch
    // cut, so the expected phase is -π and not π.
    auto const y0 = values<T>({4, 0, -2, 1, -0.0});
    std::vector<double> const magnitude {5, 1, 2, std::sqrt(2.0), 2};
    std::vector<double> const phase {std::atan2(4.0, 3.0), kPi, -kPi / 2, kPi / 4, -kPi};
    for (auto const& [name, convert] : converters)
    {
        for (auto over : {MagnitudeOver::ownArray, MagnitudeOver::x, MagnitudeOver::y})
        {
            SCOPED_TRACE(testing::Message() << name << ", magnitude over " << static_cast<int>(over));
            // Fresh copies for every round, since the magnitude may overwrite one of them.
            auto x = x0, y = y0;
            std::vector<T> own(5), ph(5);
            T* mag = over == MagnitudeOver::x ? x.data() : over == MagnitudeOver::y ? y.data() : own.data();
            // The phase must come from the original inputs. If the magnitude 5 replaced x = 3 too
            // early, the first phase would be atan2(4, 5) instead of atan2(4, 3).
            convert(x.data(), y.data(), mag, ph.data(), 5);
            EXPECT_TRUE(closeTo(magnitude, std::vector<T>(mag, mag + 5)));
            EXPECT_TRUE(closeTo(phase, ph));
        }
    }
}

TYPED_TEST(ApiComposite, CartesianToPolarInPlaceGivesZeroPhaseAtTheOrigin)
{
    using T = TypeParam;
    // atan2 would give ±π for a negative zero x; the in-place loop gives +0.
    for (T zeroX : {T(0), T(-0.0)})
    {
        for (T zeroY : {T(0), T(-0.0)})
        {
            // The phase starts at 7, which no angle between -π and π can equal, so an element left
            // unwritten is noticed.
            T x = zeroX, y = zeroY, phase = 7;
            vQVL_vCartToPolar(&x, &y, &x, &phase, 1);
            // Bits are compared because -0 would pass an ordinary equality test. The magnitude
            // below may be a zero of either sign.
            EXPECT_TRUE(bitsEqual(T(0), phase)) << "x " << zeroX << ", y " << zeroY;
            EXPECT_EQ(x, T(0));
        }
    }
}

TYPED_TEST(ApiComposite, ScaleMapsOneRangeOntoAnother)
{
    using T = TypeParam;
    auto scale = [](QVLRange<T> from, QVLRange<T> to) { return [=](T const* x, T* o, unsigned n) { vQVL_vScale(x, from, o, to, n); }; };
    // Values outside the source range are extrapolated, not clamped: 12.5 maps to -1 + 12.5 · 2 /
    // 10 = 1.5. A target whose start exceeds its end simply reverses the direction.
    std::vector<UnaryCase<T>> const cases {
        {"{0, 10} to {-1, 1}", scale({0, 10}, {-1, 1}), {0, 5, 10, 12.5}, {-1, 0, 1, 1.5}},
        {"reversed target", scale({0, 10}, {1, -1}), {0, 5, 10}, {1, 0, -1}},
        {"offset source", scale({20, 20000}, {0, 1}), {20, 10010, 20000}, {0, 0.5, 1}},
    };
    expectUnaryCases(cases);
}

// ----------------------------------------------------------------------------
// Analogue filter magnitudes, r = f / fc (low-pass) or fc / f (high-pass).

template <typename T>
struct ResponseCase
{
    double order;
    bool highPass;
    std::vector<double> f, expected;
};

template <typename T>
void expectResponses(void (*response)(T, T, bool, T const*, T*, unsigned int), std::vector<ResponseCase<T>> const& cases)
{
    constexpr double fc = 1000;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "order " << c.order << (c.highPass ? " high-pass" : " low-pass"));
        // Frequencies are in the same unit as fc, because only their ratio to it matters.
        auto const f = values<T>(c.f);
        GuardedBuffer<T> out(static_cast<unsigned int>(f.size()), true);
        response(T(fc), T(c.order), c.highPass, f.data(), out.data(), out.size());
        EXPECT_TRUE(closeTo(c.expected, out.values(), std::is_same_v<T, float> ? 1e-5 : 1e-12));
        EXPECT_TRUE(out.guardsIntact());
    }
}

TYPED_TEST(ApiComposite, ButterworthMagnitude)
{
    using T = TypeParam;
    double const halfPower = std::sqrt(0.5);
    std::vector<ResponseCase<T>> cases;
    // At the cutoff r is 1, so the magnitude 1 / sqrt(1 + r^(2 · order)) is the square root of one
    // half for every order, in both directions.
    for (double order : {0.5, 1.0, 2.0, 3.0, 4.5})
        for (bool highPass : {false, true})
            cases.push_back({order, highPass, {1000}, {halfPower}});
    // With order 0 the power is 1 at every frequency, including 0, so the response is flat at half
    // power.
    cases.push_back({0, false, {0, 10, 1000, 1e5}, {halfPower, halfPower, halfPower, halfPower}});
    // For 2000 Hz r is 2 and 2^4 is 16, which gives 1 / sqrt(17). Zero frequency passes unchanged.
    cases.push_back({2, false, {2000, 0, 500}, {1 / std::sqrt(17.0), 1, 1 / std::sqrt(1 + 1 / 16.0)}});
    // The high-pass swaps the ratio, so 500 Hz now has r = 2. At zero frequency r is infinite and
    // the result must be 0, not NaN.
    cases.push_back({2, true, {500, 0, 2000}, {1 / std::sqrt(17.0), 0, 1 / std::sqrt(1 + 1 / 16.0)}});
    cases.push_back({1, false, {3000}, {1 / std::sqrt(10.0)}});
    // Fractional orders work alike: r is 4 here, and 4^3 = 64.
    cases.push_back({1.5, false, {4000}, {1 / std::sqrt(65.0)}});
    cases.push_back({0.5, true, {250}, {1 / std::sqrt(5.0)}});
    expectResponses<T>(vQVL_vButterworthResp, cases);
}

TYPED_TEST(ApiComposite, LinkwitzRileyMagnitude)
{
    using T = TypeParam;
    std::vector<ResponseCase<T>> cases;
    for (double order : {1.0, 2.0, 4.0, 8.0})
        for (bool highPass : {false, true})
            cases.push_back({order, highPass, {1000}, {0.5}});
    // The magnitude is 1 / (1 + r^order), without a square root. With r = 2 and order 4 that is
    // 1/17, and at the cutoff it is one half for every order.
    cases.push_back({4, false, {2000, 0, 500}, {1 / 17.0, 1, 1 / (1 + 1 / 16.0)}});
    cases.push_back({4, true, {500, 0}, {1 / 17.0, 0}});
    cases.push_back({2, false, {3000}, {0.1}});
    cases.push_back({0, false, {10, 1e5}, {0.5, 0.5}});
    expectResponses<T>(vQVL_vLinkwitzRileyResp, cases);
}

TYPED_TEST(ApiComposite, WrapGreaterThanFoldsAboveTheThreshold)
{
    using T = TypeParam;
    auto x = values<T>({0, 2, 1, -3, 5});
    GuardedBuffer<T> scratch(5, true);
    T threshold = 1, amount = 3;
    // Both arrays are results: x is overwritten and scratch receives the folded part. For x = 5
    // they are 5 - 5 = 0 and 2 - 4 = -2; for x = -3 they are -3 - 1 = -4 and 2 - 4 = -2. Small
    // integers are exact, so bits can be compared.
    vQVL_vWrapGreaterThan(x.data(), &threshold, &amount, scratch.data(), 5);
    // x − max(x, 1), and (3 − 1) − |x − 1| from the original x.
    EXPECT_TRUE(bitsEqual(values<T>({-1, 0, 0, -4, 0}), x));
    EXPECT_TRUE(bitsEqual(values<T>({1, 1, 2, -2, -2}), scratch.values()));
    EXPECT_TRUE(scratch.guardsIntact());
    // The call negates the amount through its pointer, so a caller that wants to reuse it must set
    // it again. The threshold is left alone.
    EXPECT_EQ(amount, T(-3));
    EXPECT_EQ(threshold, T(1));
}

} // namespace

} // namespace vector_api_composite_test
