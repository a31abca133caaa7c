#include "dsp/filters/QVLBiquadDesign.h"

#include "vector/QVLMathConstants.h"

#include <cmath>

namespace
{

using namespace QVLFilterTypes;

using QVLMath::kPi;
using QVLMath::kNepersPerDecibel;

/** Settings shared by every shape's formulas. */
struct Request
{
    QVLFilterType type;
    double sampleRate;
    double frequency;
    double gainDb;
    double q;
    double order;
};

/** min(frequency, 0.99 × Nyquist); a NaN frequency gives the limit. */
double limitedFrequency(double frequency, double sampleRate)
{
    double const limit = 0.5 * sampleRate * 0.99;
    return frequency < limit ? frequency : limit;
}

struct Angle
{
    double sin;
    double cos;
};

Angle angleOf(double frequency, double sampleRate)
{
    Angle a{};
    ::sincos(2.0 * kPi * frequency / sampleRate, &a.sin, &a.cos);
    return a;
}

/** Whole order from a real one, truncated towards zero; NaN and anything below 1 give 0. */
uint32_t wholeOrder(double order)
{
    if (!(order >= 1.0))
        return 0;
    return static_cast<uint32_t>(std::fmin(order, 65536.0));
}

/**
    Butterworth of whole order n: the bilinear transform, prewarped with
    K = tan(π·f / fs), of H(s) = Π 1 / (s² + dᵢ·s + 1), i = 1 … n/2, times
    1 / (s + 1) for odd n, with dᵢ = −2·cos((2i + n − 1)·π / 2n). A gain
    scales every dᵢ by 2^(−gainDb / (3·m)), m the even part of n.
*/
uint32_t designButterworth(QVLDesignRow* rows, Request const& r)
{
    bool const highPass = r.type == hpButterworth;
    uint32_t const n = wholeOrder(r.order);
    uint32_t const pairs = n / 2;

    // The high-pass is the low-pass mirrored about fs/4, then z → −z.
    double const fc = limitedFrequency(r.frequency, r.sampleRate);
    double const prototype = highPass ? r.sampleRate / 2.0 - fc : fc;
    double const k = std::tan(kPi * prototype / r.sampleRate);
    double const kk = k * k;

    // A gain raises (or lowers) the resonance of every pole pair alike.
    double damping = -2.0;
    if (r.gainDb != 0.0)
    {
        uint32_t const evenOrder = n & ~1u;
        damping = -2.0 / std::pow(std::exp2(r.gainDb / 3.0), 1.0 / static_cast<double>(evenOrder));
    }

    double const sign = highPass ? -1.0 : 1.0;
    for (uint32_t i = 1; i <= pairs; ++i)
    {
        double const phi = static_cast<double>(2 * i + n - 1) * kPi / static_cast<double>(2 * n);
        double const c = damping * std::cos(phi);
        rows[i - 1] = {kk, sign * 2.0 * kk, kk, 1.0 + kk + k * c, sign * (2.0 * kk - 2.0), 1.0 + kk - k * c};
    }

    if (n % 2 == 0)
        return pairs;
    double const beta = (1.0 - k) / (1.0 + k);
    double const h = (1.0 - beta) / 2.0;
    rows[pairs] = highPass ? QVLDesignRow{h, -h, 0.0, 1.0, beta, 0.0} : QVLDesignRow{h, h, 0.0, 1.0, -beta, 0.0};
    return pairs + 1;
}

uint32_t designRbjPass(QVLDesignRow* rows, Request const& r);

/** Linkwitz-Riley: the half-order Butterworth squared; order 2 is the RBJ pass with q = 0.5, 1 / (s + 1)². */
uint32_t designLinkwitzRiley(QVLDesignRow* rows, Request const& r)
{
    bool const highPass = r.type == hpLinkwitzRiley;
    if (r.order == 2.0)
        return designRbjPass(rows, {highPass ? rbjHighPass : rbjLowPass, r.sampleRate, r.frequency, 0.0, 0.5, 0.0});

    Request half = r;
    half.type = highPass ? hpButterworth : lpButterworth;
    half.order = r.order * 0.5;
    uint32_t const count = designButterworth(rows, half);
    for (uint32_t i = 0; i < count; ++i)
        rows[count + i] = rows[i];
    return 2 * count;
}

/** RBJ audio-EQ cookbook low and high shelf, A = 10^(gainDb / 40), q the shelf slope S. */
uint32_t designShelf(QVLDesignRow* rows, Request const& r)
{
    if (r.gainDb == 0.0)
    {
        rows[0] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
        return 1;
    }

    Angle const w = angleOf(limitedFrequency(r.frequency, r.sampleRate), r.sampleRate);
    double const a = ::exp10(r.gainDb / 40.0);
    // The steepest slope for which the square root stays real.
    double const slope = std::fmin(r.q, (a * a + 1.0) / ((a - 1.0) * (a - 1.0)));
    double const alpha = (w.sin / 2.0) * std::sqrt((1.0 / slope - 1.0) * (a + 1.0 / a) + 2.0);
    double const twoSqrtAAlpha = 2.0 * std::sqrt(a) * alpha;
    double const ap1 = a + 1.0;
    double const am1 = a - 1.0;

    if (r.type == lowShelf)
        rows[0] = {a * (ap1 - am1 * w.cos + twoSqrtAAlpha), 2.0 * a * (am1 - ap1 * w.cos),
                   a * (ap1 - am1 * w.cos - twoSqrtAAlpha),  ap1 + am1 * w.cos + twoSqrtAAlpha,
                   -2.0 * (am1 + ap1 * w.cos),               ap1 + am1 * w.cos - twoSqrtAAlpha};
    else
        rows[0] = {a * (ap1 + am1 * w.cos + twoSqrtAAlpha), -2.0 * a * (am1 + ap1 * w.cos),
                   a * (ap1 + am1 * w.cos - twoSqrtAAlpha),  ap1 - am1 * w.cos + twoSqrtAAlpha,
                   2.0 * (am1 - ap1 * w.cos),                ap1 - am1 * w.cos - twoSqrtAAlpha};
    return 1;
}

/** RBJ audio-EQ cookbook peaking EQ, A = 10^(gainDb / 40), α = sin ω / 2q. */
uint32_t designPeaking(QVLDesignRow* rows, Request const& r)
{
    Angle const w = angleOf(limitedFrequency(r.frequency, r.sampleRate), r.sampleRate);
    double const a = ::exp10(r.gainDb / 40.0);
    double const alpha = w.sin / (2.0 * r.q);
    rows[0] = {1.0 + alpha * a, -2.0 * w.cos, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * w.cos, 1.0 - alpha / a};
    return 1;
}

/**
    RBJ audio-EQ cookbook band-pass (0 dB peak, times the gain), low-pass,
    high-pass and notch: unlimited frequency, α = sin ω / 2q.
*/
uint32_t designRbjPass(QVLDesignRow* rows, Request const& r)
{
    Angle const w = angleOf(r.frequency, r.sampleRate);
    double const alpha = w.sin / (2.0 * r.q);
    double const a0 = 1.0 + alpha;
    double const a1 = -2.0 * w.cos;
    double const a2 = 1.0 - alpha;
    switch (r.type)
    {
        case bandPass:
        {
            double const g = std::exp(r.gainDb * kNepersPerDecibel);
            rows[0] = {g * alpha, 0.0, -g * alpha, a0, a1, a2};
            break;
        }
        case rbjLowPass:
            rows[0] = {(1.0 - w.cos) / 2.0, 1.0 - w.cos, (1.0 - w.cos) / 2.0, a0, a1, a2};
            break;
        case rbjHighPass:
            rows[0] = {(1.0 + w.cos) / 2.0, -(1.0 + w.cos), (1.0 + w.cos) / 2.0, a0, a1, a2};
            break;
        default: // notch
            rows[0] = {1.0, -2.0 * w.cos, 1.0, a0, a1, a2};
            break;
    }
    return 1;
}

/**
    H(s) = (s − ω) / (s + ω), ω = 2π·f, by the bilinear transform without
    prewarping, s = 2·fs·(1 − z⁻¹) / (1 + z⁻¹): 180° at 0 Hz, 0° at Nyquist.
*/
uint32_t designAllPass(QVLDesignRow* rows, Request const& r)
{
    double const c = r.sampleRate / (kPi * r.frequency);
    rows[0] = {c - 1.0, -(c + 1.0), 0.0, c + 1.0, 1.0 - c, 0.0};
    return 1;
}

uint32_t designGain(QVLDesignRow* rows, Request const& r)
{
    rows[0] = {std::exp(r.gainDb * kNepersPerDecibel), 0.0, 0.0, 1.0, 0.0, 0.0};
    return 1;
}

uint32_t design(QVLDesignRow* rows, Request const& r)
{
    switch (r.type)
    {
        case lpButterworth:
        case hpButterworth: return designButterworth(rows, r);
        case lpLinkwitzRiley:
        case hpLinkwitzRiley: return designLinkwitzRiley(rows, r);
        case lowShelf:
        case highShelf: return designShelf(rows, r);
        case peaking: return designPeaking(rows, r);
        case bandPass:
        case rbjLowPass:
        case rbjHighPass:
        case notch: return designRbjPass(rows, r);
        case allPassFirstOrder: return designAllPass(rows, r);
        case gain: return designGain(rows, r);
        default: return 0;
    }
}

} // namespace

uint32_t designBiquadCascade(QVLDesignRows& rows, QVLFilterType type, bool invert, double sampleRate,
                             double frequency, double gainDb, double q, double order)
{
    uint32_t const count = design(rows.data(), {type, sampleRate, frequency, gainDb, q, order});
    // One section's numerator inverts the whole cascade. A design without
    // sections has no row to invert.
    if (invert && count > 0)
        for (int i = 0; i < 3; ++i)
            rows[0][i] = -rows[0][i];
    return count;
}

void normaliseDesignRows(QVLDesignRows const& rows, uint32_t count, double* sections) noexcept
{
    for (uint32_t r = 0; r < count; ++r)
    {
        QVLDesignRow const& row = rows[r];
        double* s = sections + 5 * r;
        s[0] = row[0] / row[3];
        s[1] = row[1] / row[3];
        s[2] = row[2] / row[3];
        s[3] = row[4] / row[3];
        s[4] = row[5] / row[3];
    }
}
