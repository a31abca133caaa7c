// The FFT routines of our platform layer against what their callers rely on:
// the real forward transform packs 2·X, the real inverse sums every bin
// without a factor and stores its result even/odd, the complex transforms are
// the plain DFT both ways; set-ups plan on any thread and transforms allocate
// nothing.

#include "tests/platform/FftReference.h"
#include "tests/support/SignalMeasures.h"
#include "tests/platform/MallocCounter.h"

#include "platform/vdsp/ComplexLayout.h"
#include "platform/vdsp/Fft.h"
#include "platform/vdsp/FftPlans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace fft_layer_test {

namespace
{

using fftref::near;
using fftref::tolerance;
using vdsp::Length;

/** The float and double routines under one name each. */
template <typename T>
struct Layer;

// The primary template is only declared, so a sample type without a specialization fails to
// compile instead of silently testing the wrong routines. Most wrappers fix the stride at 1 to
// keep the calls short; zrop, zop and the two layout conversions leave it to the caller.
template <>
struct Layer<float>
{
    using Split = vdsp::SplitComplex;
    using Setup = vdsp::FFTSetup;
    using Interleaved = vdsp::Complex;
    // The default radix lets tests name just a size. CreationRefusesWhatItCannotPlan is the caller
    // that overrides it.
    static Setup create(Length log2n, vdsp::FFTRadix radix = vdsp::kRadix2) { return vdsp::create_fftsetup(log2n, radix); }
    static void destroy(Setup s) { vdsp::destroy_fftsetup(s); }
    static void zrip(Setup s, Split const* c, Length l, int d) { vdsp::fft_zrip(s, c, 1, l, d); }
    static void zript(Setup s, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zript(s, c, 1, t, l, d); }
    // Takes both strides and has exactly the signature of zop, because the stride test picks one
    // of the two through a single function pointer. Changing the parameters of one means changing
    // the other.
    static void zrop(Setup s, Split const* a, vdsp::Stride ia, Split const* c, vdsp::Stride ic, Length l, int d) { vdsp::fft_zrop(s, a, ia, c, ic, l, d); }
    static void zropt(Setup s, Split const* a, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zropt(s, a, 1, c, 1, t, l, d); }
    static void zip(Setup s, Split const* c, Length l, int d) { vdsp::fft_zip(s, c, 1, l, d); }
    static void zipt(Setup s, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zipt(s, c, 1, t, l, d); }
    static void zop(Setup s, Split const* a, vdsp::Stride ia, Split const* c, vdsp::Stride ic, Length l, int d) { vdsp::fft_zop(s, a, ia, c, ic, l, d); }
    static void zopt(Setup s, Split const* a, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zopt(s, a, 1, c, 1, t, l, d); }
    // Tests hold interleaved data as plain scalars, so the pointer is cast here to the layer's
    // complex type. The stride ic still counts scalars: 2 means adjacent pairs, 4 skips every
    // second pair.
    static void ctoz(float const* c, vdsp::Stride ic, Split const* z, vdsp::Stride iz, Length n) { vdsp::ctoz(reinterpret_cast<Interleaved const*>(c), ic, z, iz, n); }
    static void ztoc(Split const* z, vdsp::Stride iz, float* c, vdsp::Stride ic, Length n) { vdsp::ztoc(z, iz, reinterpret_cast<Interleaved*>(c), ic, n); }
    // The in-order forms take a bare scalar array on the signal side and a split on the spectrum
    // side, with neither stride nor scratch. The direction is fixed by the routine: this one is
    // forward, zroptPairs is inverse.
    static void zriptPairs(Setup s, float const* x, Split const* c, Length l) { vdsp::fft_zript_pairs(s, x, c, l); }
    static void zroptPairs(Setup s, Split const* a, float* x, Length l) { vdsp::fft_zropt_pairs(s, a, x, l); }
};

// Mirrors the float specialization name for name and parameter for parameter. The typed tests are
// compiled once against each, so a wrapper added to one must be added to the other.
template <>
struct Layer<double>
{
    using Split = vdsp::SplitComplexD;
    using Setup = vdsp::FFTSetupD;
    using Interleaved = vdsp::ComplexD;
    static Setup create(Length log2n, vdsp::FFTRadix radix = vdsp::kRadix2) { return vdsp::create_fftsetupD(log2n, radix); }
    static void destroy(Setup s) { vdsp::destroy_fftsetupD(s); }
    static void zrip(Setup s, Split const* c, Length l, int d) { vdsp::fft_zripD(s, c, 1, l, d); }
    static void zript(Setup s, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zriptD(s, c, 1, t, l, d); }
    static void zrop(Setup s, Split const* a, vdsp::Stride ia, Split const* c, vdsp::Stride ic, Length l, int d) { vdsp::fft_zropD(s, a, ia, c, ic, l, d); }
    static void zropt(Setup s, Split const* a, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zroptD(s, a, 1, c, 1, t, l, d); }
    static void zip(Setup s, Split const* c, Length l, int d) { vdsp::fft_zipD(s, c, 1, l, d); }
    static void zipt(Setup s, Split const* c, Split const* t, Length l, int d) { vdsp::fft_ziptD(s, c, 1, t, l, d); }
    static void zop(Setup s, Split const* a, vdsp::Stride ia, Split const* c, vdsp::Stride ic, Length l, int d) { vdsp::fft_zopD(s, a, ia, c, ic, l, d); }
    static void zopt(Setup s, Split const* a, Split const* c, Split const* t, Length l, int d) { vdsp::fft_zoptD(s, a, 1, c, 1, t, l, d); }
    static void ctoz(double const* c, vdsp::Stride ic, Split const* z, vdsp::Stride iz, Length n) { vdsp::ctozD(reinterpret_cast<Interleaved const*>(c), ic, z, iz, n); }
    static void ztoc(Split const* z, vdsp::Stride iz, double* c, vdsp::Stride ic, Length n) { vdsp::ztocD(z, iz, reinterpret_cast<Interleaved*>(c), ic, n); }
    static void zriptPairs(Setup s, double const* x, Split const* c, Length l) { vdsp::fft_zriptD_pairs(s, x, c, l); }
    static void zroptPairs(Setup s, Split const* a, double* x, Length l) { vdsp::fft_zroptD_pairs(s, a, x, l); }
};

// unique_ptr calls its deleter for non-null pointers alone, so a creation that failed never
// reaches destroy this way. Destroying null is therefore exercised by hand in
// CreationRefusesWhatItCannotPlan.
template <typename T>
struct SetupDeleter
{
    void operator()(typename Layer<T>::Setup s) const { Layer<T>::destroy(s); }
};

// Setup is itself a pointer type, while unique_ptr wants the pointee and adds the pointer again;
// hence the remove_pointer_t.
template <typename T>
using SetupPtr = std::unique_ptr<std::remove_pointer_t<typename Layer<T>::Setup>, SetupDeleter<T>>;

template <typename T>
SetupPtr<T> makeSetup(Length log2n)
{
    SetupPtr<T> setup(Layer<T>::create(log2n));
    // EXPECT and not ASSERT, because gtest's ASSERT macros leave the function with a plain return,
    // which does not compile where a value has to be returned.
    EXPECT_NE(setup, nullptr) << "log2n = " << log2n;
    return setup;
}

// Smallest l with 2^l >= n: 16 gives 4, 1 gives 0, and a size between powers rounds up, so 5 gives
// 3. The callers pass powers of two, where the result is exact. n must not exceed 2^31, or the
// shift would reach the width of the type.
Length log2Of(unsigned int n)
{
    Length l = 0;
    while ((1u << l) < n)
        ++l;
    return l;
}

/** Owned real and imaginary arrays with a split descriptor over them. */
template <typename T>
struct SplitBuffer
{
    // Both parts are meant to have the same length; the two-vector constructor takes what it is
    // given and does not check.
    std::vector<T> re, im;

