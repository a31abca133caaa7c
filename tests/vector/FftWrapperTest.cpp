// The FFT wrappers: length checks, the three scaling conventions of each
// transform against a naive DFT, known spectra at the large sizes, round
// trips at every size, and the set-up fields that callers read directly.

#include "tests/vector/AlignedAllocationCounter.h"
#include "tests/platform/FftReference.h"
#include "tests/support/SignalMeasures.h"

#include "vector/vQVL_FFT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace fft_wrapper_test {

namespace
{

using namespace vQVL_FFT;
using fftref::near;
using fftref::tolerance;

// The whole text is compared, so rewording the exception in the wrappers breaks the length test
// below.
constexpr char const* kNotPowerOfTwo = "vQVL_FFT: FFT length is not a power of two";

// Compares representations, not values: 0.0 and -0.0 differ here although == calls them equal. The
// size test has to come first, because memcmp reads a.size() elements from both vectors.
template <typename T>
bool sameBits(std::vector<T> const& a, std::vector<T> const& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Runs construct and returns the text of the runtime_error it throws. An exception of another type
// is not caught and fails the calling test. The fallback text differs from kNotPowerOfTwo, so a
// constructor that accepts a bad length fails the comparison.
template <typename Fn>
std::string messageOf(Fn&& construct)
{
    try
    {
        construct();
    }
    catch (std::runtime_error const& e)
    {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(FftSetup, RefusesLengthsThatAreNotPowersOfTwoBeforeAllocating)
{
    // Zero is listed because the usual test n & (n - 1) gives 0 for it and would let it through.
    // 1025 and 0x80000001 are a power of two plus one, so a check that looked only at the highest
    // set bit would accept them.
    for (unsigned int n : {0u, 3u, 1000u, 1025u, 0x80000001u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        long before = alloctest::alignedAllocations();
        EXPECT_EQ(messageOf([n] { FFTData<kReal, float> d(n); }), kNotPowerOfTwo);
        EXPECT_EQ(messageOf([n] { FFTData<kComplex, double> d(n); }), kNotPowerOfTwo);
        EXPECT_EQ(messageOf([n] { Fwd_RtoC<float> t(n); }), kNotPowerOfTwo);
        EXPECT_EQ(messageOf([n] { Inv_CtoC<double> t(n); }), kNotPowerOfTwo);
        EXPECT_EQ(alloctest::alignedAllocations(), before);
    }
}

TEST(FftSetup, PowerOfTwoLengthsBuildTheirFields)
{
    struct Row
    {
        unsigned int n;
        unsigned int log2n;
    };
    // Length 1 is the smallest one accepted, with a log2 of 0, and even there the four buffer
    // pointers checked below must not be null.
    for (Row row : {Row {1, 0}, Row {2, 1}, Row {1024, 10}, Row {65536, 16}})
    {
        SCOPED_TRACE(fftref::sizeLabel(row.n));
        FFTData<kReal, double> real(row.n);
        EXPECT_EQ(real.mLog2N, row.log2n);
        EXPECT_EQ(real.mN, row.n);
        EXPECT_NE(real.mSetup, nullptr);
        EXPECT_TRUE(real.mSplit.realp && real.mSplit.imagp && real.mTemp.realp && real.mTemp.imagp);

        FFTData<kComplex, float> complex(row.n);
        EXPECT_EQ(complex.mLog2N, row.log2n);
        EXPECT_NE(complex.mSetup, nullptr);
    }
}

// Holds no state; it exists so that each typed test runs once for float and once for double.
template <typename T>
class FftWrapper : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FftWrapper, SampleTypes);

// An impulse at sample 0 has the value 1 in every bin. Eight real samples pack into four bins:
// re[0] is the constant term and im[0] holds the real bin 4, which is why it is 1 and not 0. The
// true scaling gives 1/8 = 0.125, which is exact in binary, so plain equality can be used.
TYPED_TEST(FftWrapper, EightPointImpulse)
{
    using T = TypeParam;
    Fwd_RtoC<T> fft(8);
    std::vector<T> in {1, 0, 0, 0, 0, 0, 0, 0}, re(4), im(4);
    fft.execute(in.data(), re.data(), im.data());
    EXPECT_EQ(re, (std::vector<T> {1, 1, 1, 1}));
    EXPECT_EQ(im, (std::vector<T> {1, 0, 0, 0})) << "im[0] is the Nyquist bin";
    fft.executeTrue(in.data(), re.data(), im.data());
    EXPECT_EQ(re, (std::vector<T> {0.125, 0.125, 0.125, 0.125}));
    EXPECT_EQ(im, (std::vector<T> {0.125, 0, 0, 0}));
}

/** A packed half spectrum or a full complex one, as the transforms write them. */
template <typename T>
struct Outputs
{
    std::vector<T> re, im;
    explicit Outputs(size_t n) : re(n), im(n) {}
};

TYPED_TEST(FftWrapper, ForwardScalingsMatchTheDft)
{
    using T = TypeParam;
    for (unsigned int n : fftref::kNaiveSizes)
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        auto const& real = fftref::randomCase(n, 21, true);
        std::vector<long double> re, im;
        // Folds the n bins of the reference into the n/2 packed ones that the real transform
        // writes.
        fftref::pack(real.forward, re, im);
        auto x = fftref::as<T>(fftref::realParts(real.signal));
        // The allowed error is derived from the length and the level of the spectrum. Results
        // scaled by 1/n are checked with tol / n, since their errors shrink by the same factor;
        // the plain tol would be far too loose for them.
        long double tol = tolerance<T>(n, measures::rms(re) + measures::rms(im));

        Fwd_RtoC<T> rtoc(n);
        Outputs<T> a(n / 2), b(n / 2), c(n / 2);
        rtoc.execute(x.data(), a.re.data(), a.im.data());
        rtoc.executeRaw(x.data(), b.re.data(), b.im.data());
        rtoc.executeTrue(x.data(), c.re.data(), c.im.data());
        // Going forward, execute and executeRaw both leave the sum unscaled, and only executeTrue
        // divides by n.
        EXPECT_TRUE(near(re, a.re.data(), tol) && near(im, a.im.data(), tol)) << "real execute";
        EXPECT_TRUE(near(re, b.re.data(), tol) && near(im, b.im.data(), tol)) << "real executeRaw";
        EXPECT_TRUE(near(fftref::scaled(re, 1.0L / n), c.re.data(), tol / n) && near(fftref::scaled(im, 1.0L / n), c.im.data(), tol / n))
            << "real executeTrue";

        // The complex transform writes all n bins, so the reference is compared without packing
        // and the outputs are n long.
        auto const& cplx = fftref::randomCase(n, 22, false);
        auto inRe = fftref::as<T>(fftref::realParts(cplx.signal));
        auto inIm = fftref::as<T>(fftref::imagParts(cplx.signal));
        auto wantRe = fftref::realParts(cplx.forward);
        auto wantIm = fftref::imagParts(cplx.forward);
        long double ctol = tolerance<T>(n, measures::rms(wantRe) + measures::rms(wantIm));

        Fwd_CtoC<T> ctoc(n);
        Outputs<T> d(n), e(n), f(n);
        ctoc.execute(inRe.data(), inIm.data(), d.re.data(), d.im.data());
        ctoc.executeRaw(inRe.data(), inIm.data(), e.re.data(), e.im.data());
        ctoc.executeTrue(inRe.data(), inIm.data(), f.re.data(), f.im.data());
        EXPECT_TRUE(near(wantRe, d.re.data(), ctol) && near(wantIm, d.im.data(), ctol)) << "complex execute";
        EXPECT_TRUE(near(wantRe, e.re.data(), ctol) && near(wantIm, e.im.data(), ctol)) << "complex executeRaw";
        EXPECT_TRUE(near(fftref::scaled(wantRe, 1.0L / n), f.re.data(), ctol / n) && near(fftref::scaled(wantIm, 1.0L / n), f.im.data(), ctol / n))
            << "complex executeTrue";
    }
}

TYPED_TEST(FftWrapper, InverseScalingsMatchTheDft)
{
    using T = TypeParam;
    for (unsigned int n : fftref::kNaiveSizes)
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        // The reference signal is the unscaled inverse of the half spectrum: executeRaw must match
        // it directly, and execute must match it divided by n.
        auto const& half = fftref::randomHalfSpectrum(n, 23);
        auto re = fftref::as<T>(half.re);
        auto im = fftref::as<T>(half.im);
        long double tol = tolerance<T>(n, measures::rms(half.signal));

        Inv_CtoR<T> ctor(n);
        std::vector<T> a(n), b(n), c(n);
        ctor.execute(re.data(), im.data(), a.data());
        ctor.executeRaw(re.data(), im.data(), b.data());
        ctor.executeTrue(re.data(), im.data(), c.data());
        EXPECT_TRUE(near(fftref::scaled(half.signal, 1.0L / n), a.data(), tol / n)) << "real execute";
        EXPECT_TRUE(near(half.signal, b.data(), tol)) << "real executeRaw";
        // Going inverse, it is execute that divides by n, while executeTrue shares the unscaled
        // result of executeRaw. The two must agree bit for bit, not just within the tolerance.
        EXPECT_TRUE(sameBits(b, c)) << "real executeTrue equals executeRaw";

        // The same signal case as in the forward test, now read as a spectrum and compared with
        // its inverse DFT.
        auto const& cplx = fftref::randomCase(n, 22, false);
        auto inRe = fftref::as<T>(fftref::realParts(cplx.signal));
        auto inIm = fftref::as<T>(fftref::imagParts(cplx.signal));
        auto wantRe = fftref::realParts(cplx.inverse);
        auto wantIm = fftref::imagParts(cplx.inverse);
        long double ctol = tolerance<T>(n, measures::rms(wantRe) + measures::rms(wantIm));

        Inv_CtoC<T> ctoc(n);
        Outputs<T> d(n), e(n), f(n);
        ctoc.execute(inRe.data(), inIm.data(), d.re.data(), d.im.data());
        ctoc.executeRaw(inRe.data(), inIm.data(), e.re.data(), e.im.data());
        ctoc.executeTrue(inRe.data(), inIm.data(), f.re.data(), f.im.data());
        EXPECT_TRUE(near(fftref::scaled(wantRe, 1.0L / n), d.re.data(), ctol / n) && near(fftref::scaled(wantIm, 1.0L / n), d.im.data(), ctol / n))
            << "complex execute";
        EXPECT_TRUE(near(wantRe, e.re.data(), ctol) && near(wantIm, e.im.data(), ctol)) << "complex executeRaw";
        EXPECT_TRUE(sameBits(e.re, f.re) && sameBits(e.im, f.im)) << "complex executeTrue equals executeRaw";
    }
}

// Above the naive sizes, signals whose spectra are known in closed form.
TYPED_TEST(FftWrapper, KnownSpectraAtLargeSizes)
{
    using T = TypeParam;
    for (unsigned int n : fftref::kLargeSizes)
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        Fwd_RtoC<T> rtoc(n);
        Outputs<T> out(n / 2);

        // An impulse at sample 3: X[k] = e^(−2πi·3k/n), magnitude 1 everywhere.
        std::vector<T> impulse(n, T(0));
        impulse[3] = T(1);
        std::vector<long double> re, im;
        fftref::Values full(n);
        // Builds all n bins, because pack also needs bin n/2 for im[0].
        for (unsigned int k = 0; k < n; ++k)
            full[k] = fftref::unitRoot(-1, 3ull * k, n);
        fftref::pack(full, re, im);
        rtoc.execute(impulse.data(), out.re.data(), out.im.data());
        long double tol = tolerance<T>(n, 1.0L);
        EXPECT_TRUE(near(re, out.re.data(), tol) && near(im, out.im.data(), tol)) << "impulse";

        // A sine of amplitude A on bin k0: only that bin, of magnitude A·n/2.
        constexpr long double amplitude = 0.75L;
        // At n = 1024 this is bin 133, inside the packed half of 512 bins. For lengths divisible
        // by 16 the bin is odd, so the sine has no period shorter than n.
        unsigned int k0 = n / 8 + 5;
        std::vector<T> sine(n);
        // The product k0 * j is formed in 64 bits because it grows with the square of n: at n =
        // 262144 it would pass the 32-bit range and wrap to a wrong phase.
        for (unsigned int j = 0; j < n; ++j)
            sine[j] = static_cast<T>(amplitude * fftref::unitRoot(+1, uint64_t(k0) * j, n).imag());
        re.assign(n / 2, 0.0L);
        im.assign(n / 2, 0.0L);
        // A sine is (e^(iθ) − e^(−iθ)) / 2i, and 1/2i = −i/2, so bin k0 is purely imaginary and
        // negative: −384 for n = 1024. Its mirror image at bin n − k0 lies outside the packed
        // half.
        im[k0] = -amplitude * n / 2;
        rtoc.execute(sine.data(), out.re.data(), out.im.data());
        // The level is the rms over all n bins: two bins of A·n/2 give A·sqrt(n/2), which is 12
        // for n = 512. The peak, 192 there, is passed separately because it stands far above that
        // level.
        tol = tolerance<T>(n, amplitude * std::sqrt(n / 2.0L), amplitude * n / 2);
        EXPECT_TRUE(near(re, out.re.data(), tol)) << "sine";
        EXPECT_TRUE(near(im, out.im.data(), tol)) << "sine";

        // A complex exponential on bin k0: n in that bin, nothing elsewhere.
        std::vector<T> expRe(n), expIm(n);
        for (unsigned int j = 0; j < n; ++j)
        {
            auto w = fftref::unitRoot(+1, uint64_t(k0) * j, n);
            expRe[j] = static_cast<T>(w.real());
            expIm[j] = static_cast<T>(w.imag());
        }
        std::vector<long double> wantRe(n, 0.0L), wantIm(n, 0.0L);
        // The forward kernel cancels the phase of each sample on this bin, leaving a sum of n
        // ones.
        wantRe[k0] = n;
        Fwd_CtoC<T> ctoc(n);
        Outputs<T> spectrum(n);
        ctoc.execute(expRe.data(), expIm.data(), spectrum.re.data(), spectrum.im.data());
        // One bin of n among n bins has an rms of sqrt(n), so n = 1024 gives a level of 32 and a
        // peak of 1024.
        tol = tolerance<T>(n, std::sqrt(static_cast<long double>(n)), n);
        EXPECT_TRUE(near(wantRe, spectrum.re.data(), tol)) << "complex exponential";
        EXPECT_TRUE(near(wantIm, spectrum.im.data(), tol)) << "complex exponential";
    }
}

TYPED_TEST(FftWrapper, RoundTripsAndConstantsAtEverySize)
{
    using T = TypeParam;
    // Lengths 2 to 65536. At n = 2 the packed spectrum is a single element holding both real bins.
    for (unsigned int log2n = 1; log2n <= 16; ++log2n)
    {
        unsigned int n = 1u << log2n;
        SCOPED_TRACE(fftref::sizeLabel(n));
        auto xl = fftref::randomValues(n, 25);
        auto x = fftref::as<T>(xl);
        long double tol = tolerance<T>(n, measures::rms(xl));
        Fwd_RtoC<T> forward(n);
        Inv_CtoR<T> inverse(n);
        Outputs<T> spectrum(n / 2);
        std::vector<T> back(n);

        forward.execute(x.data(), spectrum.re.data(), spectrum.im.data());
        inverse.execute(spectrum.re.data(), spectrum.im.data(), back.data());
        EXPECT_TRUE(near(xl, back.data(), tol)) << "execute, execute";
        // Neither side scales in this pairing, so the signal comes back n times too large, and the
        // tolerance grows by n with it.
        inverse.executeRaw(spectrum.re.data(), spectrum.im.data(), back.data());
        EXPECT_TRUE(near(fftref::scaled(xl, n), back.data(), n * tol)) << "execute, executeRaw";
        // Here the forward transform carries the 1/n and the inverse none. This gives the signal
        // back just as the execute pair does; mixing the two conventions would be off by a factor
        // of n.
        forward.executeTrue(x.data(), spectrum.re.data(), spectrum.im.data());
        inverse.executeTrue(spectrum.re.data(), spectrum.im.data(), back.data());
        EXPECT_TRUE(near(xl, back.data(), tol)) << "executeTrue, executeTrue";

        auto yl = fftref::randomValues(n, 26);
        auto y = fftref::as<T>(yl);
        Fwd_CtoC<T> cforward(n);
        Inv_CtoC<T> cinverse(n);
        Outputs<T> cspectrum(n), cback(n);
        cforward.execute(x.data(), y.data(), cspectrum.re.data(), cspectrum.im.data());
        cinverse.execute(cspectrum.re.data(), cspectrum.im.data(), cback.re.data(), cback.im.data());
        // tol was derived from x alone, while rounding errors of both parts mix in a complex
        // transform, hence the doubled limit.
        EXPECT_TRUE(near(xl, cback.re.data(), 2 * tol) && near(yl, cback.im.data(), 2 * tol)) << "complex execute, execute";

        std::vector<T> ones(n, T(1));
        std::vector<long double> dc(n / 2, 0.0L);
        // A constant of 1 sums to n in bin 0. The imaginary half must be zero throughout,
        // including im[0], the packed bin n/2.
        dc[0] = n;
        forward.execute(ones.data(), spectrum.re.data(), spectrum.im.data());
        // The rms is taken over the n/2 packed bins: one bin of n gives sqrt(2n), or 32 for n =
        // 512.
        long double ctol = tolerance<T>(n, std::sqrt(2.0L * n), n);
        EXPECT_TRUE(near(dc, spectrum.re.data(), ctol) && near(std::vector<long double>(n / 2, 0.0L), spectrum.im.data(), ctol))
            << "constant, execute";
        forward.executeTrue(ones.data(), spectrum.re.data(), spectrum.im.data());
        EXPECT_TRUE(near(fftref::scaled(dc, 1.0L / n), spectrum.re.data(), ctol / n)) << "constant, executeTrue";
    }
}

TYPED_TEST(FftWrapper, ArraysOffAlignmentGiveTheSameResults)
{
    using T = TypeParam;
    constexpr unsigned int n = 512;
    auto a = fftref::as<T>(fftref::randomValues(n, 27));
    auto b = fftref::as<T>(fftref::randomValues(n, 28));
    Fwd_RtoC<T> rtoc(n);
    Inv_CtoR<T> ctor(n);
    Fwd_CtoC<T> fwd(n);
    Inv_CtoC<T> inv(n);

    // Runs all four transforms with the arrays placed one way and gathers every output. Both runs
    // share the same transform objects and inputs, so placement is the only thing that differs
    // between them.
    auto run = [&](bool offByOne) {
        fftref::Placed<T> inA(a, offByOne), inB(b, offByOne), outA(n, offByOne), outB(n, offByOne), real(n, offByOne);
        std::vector<T> results;
        // Outputs are copied out at once because the later transforms write to the same outA and
        // outB.
        auto keep = [&](T const* p, unsigned int count) { results.insert(results.end(), p, p + count); };
        rtoc.execute(inA.data(), outA.data(), outB.data());
        // The real transform writes only n/2 elements to each array; the rest holds nothing worth
        // comparing yet.
        keep(outA.data(), n / 2);
        keep(outB.data(), n / 2);
        ctor.execute(inA.data(), inB.data(), real.data());
        keep(real.data(), n);
        fwd.execute(inA.data(), inB.data(), outA.data(), outB.data());
        keep(outA.data(), n);
        keep(outB.data(), n);
        inv.execute(inA.data(), inB.data(), outA.data(), outB.data());
        keep(outA.data(), n);
        keep(outB.data(), n);
        return results;
    };
    // Equality is bitwise, so a path for unaligned arrays may not even round differently.
    EXPECT_TRUE(sameBits(run(false), run(true)));
}

TYPED_TEST(FftWrapper, ScaleOfEachClassUnderEachConvention)
{
    using T = TypeParam;
    constexpr unsigned int n = 512;
    // 1/512 is a power of two and therefore exact in float and double, which allows the scales to
    // be compared with EXPECT_EQ.
    T const oneOverN = T(1) / T(512);
    Fwd_RtoC<T> rtoc(n);
    Fwd_CtoC<T> fwd(n);
    Inv_CtoC<T> inv(n);
    Inv_CtoR<T> ctor(n);
    struct Row
    {
        char const* name;
        T underInverse, underForward;
        T wantInverse, wantForward;
    };
    // Under either convention a forward scale times its inverse scale is 1/n, as a round trip
    // needs; the convention only decides which side carries it.
    Row const rows[] {
        {"Fwd_RtoC", rtoc.getScale(kScaleInverse), rtoc.getScale(kScaleForward), T(1), oneOverN},
        {"Fwd_CtoC", fwd.getScale(kScaleInverse), fwd.getScale(kScaleForward), T(1), oneOverN},
        {"Inv_CtoC", inv.getScale(kScaleInverse), inv.getScale(kScaleForward), oneOverN, T(1)},
        {"Inv_CtoR", ctor.getScale(kScaleInverse), ctor.getScale(kScaleForward), oneOverN, T(1)},
    };
    for (auto const& row : rows)
    {
        EXPECT_EQ(row.underInverse, row.wantInverse) << row.name << ", kScaleInverse";
        EXPECT_EQ(row.underForward, row.wantForward) << row.name << ", kScaleForward";
    }
}

// The convolution code reads the one-argument transform's result from mSplit
// and runs the free functions on set-ups of its own.
TYPED_TEST(FftWrapper, SplitBufferAndFreeFunctions)
{
    using T = TypeParam;
    constexpr unsigned int n = 256;
    auto x = fftref::as<T>(fftref::randomValues(n, 29));
    Fwd_RtoC<T> forward(n);
    Outputs<T> spectrum(n / 2);
    forward.execute(x.data(), spectrum.re.data(), spectrum.im.data());

    forward.execute(x.data());
    // This refers to the transform's own buffer, so the values are copied out before they are
    // compared.
    auto const& split = forward.mFFTData->mSplit;
    std::vector<T> twiceRe(split.realp, split.realp + n / 2), twiceIm(split.imagp, split.imagp + n / 2);
    for (unsigned int k = 0; k < n / 2; ++k)
    {
        // The split buffer holds twice the values that the three-argument execute writes, so a
        // reader of mSplit has to allow for the factor 2. Doubling is exact in binary, which makes
        // exact equality a fair demand.
        ASSERT_EQ(twiceRe[k], 2 * spectrum.re[k]) << "bin " << k;
        ASSERT_EQ(twiceIm[k], 2 * spectrum.im[k]) << "bin " << k;
    }

    FFTData<kReal, T> data(n);
    Outputs<T> viaFunction(n / 2);
    // Unlike mSplit, the arrays filled by the free function already have the factor 2 removed and
    // match the member execute bit for bit.
    Fwd_RtoC_execute(&data, x.data(), viaFunction.re.data(), viaFunction.im.data());
    EXPECT_TRUE(sameBits(viaFunction.re, spectrum.re) && sameBits(viaFunction.im, spectrum.im));

    Inv_CtoR<T> inverse(n);
    std::vector<T> raw(n), viaInverseFunction(n);
    inverse.executeRaw(spectrum.re.data(), spectrum.im.data(), raw.data());
    // The same kReal set-up serves the inverse direction too. This function applies no 1/n: it
    // matches executeRaw, so a round trip through the two free functions returns 256 times the
    // signal.
    Inv_CtoR_execute(&data, spectrum.re.data(), spectrum.im.data(), viaInverseFunction.data());
    EXPECT_TRUE(sameBits(raw, viaInverseFunction));
}

} // namespace

} // namespace fft_wrapper_test
