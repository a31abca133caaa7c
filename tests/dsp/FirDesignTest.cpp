// FIR design from a magnitude response, linear and minimum phase, measured
// through the FFT of the designed taps; and the Kaiser window with its
// extended-precision Bessel function.

#include "dsp/fir/QVLFIRDesigner.h"
#include "dsp/fir/QVLKaiserWindow.h"
#include "dsp/fir/QVLSharedKaiserWindow.h"

#include "vector/vQVL_FFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace fir_design_test {

namespace
{

using Taps = std::vector<double>;

// ---------------------------------------------------------------- designer

/** |H[k]| for k = 0 … N/2 of N real taps (bin N/2 is the Nyquist bin). */
Taps magnitudes(Taps const& taps)
{
    auto n = static_cast<unsigned int>(taps.size());
    vQVL_FFT::Fwd_RtoC<double> fft(n);
    Taps re(n / 2), im(n / 2), mag(n / 2 + 1);
    fft.execute(taps.data(), re.data(), im.data());
    mag[0] = std::abs(re[0]);
    mag[n / 2] = std::abs(im[0]);
    for (unsigned int k = 1; k < n / 2; ++k)
        mag[k] = std::hypot(re[k], im[k]);
    return mag;
}

Taps runDesign(QVLFIRDesigner& designer, Taps const& supplied, bool decibels)
{
    std::copy(supplied.begin(), supplied.end(), designer.response.data());
    Taps out(designer.getFFTSize());
    designer.design(out.data(), decibels);
    return out;
}

/** A smooth response in dB over N/2 bins: a falling shelf with a bell near the bottom. */
Taps shelfAndBellDb(unsigned int half)
{
    Taps db(half);
    for (unsigned int k = 0; k < half; ++k)
    {
        double x = static_cast<double>(k) / half;
        double bell = (x - 0.1) / 0.03;
        db[k] = -12.0 / (1.0 + std::exp(-(x - 0.3) * 20.0)) + 6.0 * std::exp(-bell * bell);
    }
    return db;
}

Taps toAmplitudes(Taps const& db)
{
    Taps a(db.size());
    std::transform(db.begin(), db.end(), a.begin(), [](double d) { return std::pow(10.0, d / 20.0); });
    return a;
}

TEST(FirDesigner, LengthRoundsUpToAPowerOfTwo)
{
    struct Case
    {
        unsigned int length, fftSize;
    };
    for (auto c : {Case {2, 2}, Case {3, 4}, Case {100, 128}, Case {128, 128}, Case {129, 256}})
    {
        SCOPED_TRACE(c.length);
        for (bool linear : {true, false})
        {
            QVLFIRDesigner designer(nullptr, c.length, linear);
            EXPECT_EQ(designer.getFFTSize(), c.fftSize);
            EXPECT_EQ(designer.getHalfSize(), c.fftSize / 2);
            EXPECT_EQ(designer.response.size(), c.fftSize);
            EXPECT_TRUE(std::all_of(designer.response.begin(), designer.response.end(), [](double v) { return v == 0.0; }));
        }
    }
    double rate = 48000.0;
    EXPECT_EQ(QVLFIRDesigner(&rate, 64, false).getSampleRate(), 48000.0);
    EXPECT_EQ(QVLFIRDesigner(nullptr, 64, false).getSampleRate(), 0.0);
}

// A length of 1 leaves no bin to mirror and would run the spectrum copy out of bounds.
TEST(FirDesigner, RefusesLengthsWithoutAUsableSpectrum)
{
    for (unsigned int length : {0u, 1u, 0x80000001u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(length);
        EXPECT_THROW(QVLFIRDesigner(nullptr, length, true), std::invalid_argument);
        EXPECT_THROW(QVLFIRDesigner(nullptr, length, false), std::invalid_argument);
    }
}

TEST(FirDesigner, FlatResponseGivesAUnitImpulse)
{
    struct Case
    {
        bool linear;
        bool decibels;
        double value;
        unsigned int peak;
    };
    for (unsigned int length : {2u, 100u, 4096u})
    {
        unsigned int n = QVLFIRDesigner(nullptr, length, true).getFFTSize();
        for (auto c : {Case {true, false, 1.0, n / 2}, Case {true, true, 0.0, n / 2}, Case {false, false, 1.0, 0},
                       Case {false, true, 0.0, 0}})
        {
            SCOPED_TRACE(testing::Message() << "length " << length << " linear " << c.linear << " dB " << c.decibels);
            QVLFIRDesigner designer(nullptr, length, c.linear);
            Taps out = runDesign(designer, Taps(designer.getHalfSize(), c.value), c.decibels);
            for (unsigned int i = 0; i < n; ++i)
                EXPECT_NEAR(out[i], i == c.peak ? 1.0 : 0.0, 1e-14) << "tap " << i;
        }
    }
}

TEST(FirDesigner, LinearPhaseIsSymmetricAboutTheCentreWithTheSuppliedMagnitude)
{
    QVLFIRDesigner designer(nullptr, 1024, true);
    unsigned int n = designer.getFFTSize();
    Taps db = shelfAndBellDb(n / 2);
    Taps out = runDesign(designer, db, true);
    for (unsigned int k = 1; k < n / 2; ++k)
        EXPECT_NEAR(out[n / 2 + k], out[n / 2 - k], 1e-15) << "tap " << k;

    Taps mag = magnitudes(out);
    Taps target = toAmplitudes(db);
    target.push_back(target.back()); // the Nyquist bin repeats the last supplied bin
    for (unsigned int k = 0; k <= n / 2; ++k)
        EXPECT_NEAR(mag[k], target[k], 1e-13) << "bin " << k;

    QVLFIRDesigner linearDesigner(nullptr, 1024, true);
    Taps fromAmplitudes = runDesign(linearDesigner, toAmplitudes(db), false);
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_NEAR(fromAmplitudes[i], out[i], 1e-15) << "tap " << i;
}

TEST(FirDesigner, MinimumPhaseKeepsTheSuppliedMagnitude)
{
    for (unsigned int length : {256u, 4096u})
    {
        SCOPED_TRACE(length);
        QVLFIRDesigner designer(nullptr, length, false);
        unsigned int n = designer.getFFTSize();
        Taps db = shelfAndBellDb(n / 2);
        Taps out = runDesign(designer, db, true);
        Taps mag = magnitudes(out);
        db.push_back(db.back());
        for (unsigned int k = 0; k <= n / 2; ++k)
            EXPECT_NEAR(20.0 * std::log10(mag[k]), db[k], 1e-4) << "bin " << k;

        // Each design starts afresh from the response it is given.
        Taps again = runDesign(designer, Taps(db.begin(), db.end() - 1), true);
        EXPECT_EQ(again, out);
        Taps fromAmplitudes = runDesign(designer, toAmplitudes(Taps(db.begin(), db.end() - 1)), false);
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_NEAR(fromAmplitudes[i], out[i], 1e-13) << "tap " << i;
    }
}

// H(z) = (1 − 0.5·z⁻¹) / (1 − 0.9·z⁻¹) has its zero and pole inside the unit
// circle, so it is the minimum-phase filter of its own magnitude:
// h[0] = 1, h[k] = 0.4·0.9^(k−1). A fold towards the wrong end, a missing
// doubling or a wrong scale all move these taps far from it.
TEST(FirDesigner, MinimumPhaseMatchesAnAnalyticMinimumPhaseFilter)
{
    QVLFIRDesigner designer(nullptr, 2048, false);
    unsigned int n = designer.getFFTSize();
    Taps amplitude(n / 2);
    for (unsigned int k = 0; k < n / 2; ++k)
    {
        double w = 2.0 * std::numbers::pi * k / n;
        amplitude[k] = std::abs(1.0 - 0.5 * std::polar(1.0, -w)) / std::abs(1.0 - 0.9 * std::polar(1.0, -w));
    }
    Taps out = runDesign(designer, amplitude, false);
    // The repeated last bin stands in for the true Nyquist value; that and
    // cepstral aliasing leave errors near 1e-10.
    EXPECT_NEAR(out[0], 1.0, 1e-9);
    for (unsigned int k = 1; k < n; ++k)
        EXPECT_NEAR(out[k], 0.4 * std::pow(0.9, k - 1), 1e-9) << "tap " << k;
}

// ------------------------------------------------------------------ Kaiser

/** I0 by its recurrence t_k = t_(k−1)·(x/2)²/k², summed in long double until the terms no longer count. */
long double besselI0Reference(long double x)
{
    long double q = (x / 2) * (x / 2);
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int k = 1; k < 500 && term > sum * std::numeric_limits<long double>::epsilon() / 16; ++k)
    {
        term *= q / (static_cast<long double>(k) * k);
        sum += term;
    }
    return sum;
}

/** The full window by its closed form, in long double. */
double kaiserReference(unsigned int i, unsigned int n, double beta)
{
    long double m = n - 1;
    long double t = 2.0L * i / m - 1.0L;
    return static_cast<double>(besselI0Reference(beta * std::sqrt(1.0L - t * t)) / besselI0Reference(beta));
}

// A double-precision evaluation is off by ~1e-16; the extended one stays
// within a few long-double units (1.1e-19) up to the window's usual betas.
TEST(KaiserWindow, BesselI0IsAccurateInExtendedPrecision)
{
    for (long double x : {0.0L, 0.25L, 1.0L, 3.0L, 5.6533L, 8.0L, 10.0L, 12.2653L, 14.0L})
    {
        SCOPED_TRACE(static_cast<double>(x));
        long double expected = besselI0Reference(x);
        EXPECT_LE(std::abs(kaiserBesselI0(x) - expected) / expected, 8 * std::numeric_limits<long double>::epsilon());
    }
}

TEST(KaiserWindow, FullWindowFollowsTheClosedFormSymmetrically)
{
    for (unsigned int n : {2u, 5u, 64u, 255u})
    {
        for (double beta : {0.0, 2.5, 10.0, 15.0})
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " beta " << beta);
            Taps w(n);
            kaiserWindow(w.data(), n, false, beta);
            double edge = static_cast<double>(1.0L / besselI0Reference(beta));
            EXPECT_DOUBLE_EQ(w.front(), edge);
            EXPECT_DOUBLE_EQ(w.back(), edge);
            if (n % 2 == 1)
            {
                EXPECT_NEAR(w[n / 2], 1.0, 1e-15);
            }
            for (unsigned int i = 0; i < n; ++i)
            {
                EXPECT_EQ(w[i], w[n - 1 - i]) << "index " << i;
                EXPECT_NEAR(w[i], kaiserReference(i, n, beta), 1e-14) << "index " << i;
            }
        }
    }
    Taps ones(5);
    kaiserWindow(ones.data(), 5, false, 0.0);
    EXPECT_EQ(ones, Taps(5, 1.0));
}

