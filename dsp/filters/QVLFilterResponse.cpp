/*
 * Draws the magnitude curve of a ladder on a fixed frequency grid as the product of a slope curve
 * and a resonance peak. update() has shapeFor() turn the settings into a corner, an order, a Q and
 * a gain, then writes a first-order magnitude to slopeMagnitude and either raises it to a power or
 * mixes it with a direct path. The mix needs firstOrderAngles() right before
 * combineWithFirstOrder(), which overwrites work1 and work2. applyPeak() comes last because it
 * multiplies the finished slopeMagnitude into magnitude.
 */
#include "dsp/filters/QVLFilterResponse.h"

#include "vector/vQVL.h"
#include "platform/vdsp/vdsp.h"
#include "vector/QVLMathConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

/** The ladder's fitted curves of the resonance, as the nearest floats. */
struct Shape
{
    float order;  // d: first-order sections (> 0) or shelf units (< 0)
    float corner; // fsel
    float q;
    float gainDb; // G
};

float slopeOrder(float slope, bool tiltMode)
{
    // Slope −0.5 gives (5 − 1) / 3 = 1.33 sections and slope −1 gives (25 − 1) / 3 = 8. Tilt mode
    // takes the straight line for both signs, so a negative weight there yields a positive order.
    if (slope <= 0.0f && !tiltMode)
        return (std::exp(-3.2188759f * slope) - 1.0f) * 2.0f / 6.0f;
    return -4.0f * slope;
}

float signOf(float x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

Shape shapeFor(float frequency, float slope, float resonance, bool highpass, bool tiltMode)
{
    Shape s{};
    s.order = slopeOrder(slope, tiltMode);
    float const a = std::fabs(resonance);
    float const p = (((9.659113e-07f * a - 8.426849e-05f) * a + 0.001821032f) * a + 0.025097676f) * a;
    // Without resonance p is 0 and c is 1.609, so a 1000 Hz low-pass gets its corner at 1609 Hz
    // and a high-pass at 622 Hz.
    float const c = std::exp(-1.7779986f * p) * 0.13271743f + 1.4758761f;
    s.corner = highpass ? frequency / c : frequency * c;
    float const qb = 0.57080984f * std::exp(1.5021436f * p) + 1.6996089e-06f * std::exp(14.598913f * p);
    float const q0 = resonance >= 0.0f ? 0.17274345f : 0.3454869f;
    float const sine = std::sin(p * QVLMath::kHalfPiF);
    // The cubed sine keeps Q close to q0 while the resonance is small and moves it towards qb as p
    // grows.
    s.q = q0 + (qb - q0) * (sine * sine * sine);
    // Attenuation in dB of one first-order section at the cutoff.
    float const ratio = 1.0f / c;
    float const sectionDb = -QVLMath::kDecibelsPerNeperF * std::log(1.0f / std::sqrt(ratio * ratio + 1.0f));
    // A resonance of 0 gives exactly 0 here through signOf(), which update() tests to leave out
    // the peak.
    s.gainDb = signOf(resonance) * (std::max(sectionDb * s.order, 0.0f) * std::clamp(a / 24.0f, 0.0f, 1.0f) + a);
    return s;
}

} // namespace

QVLFilterResponse::QVLFilterResponse(const float* grid, unsigned int n, float sampleRate)
    : frequencies(grid),
      numPoints(n),
      magnitude(n, true),
      slopeMagnitude(n, true),
      peakMagnitude(n, true),
      work1(n, true),
      work2(n, true)
{
    QVLArray<double> gridDouble(n, true);
    vdsp::vspdp(grid, 1, gridDouble.data(), 1, n);
    peak = std::make_unique<QVLBiquadResponse>(gridDouble.data(), n, static_cast<double>(sampleRate));
}