    // Elements start at zero, which the tests use for outputs and scratch. Where a missing or
    // stray write has to show, they pass vectors filled with a marker value instead.
    SplitBuffer(size_t n) : re(n), im(n) {}
    SplitBuffer(std::vector<T> r, std::vector<T> i) : re(std::move(r)), im(std::move(i)) {}
    // The descriptor borrows the vectors' storage and is valid only while they are neither resized
    // nor destroyed. Callers keep it in a named variable because the transforms take its address.
    typename Layer<T>::Split view() { return {re.data(), im.data()}; }
};

/** A real signal split even/odd, as the real transforms take it. */
template <typename T>
SplitBuffer<T> evenOdd(fftref::Values const& signal)
{
    // n samples become n/2 pairs: samples 0, 1, 2, 3 give re = {0, 2} and im = {1, 3}. The
    // signal's own imaginary parts are ignored, and its length should be even, since a last odd
    // sample would be dropped.
    SplitBuffer<T> z(signal.size() / 2);
    for (size_t m = 0; m < signal.size() / 2; ++m)
    {
        z.re[m] = static_cast<T>(signal[2 * m].real());
        z.im[m] = static_cast<T>(signal[2 * m + 1].real());
    }
    return z;
}

// Stricter than comparing with ==: 0.0 and -0.0 count as different, and identical NaN patterns
// count as equal. The sizes are compared first, so memcmp cannot read past the shorter vector.
template <typename T>
bool sameBits(std::vector<T> const& a, std::vector<T> const& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Carries no state; it exists so that gtest can instantiate each typed test for both sample types,
// with the current one available as TypeParam.
template <typename T>
class FftLayer : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
// Has to come before the first TYPED_TEST of this suite, since those are instantiated from the
// type list registered here.
TYPED_TEST_SUITE(FftLayer, SampleTypes);

TYPED_TEST(FftLayer, RealForwardPacksTwiceTheDft)
{
    using T = TypeParam;
    for (unsigned int n : fftref::kNaiveSizes)
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        auto const& c = fftref::randomCase(n, 1, true);
        std::vector<long double> re, im;
        fftref::pack(c.forward, re, im);
        // The reference is the plain DFT in packed form, so the factor 2 of the real forward
        // transform is put on the expected side. The computed values are compared as they come
        // out.
        re = fftref::scaled(re, 2);
        im = fftref::scaled(im, 2);

        auto setup = makeSetup<T>(log2Of(n));
        auto z = evenOdd<T>(c.signal);
        SplitBuffer<T> temp(4 * n);
        auto zv = z.view();
        auto tv = temp.view();
        Layer<T>::zript(setup.get(), &zv, &tv, log2Of(n), vdsp::kForward);

        // The allowed error grows with the size of the expected values. It is taken after the
        // doubling, so that it matches the scale of what is compared.
        long double tol = tolerance<T>(n, measures::rms(re) + measures::rms(im));
        EXPECT_TRUE(near(re, z.re.data(), tol));
        EXPECT_TRUE(near(im, z.im.data(), tol));
    }
}

TYPED_TEST(FftLayer, RealInverseSumsEveryBinWithoutScalingAndStoresEvenOdd)
{
    using T = TypeParam;
    for (unsigned int n : fftref::kNaiveSizes)
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        auto const& h = fftref::randomHalfSpectrum(n, 2);
        std::vector<long double> even, odd;
        for (unsigned int m = 0; m < n / 2; ++m)
        {
            // The output is a split array too, so the expected signal is split the same way: for n
            // = 8, samples 0, 2, 4, 6 are looked for in the real part and 1, 3, 5, 7 in the
            // imaginary part.
            even.push_back(h.signal[2 * m]);
            odd.push_back(h.signal[2 * m + 1]);
        }

        auto setup = makeSetup<T>(log2Of(n));
        SplitBuffer<T> in(fftref::as<T>(h.re), fftref::as<T>(h.im));
        // n/2 pairs hold all n output samples.
        SplitBuffer<T> out(n / 2), temp(4 * n);
        auto iv = in.view();
        auto ov = out.view();
        auto tv = temp.view();
        Layer<T>::zropt(setup.get(), &iv, &ov, &tv, log2Of(n), vdsp::kInverse);

        long double tol = tolerance<T>(n, measures::rms(h.signal));
        EXPECT_TRUE(near(even, out.re.data(), tol));
        EXPECT_TRUE(near(odd, out.im.data(), tol));
    }
}