// The half window is the right half of the full window of 2n − 1 points.
TEST(KaiserWindow, HalfWindowIsTheRightHalfOfTheFullWindow)
{
    for (unsigned int n : {2u, 9u, 128u})
    {
        for (double beta : {4.0, 10.0})
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " beta " << beta);
            Taps half(n), full(2 * n - 1);
            kaiserWindow(half.data(), n, true, beta);
            kaiserWindow(full.data(), 2 * n - 1, false, beta);
            EXPECT_EQ(half.front(), 1.0);
            EXPECT_DOUBLE_EQ(half.back(), static_cast<double>(1.0L / besselI0Reference(beta)));
            for (unsigned int j = 0; j < n; ++j)
            {
                EXPECT_NEAR(half[j], full[n - 1 + j], 1e-14) << "index " << j;
                if (j > 0)
                {
                    EXPECT_LT(half[j], half[j - 1]) << "index " << j;
                }
            }
        }
    }
}

// One point has no edges; the formula would divide by zero there.
// Equalisers of one length and shape share one read-only window in the process.
TEST(KaiserWindow, SharedWindowsAreOnePerShapeWithTheBitsOfTheirOwnAndLiveWithTheirUsers)
{
    auto a = sharedKaiserWindow(1024, true, 60.0);
    auto b = sharedKaiserWindow(1024, true, 60.0);
    EXPECT_EQ(a.get(), b.get());
    for (auto other : {sharedKaiserWindow(1024, false, 60.0), sharedKaiserWindow(1024, true, 30.0), sharedKaiserWindow(2048, true, 60.0)})
        EXPECT_NE(other.get(), a.get());

    std::vector<double> own(1024);
    kaiserWindow(own.data(), 1024, true, 60.0);
    ASSERT_EQ(a->size(), 1024u);
    EXPECT_EQ(std::memcmp(a->data(), own.data(), own.size() * sizeof(double)), 0);

    std::weak_ptr<QVLArray<double> const> watch = a;
    a.reset();
    EXPECT_FALSE(watch.expired());
    b.reset();
    EXPECT_TRUE(watch.expired()) << "released with the last user";
}

TEST(KaiserWindow, DegenerateLengths)
{
    double sentinel[2] = {-7.0, -7.0};
    kaiserWindow(sentinel, 0, false, 8.0);
    EXPECT_EQ(sentinel[0], -7.0);
    for (bool half : {false, true})
    {
        kaiserWindow(sentinel, 1, half, 8.0);
        EXPECT_EQ(sentinel[0], 1.0);
        EXPECT_EQ(sentinel[1], -7.0);
    }
}

} // namespace

} // namespace fir_design_test