void QVLFilterResponse::firstOrderAngles(float corner, bool firstOrderHighPass) noexcept
{
    int const count = static_cast<int>(numPoints);
    vQVL_vFill(work1.data(), corner, numPoints);
    if (firstOrderHighPass)
        vdsp::vvatan2f(work1.data(), frequencies, work1.data(), &count);
    else
        vdsp::vvatan2f(work1.data(), work1.data(), frequencies, &count);
    // work1 is read as the angle and overwritten with its cosine, while the sine goes to work2.
    vdsp::vvsincosf(work2.data(), work1.data(), work1.data(), &count);
}

void QVLFilterResponse::combineWithFirstOrder(float direct, float weight) noexcept
{
    float* cosine = work1.data();
    float* sine = work2.data();
    vQVL_vsMul(slopeMagnitude.data(), weight, slopeMagnitude.data(), numPoints);
    vQVL_vMul(slopeMagnitude.data(), sine, numPoints);
    // The direct path is real, so it is added to the sine part alone, after that part has been
    // scaled by weight·|H1|.
    vQVL_vsAdd(sine, direct, sine, numPoints);
    vQVL_vMul(slopeMagnitude.data(), cosine, numPoints);
    vdsp::SplitComplex const z{sine, cosine};
    vdsp::zvabs(&z, 1, slopeMagnitude.data(), 1, numPoints);
}

void QVLFilterResponse::applyPeak(float gainDb, float q) noexcept
{
    double const rate = peak->sampleRate;
    double const fp = std::min(static_cast<double>(frequency), 0.495 * rate);
    // The amplitude is the square root of the peak's linear gain: 12 dB gives a = 1.995, and the
    // response at the centre is a² = 3.98.
    double const a = std::pow(10.0, static_cast<double>(gainDb) / 40.0);
    double const w = 2.0 * std::numbers::pi * fp / rate;
    double const alpha = std::sin(w) / (2.0 * static_cast<double>(q));
    double const cosine = std::cos(w);
    peak->rows[0] = {1.0 + alpha * a, -2.0 * cosine, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosine, 1.0 - alpha / a};
    peak->evaluate(peakMagnitude.data(), peak->rows, 1);
    vQVL_vCopy(peakMagnitude.data(), magnitude.data(), numPoints);
    vQVL_vMul(slopeMagnitude.data(), magnitude.data(), numPoints);
}

void QVLFilterResponse::update() noexcept
{
    Shape const shape = shapeFor(frequency, slope, resonance, highpass, tiltMode);
    float const d = shape.order;
    bool const complementary = slope > 0.0f || tiltMode;
    // The shelf adds the opposite section to the direct path: a low-pass ladder with a positive
    // slope uses a high-pass H1, so the highs rise. At slope 1, d is −4 and the top of the shelf
    // nears 2^4, about 24 dB.
    bool const firstOrderHighPass = highpass != complementary;

    vQVL_vButterworthResp(shape.corner, 1.0f, firstOrderHighPass, frequencies, slopeMagnitude.data(), numPoints);
    if (!complementary && d >= 1.0f)
    {
        // |H1|^d; an exponent of exactly 1 leaves |H1|.
        vQVL_vConstantPow(slopeMagnitude.data(), d, slopeMagnitude.data(), numPoints);
    }
    else
    {
        firstOrderAngles(shape.corner, firstOrderHighPass);
        // Steepening below one section blends towards H1: |(1 − d) + d·H1|.
        // A shelf is |1 + H1| raised to −d: a boost for d < 0, a cut for
        // d > 0 (tilt mode only), flat for d = 0.
        if (complementary)
        {
            combineWithFirstOrder(1.0f, 1.0f);
            vQVL_vConstantPow(slopeMagnitude.data(), -d, slopeMagnitude.data(), numPoints);
        }
        else
        {
            combineWithFirstOrder(1.0f - d, d);
        }
    }

    if (shape.gainDb == 0.0f)
        vQVL_vCopy(slopeMagnitude.data(), magnitude.data(), numPoints);
    else
        applyPeak(shape.gainDb, shape.q);
}
