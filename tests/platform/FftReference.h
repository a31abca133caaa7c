#pragma once

// Reference spectra for the FFT tests: a naive DFT in long double, signals
// whose spectra are known exactly, and tolerances in units of the sample
// type's epsilon.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace fftref
{

using Complex = std::complex<long double>;
using Values = std::vector<Complex>;

/** The sizes checked against the naive DFT, and the larger ones checked with known spectra. */
inline const std::vector<unsigned int> kNaiveSizes {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};
inline const std::vector<unsigned int> kLargeSizes {8192, 16384, 32768, 65536};

/** e^(sign·2πi·m/n). */
inline Complex unitRoot(int sign, uint64_t m, unsigned int n)
{
    long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(m % n) / n;
    return {std::cos(angle), sign * std::sin(angle)};
}

/** Σ x[j]·e^(sign·2πi·jk/n) for every k, in long double. */
inline Values naiveDft(Values const& x, int sign)
{
    auto n = static_cast<unsigned int>(x.size());
    Values roots(n);
    for (unsigned int m = 0; m < n; ++m)
        roots[m] = unitRoot(sign, m, n);
    // Written out in real arithmetic: std::complex's product checks for
    // infinities and NaN on every call, which makes the large sizes slow.
    Values out(n);
    for (unsigned int k = 0; k < n; ++k)
    {
        long double re = 0, im = 0;
        uint64_t m = 0;
        for (unsigned int j = 0; j < n; ++j, m += k)
        {
            Complex const& w = roots[m % n];
            re += x[j].real() * w.real() - x[j].imag() * w.imag();
            im += x[j].real() * w.imag() + x[j].imag() * w.real();
        }
        out[k] = Complex(re, im);
    }
    return out;
}

/**
    Deterministic values in [-1, 1) that float holds exactly, so that the float
    and the double transforms see the same signal and share one reference.
*/
inline std::vector<long double> randomValues(unsigned int n, unsigned int seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<long double> v(n);
    for (auto& x : v)
        x = dist(engine);
    return v;
}

/** A random complex signal and its forward and inverse naive DFTs, computed once per size and seed. */
struct Case
{
    Values signal;
    Values forward; // Σ x·e^(−…)
    Values inverse; // Σ x·e^(+…)
};

inline Case const& randomCase(unsigned int n, unsigned int seed, bool realSignal)
{
    static std::map<std::tuple<unsigned int, unsigned int, bool>, Case> cache;
    auto key = std::make_tuple(n, seed, realSignal);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    Case c;
    auto re = randomValues(n, seed);
    auto im = randomValues(n, seed + 1000);
    c.signal.resize(n);
    for (unsigned int i = 0; i < n; ++i)
        c.signal[i] = Complex(re[i], realSignal ? 0.0L : im[i]);
    c.forward = naiveDft(c.signal, -1);
    if (realSignal)
        for (auto const& v : c.forward)
            c.inverse.push_back(std::conj(v)); // Σ x·e^(+…) of a real x, without a second pass
    else
        c.inverse = naiveDft(c.signal, +1);
    return cache.emplace(key, std::move(c)).first->second;
}

/**
    A random half spectrum (packed: DC in re[0], Nyquist in im[0]) with the
    real signal it stands for, Σ over all n bins of Y[k]·e^(+2πi·jk/n).
*/
struct HalfSpectrumCase
{
    std::vector<long double> re, im;
    std::vector<long double> signal;
};

inline HalfSpectrumCase const& randomHalfSpectrum(unsigned int n, unsigned int seed)
{
    static std::map<std::pair<unsigned int, unsigned int>, HalfSpectrumCase> cache;
    auto key = std::make_pair(n, seed);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    HalfSpectrumCase c;
    c.re = randomValues(n / 2, seed);
    c.im = randomValues(n / 2, seed + 1000);
    Values full(n);
    full[0] = c.re[0];
    full[n / 2] = c.im[0];
    for (unsigned int k = 1; k < n / 2; ++k)
    {
        full[k] = Complex(c.re[k], c.im[k]);
        full[n - k] = std::conj(full[k]);
    }
    for (auto const& v : naiveDft(full, +1))
        c.signal.push_back(v.real());
    return cache.emplace(key, std::move(c)).first->second;
}

/** A packed half spectrum from a full one (bins 0 … n/2 used). */
inline void pack(Values const& full, std::vector<long double>& re, std::vector<long double>& im)
{
    auto half = full.size() / 2;
    re.assign(half, 0.0L);
    im.assign(half, 0.0L);
    re[0] = full[0].real();
    im[0] = full[half].real();
    for (size_t k = 1; k < half; ++k)
    {
        re[k] = full[k].real();
        im[k] = full[k].imag();
    }
}

/**
    The largest error a correct FFT of n points may make on values whose rms
    is `scale`: rounding grows with log2(n) stages of the sample type's
    epsilon. A wrong twiddle, bin or scaling misses by orders of magnitude more.
*/
template <typename T>
long double tolerance(unsigned int n, long double scale)
{
    long double stages = std::max(1.0L, std::log2(static_cast<long double>(n)));
    return 4.0L * std::numeric_limits<T>::epsilon() * stages * scale;
}

/**
    A spectrum gathered into a few bins carries most of its rounding there:
    the allowance for those bins grows with their size, not with the rms.
*/
template <typename T>
long double tolerance(unsigned int n, long double scale, long double peak)
{
    return tolerance<T>(n, scale) + 2.0L * std::numeric_limits<T>::epsilon() * peak;
}

/** Element-wise comparison within tol, naming the first element outside it. */
template <typename T>
::testing::AssertionResult near(std::vector<long double> const& expected, T const* actual, long double tol)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        long double error = std::fabs(static_cast<long double>(actual[i]) - expected[i]);
        if (! (error <= tol))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << static_cast<double>(expected[i])
                                                 << ", got " << static_cast<double>(actual[i]) << " (tolerance "
                                                 << static_cast<double>(tol) << ")";
    }
    return ::testing::AssertionSuccess();
}

