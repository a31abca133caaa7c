#pragma once

/**
    Test signals and the measures the tests take on them, written once so that
    two tests that measure the same thing measure it alike.

    Each measure loops in the order written and accumulates in the sample type
    of the samples it is given (a float signal's steps are float differences, a
    long double signal's mean square a long double sum). Samples are any
    contiguous range: a std::vector, or a std::span over a buffer's channel.
*/

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <ranges>
#include <vector>

namespace measures
{

/** 20 · log10(magnitude): an amplitude ratio in dB (−∞ for 0). */
inline double toDb(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

/** Mean of x[i]² over [from, to), summed in the sample type; from < to. */
template <std::ranges::contiguous_range Samples>
auto meanSquare(Samples const& x, std::size_t from, std::size_t to)
{
    using T = std::ranges::range_value_t<Samples>;
    T sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return sum / static_cast<T>(to - from);
}

/** Root mean square over [from, to); 0 for an empty range. */
template <std::ranges::contiguous_range Samples>
auto rms(Samples const& x, std::size_t from, std::size_t to)
{
    using T = std::ranges::range_value_t<Samples>;
    return from == to ? T(0) : std::sqrt(meanSquare(x, from, to));
}

/** Root mean square over x[from …]; 0 when that is empty. */
template <std::ranges::contiguous_range Samples>
auto rms(Samples const& x, std::size_t from = 0)
{
    return rms(x, from, std::ranges::size(x));
}

/** Power level in dB over [from, to): 10 · log10 of the mean square (0 dB for a constant 1). */
inline double rmsDb(std::vector<double> const& x, std::size_t from, std::size_t to)
{
    return 10.0 * std::log10(meanSquare(x, from, to));
}

/**
    Level in dB of a sine over x[from …] by its power: 0 dB for amplitude 1,
    so 3 dB above rmsDb of the same samples; −∞ for silence.
*/
template <std::ranges::contiguous_range Samples>
double sineLevelDb(Samples const& x, std::size_t from)
{
    return 10.0 * std::log10(2.0 * static_cast<double>(meanSquare(x, from, std::ranges::size(x))));
}

/** |H(f)| in dB of an impulse response, by a direct Fourier sum in double at one frequency. */
template <std::ranges::contiguous_range Samples>
double magnitudeDb(Samples const& response, double frequency, double rate)
{
    double const omega = 2.0 * std::numbers::pi * frequency / rate;
    std::complex<double> const step = std::polar(1.0, -omega);
    std::complex<double> rotor = 1.0;
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < std::ranges::size(response); ++i)
    {
        sum += static_cast<double>(response[i]) * rotor;
        rotor *= step;
        if ((i & 1023) == 1023) // keep the rotor on the unit circle
            rotor /= std::abs(rotor);
    }
    return 20.0 * std::log10(std::abs(sum));
}

/** Largest |x[i]|. */
template <std::ranges::contiguous_range Samples>
auto peakMagnitude(Samples const& x)
{
    std::ranges::range_value_t<Samples> peak = 0;
    for (auto const v : x)
        peak = std::max(peak, std::abs(v));
    return peak;
}

/** Index of the first sample of the largest magnitude (0 for an empty range). */
template <std::ranges::contiguous_range Samples>
std::size_t peakIndex(Samples const& x)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < std::ranges::size(x); ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

/**
    Largest |x[i] − x[i−1]| over the steps into samples from … to−1 (x[0] has
    none), in the sample type. A click shows as a step larger than the
    signal's own.
*/
template <std::ranges::contiguous_range Samples>
auto largestStep(Samples const& x, std::size_t from, std::size_t to)
{
    std::ranges::range_value_t<Samples> largest = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    return largest;
}

/** Largest step anywhere in x. */
template <std::ranges::contiguous_range Samples>
auto largestStep(Samples const& x)
{
    return largestStep(x, 0, std::ranges::size(x));
}

/** Amplitude of the component at frequency in x[from, from + length), by correlation; length holds whole periods. */
inline double amplitudeAt(std::vector<double> const& x, std::size_t from, std::size_t length, double frequency,
                          double rate)
{
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        double const phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        re += x[from + i] * std::cos(phase);
        im += x[from + i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(length);
}

/** amplitude · sin(2π · frequency · n / rate): sample n of a sine that starts at phase 0. */
inline double sineAt(double frequency, double amplitude, double rate, double n)
{
    return amplitude * std::sin(2.0 * std::numbers::pi * frequency * n / rate);
}

/** Samples first … first + length − 1 of that sine. */
inline std::vector<double> sine(double frequency, double amplitude, double rate, std::size_t length,
                                std::size_t first = 0)
{
    std::vector<double> x(length);
    for (std::size_t i = 0; i < length; ++i)
        x[i] = sineAt(frequency, amplitude, rate, static_cast<double>(first + i));
    return x;
}

/** n samples of uniform noise in [−1, 1) of type T, the same for the same seed. */
template <typename T = double>
std::vector<T> uniformNoise(std::size_t n, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<T> uniform(T(-1), T(1));
    std::vector<T> x(n);
    for (auto& v : x)
        v = uniform(generator);
    return x;
}

} // namespace measures
