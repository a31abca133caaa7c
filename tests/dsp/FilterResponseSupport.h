#pragma once

// Frequency responses for the filter tests: the analytic response of biquad
// rows and normalised sections, and the magnitude measured from an impulse
// response through the FFT.

#include "dsp/filters/QVLBiquadDesign.h"

#include "tests/support/SignalMeasures.h"
#include "vector/vQVL_FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace filtertest
{

using Complex = std::complex<double>;

/** (b0 + b1·z⁻¹ + b2·z⁻²) / (a0 + a1·z⁻¹ + a2·z⁻²) at z = e^(jω). */
inline Complex sectionResponse(double b0, double b1, double b2, double a0, double a1, double a2, double omega)
{
    Complex const z1 = std::polar(1.0, -omega);
    Complex const z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
}

/** Response of the first `count` design rows in cascade. */
inline Complex rowsResponse(QVLDesignRows const& rows, uint32_t count, double omega)
{
    Complex h = 1.0;
    for (uint32_t r = 0; r < count; ++r)
        h *= sectionResponse(rows[r][0], rows[r][1], rows[r][2], rows[r][3], rows[r][4], rows[r][5], omega);
    return h;
}

/**
    Response of `count` normalised sections (b0 b1 b2 a1 a2 each), every
    coefficient first rounded to T as a cascade of T would hold it.
*/
template <typename T>
Complex sectionsResponse(double const* sections, uint32_t count, double omega)
{
    auto held = [](double c) { return static_cast<double>(static_cast<T>(c)); };
    Complex h = 1.0;
    for (uint32_t s = 0; s < count; ++s)
    {
        double const* c = sections + 5 * s;
        h *= sectionResponse(held(c[0]), held(c[1]), held(c[2]), 1.0, held(c[3]), held(c[4]), omega);
    }
    return h;
}

/** |X[k]| for k = 0 … n/2 of a real signal of power-of-two length n. */
inline std::vector<double> magnitudeSpectrum(std::vector<double> const& signal)
{
    auto const n = static_cast<unsigned int>(signal.size());
    vQVL_FFT::Fwd_RtoC<double> fft(n);
    std::vector<double> re(n / 2), im(n / 2), magnitude(n / 2 + 1);
    fft.execute(signal.data(), re.data(), im.data());
    magnitude[0] = std::abs(re[0]);
    magnitude[n / 2] = std::abs(im[0]);
    for (unsigned int k = 1; k < n / 2; ++k)
        magnitude[k] = std::hypot(re[k], im[k]);
    return magnitude;
}

/**
    The impulse response's FFT magnitude agrees with expectedMagnitude(ω)
    within toleranceDb at every bin where the expected magnitude lies above
    floorDb. The impulse response must have decayed within its length.
*/
template <typename Fn>
::testing::AssertionResult matchesMagnitude(std::vector<double> const& impulseResponse, Fn expectedMagnitude,
                                            double toleranceDb = 0.01, double floorDb = -80.0)
{
    std::vector<double> const measured = magnitudeSpectrum(impulseResponse);
    double const binWidth = 2.0 * M_PI / static_cast<double>(impulseResponse.size());
    int checked = 0;
    for (size_t k = 0; k < measured.size(); ++k)
    {
        double const expected = expectedMagnitude(binWidth * static_cast<double>(k));
        if (!(measures::toDb(expected) > floorDb))
            continue;
        ++checked;
        double const error = measures::toDb(measured[k]) - measures::toDb(expected);
        if (!(std::abs(error) <= toleranceDb))
            return ::testing::AssertionFailure() << "bin " << k << ": measured " << measures::toDb(measured[k])
                                                 << " dB, expected " << measures::toDb(expected) << " dB";
    }
    if (checked == 0)
        return ::testing::AssertionFailure() << "no bin above the floor";
    return ::testing::AssertionSuccess();
}

} // namespace filtertest