TYPED_TEST(FftLayer, ComplexTransformIsThePlainDftBothWays)
{
    using T = TypeParam;
    for (unsigned int n : fftref::kNaiveSizes)
    {
        SCOPED_TRACE(fftref::sizeLabel(n));
        auto const& c = fftref::randomCase(n, 3, false);
        auto setup = makeSetup<T>(log2Of(n));
        SplitBuffer<T> in(fftref::as<T>(fftref::realParts(c.signal)), fftref::as<T>(fftref::imagParts(c.signal)));
        SplitBuffer<T> temp(4 * n);
        auto iv = in.view();
        auto tv = temp.view();

        // The expected spectra are paired with their direction by pointer, which avoids copying
        // them. Both passes read the same input, so the test also depends on the out-of-place
        // transform leaving its source as it was.
        for (auto [direction, expected] : {std::pair {vdsp::kForward, &c.forward}, std::pair {vdsp::kInverse, &c.inverse}})
        {
            SCOPED_TRACE(direction == vdsp::kForward ? "forward" : "inverse");
            // A fresh zeroed output for each direction, so results of the forward pass cannot
            // stand in for missing ones of the inverse.
            SplitBuffer<T> out(n);
            auto ov = out.view();
            Layer<T>::zopt(setup.get(), &iv, &ov, &tv, log2Of(n), direction);
            auto re = fftref::realParts(*expected);
            auto im = fftref::imagParts(*expected);
            long double tol = tolerance<T>(n, measures::rms(re) + measures::rms(im));
            EXPECT_TRUE(near(re, out.re.data(), tol));
            EXPECT_TRUE(near(im, out.im.data(), tol));
        }
    }
}

// Every size a set-up may be asked for has its own plan, so each size is run.
TYPED_TEST(FftLayer, RealRoundTripGivesTwiceNTimesTheSignal)
{
    using T = TypeParam;
    // Starts at two points, a single even/odd pair. One point has no packed spectrum and is
    // covered by OnePointTransforms.
    for (Length log2n = 1; log2n <= 16; ++log2n)
    {
        unsigned int n = 1u << log2n;
        SCOPED_TRACE(fftref::sizeLabel(n));
        auto x = fftref::randomValues(n, 4);
        fftref::Values signal(x.begin(), x.end());
        auto setup = makeSetup<T>(log2n);
        auto z = evenOdd<T>(signal);
        auto zv = z.view();
        Layer<T>::zrip(setup.get(), &zv, log2n, vdsp::kForward);
        Layer<T>::zrip(setup.get(), &zv, log2n, vdsp::kInverse);

        std::vector<long double> even, odd;
        for (unsigned int m = 0; m < n / 2; ++m)
        {
            // The forward transform gives 2·X and the inverse sums the n bins without dividing, so
            // the signal returns 2n times as large. For n = 8, a sample of 0.5 comes back as 8.
            even.push_back(2.0L * n * x[2 * m]);
            odd.push_back(2.0L * n * x[2 * m + 1]);
        }
        // Scaled by the same 2n as the expected values; a tolerance for the bare signal would be
        // far too tight at large n.
        long double tol = tolerance<T>(n, 2.0L * n * measures::rms(x));
        EXPECT_TRUE(near(even, z.re.data(), tol));
        EXPECT_TRUE(near(odd, z.im.data(), tol));
    }
}

