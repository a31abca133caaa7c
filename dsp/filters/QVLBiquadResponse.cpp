/*
 * Computes the gain of a filter cascade at each grid frequency. The constructor prepares the
 * cosines and sines of ω and 2ω; polynomialMagnitude combines them for a row's numerator and then
 * its denominator, and evaluate multiplies the quotients together in the output. The work channels
 * are scratch space shared by these calls, so one object can run only one evaluation at a time.
 */
#include "dsp/filters/QVLBiquadResponse.h"

#include "vector/vQVL.h"
#include "platform/vdsp/vdsp.h"

#include <numbers>

namespace
{

constexpr double kLowestFrequency = 0.1;

} // namespace

QVLBiquadResponse::QVLBiquadResponse(const double* frequencies, unsigned int n, double rate)
    : numPoints(n),
      sampleRate(rate),
      cosW(n, true),
      cos2W(n, true),
      sinW(n, true),
      sin2W(n, true),
      gridHz(n, true),
      work(3, n),
      rows(numSections, QVLDesignRow{1.0, 0.0, 0.0, 1.0, 0.0, 0.0})
{
    vdsp::vthrD(frequencies, 1, &kLowestFrequency, gridHz.data(), 1, n);

    // cos2W and sin2W hold ω and 2ω until the sines and cosines replace them.
    double* omega = cos2W.data();
    double* twoOmega = sin2W.data();
    vQVL_vsMul(gridHz.data(), 2.0 * std::numbers::pi / sampleRate, omega, n);
    vQVL_vsMul(omega, 2.0, twoOmega, n);
    int const count = static_cast<int>(n);
    vdsp::vvsincos(sinW.data(), cosW.data(), omega, &count);
    // Overwrites ω in cos2W, so it must follow the call that reads ω.
    vdsp::vvsincos(sin2W.data(), cos2W.data(), twoOmega, &count);
}

void QVLBiquadResponse::polynomialMagnitude(double c0, double c1, double c2, double* out) noexcept
{
    double* re = work.channels[0];
    double* im = work.channels[1];
    vQVL_vsMulsMulAdd(cosW.data(), c1, cos2W.data(), c2, re, numPoints);
    vQVL_vsAdd(re, c0, re, numPoints);
    // The minus signs come from e^{−jω} = cos ω − j·sin ω; c0 is real and adds nothing here.
    vQVL_vsMulsMulAdd(sinW.data(), -c1, sin2W.data(), -c2, im, numPoints);
    vQVL_vSq(re, numPoints);
    vQVL_vSq(im, numPoints);
    vQVL_vAdd(re, im, out, numPoints);
    int const count = static_cast<int>(numPoints);
    vdsp::vvsqrt(out, out, &count);
}

void QVLBiquadResponse::evaluate(double* out, QVLDesignRows const& sections, unsigned int count) noexcept
{
    // polynomialMagnitude overwrites channels 0 and 1, so the numerator is kept in channel 2 while
    // the denominator is computed.
    double* numerator = work.channels[2];
    for (unsigned int r = 0; r < count; ++r)
    {
        QVLDesignRow const& row = sections[r];
        polynomialMagnitude(row[0], row[1], row[2], numerator);
        double* denominator = work.channels[0];
        polynomialMagnitude(row[3], row[4], row[5], denominator);
        // The first quotient is stored rather than multiplied in, so out needs no initial value.
        if (r == 0)
        {
            vQVL_vDiv(numerator, denominator, out, numPoints);
        }
        else
        {
            vQVL_vDiv(numerator, denominator, numerator, numPoints);
            vQVL_vMul(numerator, out, numPoints);
        }
    }
}