/** Values scaled by a factor, for expectations of scaled transforms. */
inline std::vector<long double> scaled(std::vector<long double> v, long double factor)
{
    for (auto& x : v)
        x *= factor;
    return v;
}

inline std::vector<long double> realParts(Values const& v)
{
    std::vector<long double> out;
    for (auto const& x : v)
        out.push_back(x.real());
    return out;
}

inline std::vector<long double> imagParts(Values const& v)
{
    std::vector<long double> out;
    for (auto const& x : v)
        out.push_back(x.imag());
    return out;
}

/** Copies into the sample type (exact for the values generated above). */
template <typename T>
std::vector<T> as(std::vector<long double> const& v)
{
    return std::vector<T>(v.begin(), v.end());
}

/**
    A buffer whose data start one element past a 64-byte boundary when
    `offByOne` is set, so that no alignment can be assumed.
*/
template <typename T>
class Placed
{
public:
    Placed(std::vector<T> const& values, bool offByOne) : mStorage(values.size() + 64 / sizeof(T) + 1)
    {
        auto address = reinterpret_cast<std::uintptr_t>(mStorage.data());
        size_t skip = ((64 - address % 64) % 64) / sizeof(T);
        mData = mStorage.data() + skip + (offByOne ? 1 : 0);
        std::copy(values.begin(), values.end(), mData);
    }
    Placed(size_t n, bool offByOne) : Placed(std::vector<T>(n, T(0)), offByOne) {}

    T* data() { return mData; }
    T const* data() const { return mData; }

private:
    std::vector<T> mStorage;
    T* mData = nullptr;
};

inline std::string sizeLabel(unsigned int n)
{
    return "n = " + std::to_string(n);
}

} // namespace fftref