TYPED_TEST(FftLayer, InPlaceAndScratchFormsMatchTheOutOfPlaceOnes)
{
    using T = TypeParam;
    constexpr unsigned int n = 1024;
    constexpr Length log2n = 10;
    auto setup = makeSetup<T>(log2n);
    auto re = fftref::as<T>(fftref::randomValues(n, 5));
    auto im = fftref::as<T>(fftref::randomValues(n, 6));
    SplitBuffer<T> temp(4 * n);
    auto tv = temp.view();

    for (int direction : {vdsp::kForward, vdsp::kInverse})
    {
        SCOPED_TRACE(direction);
        // Each form gets its own copy of the input, because the in-place ones overwrite theirs.
        // Sharing a buffer would feed the second transform the first one's result.
        SplitBuffer<T> source(re, im), outOfPlace(n), inPlace(re, im), inPlaceScratch(re, im);
        auto sv = source.view();
        auto ov = outOfPlace.view();
        auto pv = inPlace.view();
        auto qv = inPlaceScratch.view();
        Layer<T>::zop(setup.get(), &sv, 1, &ov, 1, log2n, direction);
        Layer<T>::zip(setup.get(), &pv, log2n, direction);
        Layer<T>::zipt(setup.get(), &qv, &tv, log2n, direction);
        // Bits are compared and not values within a tolerance: the forms must agree exactly, so a
        // caller can switch between them without changing its output.
        EXPECT_TRUE(sameBits(outOfPlace.re, inPlace.re) && sameBits(outOfPlace.im, inPlace.im)) << "complex";
        EXPECT_TRUE(sameBits(outOfPlace.re, inPlaceScratch.re) && sameBits(outOfPlace.im, inPlaceScratch.im)) << "complex, scratch";

        // A real transform of 1024 points works on 512 pairs, so the first halves of the random
        // arrays suffice. They serve as even/odd samples going forward and as a packed spectrum
        // going back.
        std::vector<T> half(re.begin(), re.begin() + n / 2), halfIm(im.begin(), im.begin() + n / 2);
        SplitBuffer<T> realSource(half, halfIm), realOut(n / 2), realInPlace(half, halfIm);
        auto rsv = realSource.view();
        auto rov = realOut.view();
        auto rpv = realInPlace.view();
        // Checks two differences at once: out of place without scratch against in place with
        // scratch.
        Layer<T>::zrop(setup.get(), &rsv, 1, &rov, 1, log2n, direction);
        Layer<T>::zript(setup.get(), &rpv, &tv, log2n, direction);
        EXPECT_TRUE(sameBits(realOut.re, realInPlace.re) && sameBits(realOut.im, realInPlace.im)) << "real";
    }
}

// The in-order forms skip the even/odd split and its undoing, nothing else:
// every size (both plan routes of double among them) gives the split forms' bits.
TYPED_TEST(FftLayer, InOrderRealFormsEqualTheSplitOnesBitForBit)
{
    using T = TypeParam;
    constexpr Length kMax = 15;
    // One set-up of the largest size serves the whole loop. The size of each transform comes from
    // the log2n passed to the call, not from the set-up.
    auto setup = makeSetup<T>(kMax);
    SplitBuffer<T> temp(1u << kMax);
    auto tv = temp.view();
    for (Length log2n : {Length(1), Length(2), Length(5), Length(10), Length(13), Length(14), kMax})
    {
        SCOPED_TRACE("log2n = " + std::to_string(log2n));
        unsigned int const n = 1u << log2n;
        // The seed depends on the size, so each size gets its own signal.
        auto const signal = fftref::as<T>(fftref::randomValues(n, 11 + log2n));

        SplitBuffer<T> split(n / 2), inOrder(n / 2);
        auto sv = split.view();
        auto ov = inOrder.view();
        // The in-order forms run first, so that nothing of the split forms' runs is left in the set-up.
        Layer<T>::zriptPairs(setup.get(), signal.data(), &ov, log2n);
        // Stride 2 in scalars reads adjacent samples as one pair, which is precisely the even/odd
        // split the in-order form does without.
        Layer<T>::ctoz(signal.data(), 2, &sv, 1, n / 2);
        Layer<T>::zript(setup.get(), &sv, &tv, log2n, vdsp::kForward);
        EXPECT_TRUE(sameBits(split.re, inOrder.re) && sameBits(split.im, inOrder.im)) << "forward";

        SplitBuffer<T> back(n / 2);
        auto bv = back.view();
        // The directly written array starts at 7 and the other at 0, so a sample left unwritten by
        // either route makes the comparison fail instead of matching by chance.
        std::vector<T> viaSplit(n), direct(n, T(7));
        // Both inverses read the same spectrum sv, so the in-order one, which runs first, must
        // leave it unchanged for the comparison to hold.
        Layer<T>::zroptPairs(setup.get(), &sv, direct.data(), log2n);
        Layer<T>::zropt(setup.get(), &sv, &bv, &tv, log2n, vdsp::kInverse);
        // Weaves the even and odd halves back into sample order, the step that the in-order
        // inverse makes unnecessary.
        Layer<T>::ztoc(&bv, 1, viaSplit.data(), 2, n / 2);
        EXPECT_TRUE(sameBits(viaSplit, direct)) << "inverse";
    }

    // A one-sample signal has no packed spectrum: nothing is written.
    std::vector<T> untouched(4, T(7));
    std::vector<T> const sevens(2, T(7));
    // Signal and spectrum are both filled with 7 before the calls with log2n = 0, so a stray write
    // in either direction shows up in the final check.
    SplitBuffer<T> out(sevens, sevens);
    auto ov = out.view();
    Layer<T>::zriptPairs(setup.get(), untouched.data(), &ov, 0);
    Layer<T>::zroptPairs(setup.get(), &ov, untouched.data(), 0);
    EXPECT_TRUE(sameBits(out.re, sevens) && sameBits(out.im, sevens) && sameBits(untouched, std::vector<T>(4, T(7))));
}

