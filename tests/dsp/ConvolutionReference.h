#pragma once

// Signals and the double-precision direct convolution that the partitioned
// engine and the FIR equaliser are measured against.

#include <cmath>
#include <cstddef>
#include <vector>

namespace convtest
{

using Signal = std::vector<float>;

/** y[t] = Σ h[k]·x[t − k] over k ≤ t, in double, for t < x.size(). */
inline std::vector<double> convolve(Signal const& x, float const* h, std::size_t taps)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t)
    {
        std::size_t const last = t < taps ? t : taps - 1;
        double sum = 0.0;
        for (std::size_t k = 0; k <= last; ++k)
            sum += static_cast<double>(h[k]) * static_cast<double>(x[t - k]);
        y[t] = sum;
    }
    return y;
}

inline double absSum(float const* h, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        sum += std::fabs(static_cast<double>(h[k]));
    return sum;
}

/** Largest |a[t] − b[t]| over the common length. */
inline double largestError(Signal const& a, std::vector<double> const& b)
{
    double worst = 0.0;
    for (std::size_t t = 0; t < a.size() && t < b.size(); ++t)
        worst = std::fmax(worst, std::fabs(static_cast<double>(a[t]) - b[t]));
    return worst;
}

} // namespace convtest