TYPED_TEST(FftLayer, ArraysOffAlignmentGiveTheSameResults)
{
    using T = TypeParam;
    constexpr unsigned int n = 256;
    constexpr Length log2n = 8;
    auto setup = makeSetup<T>(log2n);
    auto re = fftref::as<T>(fftref::randomValues(n, 7));
    auto im = fftref::as<T>(fftref::randomValues(n, 8));

    // Places all four arrays the same way, so the comparison below sets a fully aligned run
    // against a fully shifted one. Real transforms use 128 of the 256 elements supplied, complex
    // ones all of them.
    auto run = [&](bool offByOne, bool real, int direction) {
        unsigned int count = real ? n / 2 : n;
        fftref::Placed<T> inRe(re, offByOne), inIm(im, offByOne), outRe(count, offByOne), outIm(count, offByOne);
        typename Layer<T>::Split in {inRe.data(), inIm.data()}, out {outRe.data(), outIm.data()};
        if (real)
            Layer<T>::zrop(setup.get(), &in, 1, &out, 1, log2n, direction);
        else
            Layer<T>::zop(setup.get(), &in, 1, &out, 1, log2n, direction);
        // Real and imaginary parts are joined into one vector, so that a single bit comparison
        // covers both.
        std::vector<T> result(outRe.data(), outRe.data() + count);
        result.insert(result.end(), outIm.data(), outIm.data() + count);
        return result;
    };
    for (bool real : {true, false})
        for (int direction : {vdsp::kForward, vdsp::kInverse})
            EXPECT_TRUE(sameBits(run(false, real, direction), run(true, real, direction)))
                << (real ? "real" : "complex") << ", direction " << direction;
}

// An aligned in-order signal is transformed where it lies and an aligned
// destination is written directly: the bits must be those of the copying
// route, and the signal must come back untouched.
TYPED_TEST(FftLayer, InOrderFormsGiveTheSameBitsWhereverTheSignalLies)
{
    using T = TypeParam;
    constexpr Length kMax = 14;
    auto setup = makeSetup<T>(kMax);
    for (Length log2n : {Length(3), Length(9), kMax})
    {
        SCOPED_TRACE("log2n = " + std::to_string(log2n));
        unsigned int const n = 1u << log2n;
        auto const signal = fftref::as<T>(fftref::randomValues(n, 40 + log2n));
        // Runs forward and then inverse with signal and destination placed alike. The spectrum
        // stays in an ordinary buffer in both runs, so the placement under test is that of the
        // in-order side alone.
        auto run = [&](bool offByOne) {
            fftref::Placed<T> in(signal, offByOne), back(n, offByOne);
            SplitBuffer<T> spectrum(n / 2);
            auto sv = spectrum.view();
            Layer<T>::zriptPairs(setup.get(), in.data(), &sv, log2n);
            // Compared right after the forward transform, while the signal is still the only thing
            // that could have been disturbed.
            EXPECT_TRUE(sameBits(std::vector<T>(in.data(), in.data() + n), signal)) << "signal changed";
            Layer<T>::zroptPairs(setup.get(), &sv, back.data(), log2n);
            std::vector<T> result(spectrum.re);
            // The result holds the spectrum followed by the signal transformed back, so a
            // difference is caught even if it appears in just one of the two directions.
            result.insert(result.end(), spectrum.im.begin(), spectrum.im.end());
            result.insert(result.end(), back.data(), back.data() + n);
            return result;
        };
        EXPECT_TRUE(sameBits(run(false), run(true)));
    }
}

TYPED_TEST(FftLayer, StridedSplitArraysUseEveryStrideThElement)
{
    using T = TypeParam;
    constexpr unsigned int n = 64;
    constexpr Length log2n = 6;
    // Input and output strides differ on purpose: a routine that mixed them up would read or write
    // the wrong elements.
    constexpr vdsp::Stride ia = 2, ic = 3;
    // Marks the output elements that lie between the strided ones and must not be written.
    constexpr T untouched = T(-777);
    auto setup = makeSetup<T>(log2n);
    auto re = fftref::as<T>(fftref::randomValues(n, 9));
    auto im = fftref::as<T>(fftref::randomValues(n, 10));

    for (bool real : {true, false})
        for (int direction : {vdsp::kForward, vdsp::kInverse})
        {
            SCOPED_TRACE(std::string(real ? "real" : "complex") + ", direction " + std::to_string(direction));
            unsigned int count = real ? n / 2 : n;
            SplitBuffer<T> dense(std::vector<T>(re.begin(), re.begin() + count), std::vector<T>(im.begin(), im.begin() + count));
            SplitBuffer<T> denseOut(count), sparse(count * ia), sparseOut(std::vector<T>(count * ic, untouched), std::vector<T>(count * ic, untouched));
            for (unsigned int i = 0; i < count; ++i)
            {
                // Element i goes to index 2i and the gaps keep their zeros. Reading a gap would
                // therefore change the result compared with the dense run.
                sparse.re[i * ia] = dense.re[i];
                sparse.im[i * ia] = dense.im[i];
            }
            auto dv = dense.view();
            auto dov = denseOut.view();
            auto sv = sparse.view();
            auto sov = sparseOut.view();
            // The dense and strided runs go through the same routine, so the dense result can
            // serve as the exact reference and no tolerance is needed.
            auto transform = real ? &Layer<T>::zrop : &Layer<T>::zop;
            transform(setup.get(), &dv, 1, &dov, 1, log2n, direction);
            transform(setup.get(), &sv, ia, &sov, ic, log2n, direction);
            for (unsigned int i = 0; i < count * ic; ++i)
            {
                // With ic = 3, indices 0, 3, 6 hold results 0, 1, 2, while 1, 2, 4, 5 must still
                // hold the marker. Index 6, for example, is compared with dense element 2.
                bool used = i % ic == 0;
                T wantRe = used ? denseOut.re[i / ic] : untouched;
                T wantIm = used ? denseOut.im[i / ic] : untouched;
                // ASSERT stops at the first wrong element; a stride error would otherwise report
                // nearly the whole array.
                ASSERT_EQ(sparseOut.re[i], wantRe) << "element " << i;
                ASSERT_EQ(sparseOut.im[i], wantIm) << "element " << i;
            }
        }
}

TYPED_TEST(FftLayer, SetupServesEverySmallerSize)
{
    using T = TypeParam;
    // Planned for 1024 points but used for 16, once for the complex and once for the real
    // transform.
    auto setup = makeSetup<T>(10);
    constexpr unsigned int n = 16;
    auto const& c = fftref::randomCase(n, 11, false);
    SplitBuffer<T> in(fftref::as<T>(fftref::realParts(c.signal)), fftref::as<T>(fftref::imagParts(c.signal)));
    SplitBuffer<T> out(n);
    auto iv = in.view();
    auto ov = out.view();
    Layer<T>::zop(setup.get(), &iv, 1, &ov, 1, log2Of(n), vdsp::kForward);
    auto re = fftref::realParts(c.forward);
    auto im = fftref::imagParts(c.forward);
    long double tol = tolerance<T>(n, measures::rms(re) + measures::rms(im));
    EXPECT_TRUE(near(re, out.re.data(), tol));
    EXPECT_TRUE(near(im, out.im.data(), tol));

    auto const& r = fftref::randomCase(n, 12, true);
    std::vector<long double> packedRe, packedIm;
    fftref::pack(r.forward, packedRe, packedIm);
    auto z = evenOdd<T>(r.signal);
    auto zv = z.view();
    Layer<T>::zrip(setup.get(), &zv, log2Of(n), vdsp::kForward);
    // The expected values are twice the DFT here, so the tolerance derived from the complex case
    // is doubled along with them.
    EXPECT_TRUE(near(fftref::scaled(packedRe, 2), z.re.data(), 2 * tol));
    EXPECT_TRUE(near(fftref::scaled(packedIm, 2), z.im.data(), 2 * tol));
}

// One point: the complex transform is the identity, and a real signal of one
// sample has no packed spectrum at all, so nothing is written.
TYPED_TEST(FftLayer, OnePointTransforms)
{
    using T = TypeParam;
    auto setup = makeSetup<T>(0);
    // The output starts at 9, so the identity result has to be written; an early return that did
    // nothing would fail.
    SplitBuffer<T> in(std::vector<T> {T(3)}, std::vector<T> {T(-2)}), out(std::vector<T> {T(9)}, std::vector<T> {T(9)});
    auto iv = in.view();
    auto ov = out.view();
    Layer<T>::zop(setup.get(), &iv, 1, &ov, 1, 0, vdsp::kInverse);
    EXPECT_EQ(out.re[0], T(3));
    EXPECT_EQ(out.im[0], T(-2));

    // Two different values in the one pair, so that a swap would be noticed as well as an
    // overwrite.
    SplitBuffer<T> real(std::vector<T> {T(5)}, std::vector<T> {T(6)});
    auto rv = real.view();
    Layer<T>::zrip(setup.get(), &rv, 0, vdsp::kForward);
    EXPECT_EQ(real.re[0], T(5));
    EXPECT_EQ(real.im[0], T(6));
}

TYPED_TEST(FftLayer, CreationRefusesWhatItCannotPlan)
{
    using T = TypeParam;
    // Refusal is reported as a null set-up. The raw pointer is compared directly, since makeSetup
    // would itself record a failure on null.
    EXPECT_EQ(Layer<T>::create(4, 1), nullptr) << "radix 3";
    EXPECT_EQ(Layer<T>::create(31), nullptr) << "2^31 points";
    // Must be accepted without effect, so that callers may pass on a refused set-up. SetupDeleter
    // never makes this call, hence the explicit one.
    Layer<T>::destroy(nullptr);
}

struct LayoutCase
{
    vdsp::Stride interleavedStride; // in scalars
    vdsp::Stride splitStride;       // in elements
    Length count;
};

// Covers dense arrays, a gap on either side alone, gaps on both sides, and a count of zero, where
// the arrays must stay as they were.
const std::vector<LayoutCase> kLayoutCases {{2, 1, 5}, {4, 1, 3}, {2, 3, 4}, {6, 2, 3}, {2, 1, 0}};

TYPED_TEST(FftLayer, InterleavedToSplitAndBack)
{
    using T = TypeParam;
    constexpr T untouched = T(-555);
    for (auto const& lc : kLayoutCases)
    {
        SCOPED_TRACE("ic " + std::to_string(lc.interleavedStride) + ", iz " + std::to_string(lc.splitStride) + ", n " + std::to_string(lc.count));
        // One spare pair here and one spare element in the split arrays reveal a write past the
        // end, and keep the arrays non-empty for a count of zero. Strides 6 and 2 with count 3
        // give 20 scalars and 7 elements.
        size_t interleavedSize = lc.count * lc.interleavedStride + 2;
        size_t splitSize = lc.count * lc.splitStride + 1;
        std::vector<T> interleaved(interleavedSize);
        // Distinct values, so that an element taken from a wrong index cannot pass.
        for (size_t i = 0; i < interleavedSize; ++i)
            interleaved[i] = T(i + 1);

        SplitBuffer<T> split(std::vector<T>(splitSize, untouched), std::vector<T>(splitSize, untouched));
        auto sv = split.view();
        Layer<T>::ctoz(interleaved.data(), lc.interleavedStride, &sv, lc.splitStride, lc.count);
        for (size_t i = 0; i < splitSize; ++i)
        {
            // Used means on the stride and within the count. With stride 3 and count 4 the array
            // has 13 elements: 0, 3, 6, 9 are used, while 12 is on the stride but belongs to a
            // fifth element and must keep the marker.
            bool used = i % lc.splitStride == 0 && i / lc.splitStride < lc.count;
            size_t m = i / lc.splitStride;
            EXPECT_EQ(split.re[i], used ? interleaved[m * lc.interleavedStride] : untouched) << "realp " << i;
            EXPECT_EQ(split.im[i], used ? interleaved[m * lc.interleavedStride + 1] : untouched) << "imagp " << i;
        }

        std::vector<T> back(interleavedSize, untouched);
        Layer<T>::ztoc(&sv, lc.splitStride, back.data(), lc.interleavedStride, lc.count);
        for (size_t i = 0; i < interleavedSize; ++i)
        {
            // Each stride step starts with the two scalars of a pair; the rest is gap. With stride
            // 4 and count 3, indices 0, 1, 4, 5, 8, 9 are restored, while 12 and 13 are beyond the
            // count and stay marked.
            bool used = i % lc.interleavedStride < 2 && i / lc.interleavedStride < lc.count;
            EXPECT_EQ(back[i], used ? interleaved[i] : untouched) << "interleaved " << i;
        }
    }
}

// FFTW's planner is not thread-safe: set-ups made and destroyed on several
// threads at once must still plan correctly (and stay quiet under TSan).
TEST(FftLayerThreads, SetupsMadeOnSeveralThreadsAtOnceAgree)
{
    constexpr Length log2n = 9;
    constexpr unsigned int n = 1u << log2n;
    auto x = fftref::as<double>(fftref::randomValues(n, 13));
    // Makes and destroys its own set-up on each call, so the threads plan again and again and
    // share nothing here but the signal, which they only read.
    auto transform = [&] {
        SplitBuffer<double> z(n / 2);
        for (unsigned int m = 0; m < n / 2; ++m)
        {
            z.re[m] = x[2 * m];
            z.im[m] = x[2 * m + 1];
        }
        vdsp::FFTSetupD setup = vdsp::create_fftsetupD(log2n, vdsp::kRadix2);
        auto zv = z.view();
        vdsp::fft_zripD(setup, &zv, 1, log2n, vdsp::kForward);
        vdsp::destroy_fftsetupD(setup);
        return z;
    };
    // Computed before the first thread starts, so it comes from planning without competition.
    auto reference = transform();

    std::vector<std::thread> threads;
    // One counter per thread, sized up front: each thread writes its own element alone, and the
    // main thread reads them after the joins. No lock is needed.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
            {
                // A float set-up of changing size, 2^4 to 2^11 points, is alive around each double
                // one. Planning and releasing in both precisions thus overlap across the threads.
                vdsp::FFTSetup other = vdsp::create_fftsetup(Length(4 + i % 8), vdsp::kRadix2);
                auto z = transform();
                vdsp::destroy_fftsetup(other);
                if (! sameBits(z.re, reference.re) || ! sameBits(z.im, reference.im))
                    ++mismatches[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// The plans of a size are made once for the process and shared by every
// set-up that covers it; each set-up still transforms on its own buffers.
TEST(FftLayerSharing, PlansOfASizeLiveExactlyAsLongAsTheSetupsThatCoverThem)
{
    using Plans = vdsp::FftPlans<double>;
    // Created first, so that the plans of the smaller size are already held by a set-up when the
    // test asks for them.
    vdsp::FFTSetupD large = vdsp::create_fftsetupD(12, vdsp::kRadix2);
    ASSERT_NE(large, nullptr);
    auto held = Plans::acquireSize(10);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Plans::acquireSize(10).get(), held.get()) << "one table per size in the process";
    // A weak pointer observes the plans without keeping them alive, so expired() tells whether
    // some other owner is left.
    std::weak_ptr<Plans::SizePlans const> watch = held;
    // Gives up the test's own share; from here on the plans live through the large set-up.
    held.reset();
    EXPECT_FALSE(watch.expired()) << "the set-up of 2^12 points holds the plans of 2^10";
    vdsp::destroy_fftsetupD(large);
    // Holds only if no other double set-up covering 2^10 points is alive in the process, so tests
    // in this binary must not leave one behind.
    EXPECT_TRUE(watch.expired()) << "released with the last set-up that used them";
}

TEST(FftLayerSharing, SetupsSharingPlansTransformAtOnceOnTwoThreadsWithTheBitsOfOne)
{
    constexpr Length log2n = 11;
    constexpr unsigned int n = 1u << log2n;
    auto run = [&](vdsp::FFTSetupD setup, unsigned int seed) {
        auto x = fftref::as<double>(fftref::randomValues(n, seed));
        SplitBuffer<double> z(n / 2);
        auto zv = z.view();
        for (int round = 0; round < 200; ++round)
        {
            // Both transforms work in place, so the signal is laid out afresh in each round. All
            // 200 rounds compute the same thing, and the last result is returned.
            for (unsigned int m = 0; m < n / 2; ++m)
            {
                z.re[m] = x[2 * m];
                z.im[m] = x[2 * m + 1];
            }
            vdsp::fft_zripD(setup, &zv, 1, log2n, vdsp::kForward);
            // The 2^11 real samples occupy 2^10 complex elements, hence log2n - 1. Running it on
            // the spectrum just computed brings the plans of a second size into each round.
            vdsp::fft_zipD(setup, &zv, 1, log2n - 1, vdsp::kInverse);
        }
        return z;
    };
    vdsp::FFTSetupD alone = vdsp::create_fftsetupD(log2n, vdsp::kRadix2);
    // Both references are computed one after the other on a single set-up, before a second thread
    // exists.
    auto const expected3 = run(alone, 3);
    auto const expected4 = run(alone, 4);
    vdsp::destroy_fftsetupD(alone);

    vdsp::FFTSetupD first = vdsp::create_fftsetupD(log2n, vdsp::kRadix2);
    // Four times as large as the first, yet it covers 2^11 as well, so the two set-ups share the
    // plans of the sizes run here.
    vdsp::FFTSetupD second = vdsp::create_fftsetupD(log2n + 2, vdsp::kRadix2);
    SplitBuffer<double> got3(n / 2), got4(n / 2);
    // Each thread has its own set-up and its own result buffer; the plans are what they have in
    // common. got4 must not be read before the join.
    std::thread other([&] { got4 = run(second, 4); });
    got3 = run(first, 3);
    other.join();
    vdsp::destroy_fftsetupD(first);
    vdsp::destroy_fftsetupD(second);
    EXPECT_TRUE(sameBits(got3.re, expected3.re) && sameBits(got3.im, expected3.im));
    EXPECT_TRUE(sameBits(got4.re, expected4.re) && sameBits(got4.im, expected4.im));
}

TEST(FftLayerAllocation, TransformsAllocateNothing)
{
    if (! malloctest::counting())
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    constexpr Length log2n = 16;
    constexpr unsigned int n = 1u << log2n;
    // Set-ups and buffers are made before the count is taken, because creating them may allocate.
    vdsp::FFTSetup setup = vdsp::create_fftsetup(log2n, vdsp::kRadix2);
    vdsp::FFTSetupD setupD = vdsp::create_fftsetupD(log2n, vdsp::kRadix2);
    // n elements per part are enough for the largest complex transform; the real ones use half.
    // The zero contents stay zero through the repeated unscaled transforms, so the values cannot
    // grow to overflow.
    SplitBuffer<float> a(n), b(n);
    SplitBuffer<double> c(n), d(n);
    std::vector<float> interleaved(2 * n);
    std::vector<double> interleavedD(2 * n);
    auto av = a.view();
    auto bv = b.view();
    auto cv = c.view();
    auto dv = d.view();

    // Nothing between here and the comparison may allocate, the test's own code included; a
    // SCOPED_TRACE in the loop, for instance, could spoil the count.
    long before = malloctest::allocations();
    // Begins at one point, so the degenerate sizes are held to the same rule as the large ones.
    for (Length l = 0; l <= log2n; ++l)
        for (int direction : {vdsp::kForward, vdsp::kInverse})
        {
            vdsp::fft_zrip(setup, &av, 1, l, direction);
            vdsp::fft_zrop(setup, &av, 1, &bv, 1, l, direction);
            vdsp::fft_zip(setup, &av, 1, l, direction);
            vdsp::fft_zop(setup, &av, 1, &bv, 1, l, direction);
            vdsp::fft_zripD(setupD, &cv, 1, l, direction);
            vdsp::fft_zropD(setupD, &cv, 1, &dv, 1, l, direction);
            vdsp::fft_zipD(setupD, &cv, 1, l, direction);
            vdsp::fft_zopD(setupD, &cv, 1, &dv, 1, l, direction);
        }
    // The layout conversions are held to it too, one in each precision and one in each direction:
    // 2n scalars make n pairs.
    vdsp::ctoz(reinterpret_cast<vdsp::Complex const*>(interleaved.data()), 2, &av, 1, n);
    vdsp::ztocD(&cv, 1, reinterpret_cast<vdsp::ComplexD*>(interleavedD.data()), 2, n);
    EXPECT_EQ(malloctest::allocations(), before);

    vdsp::destroy_fftsetup(setup);
    vdsp::destroy_fftsetupD(setupD);
}

} // namespace

} // namespace fft_layer_test
