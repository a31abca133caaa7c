#include "product/chain/QVL0047ResponseEQ.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kLnOneMillion = 13.815510557964274;

uint32_t scaledKernelLength(uint32_t baseLength, double sampleRate)
{
    double const octaves = std::ceil(std::log2(sampleRate / 48000.0));
    return octaves > 0.0 ? baseLength << static_cast<uint32_t>(octaves) : baseLength;
}

double atLeastOneHertz(double f)
{
    return std::max(f, 1.0);
}

/** Perceived-loudness weight of a frequency: a band-pass centred on the ear's most sensitive range. */
double loudnessWeight(double frequency)
{
    double const f = atLeastOneHertz(frequency);
    return std::sqrt(1.0 / (std::pow(63.0 / f, 2.7) + 1.0)) * std::sqrt(1.0 / (std::pow(500.0 / f, 2.0) + 1.0))
           * std::sqrt(1.0 / (std::pow(f / 5000.0, 4.8) + 1.0)) * std::sqrt(1.0 / (std::pow(f / 100.0, 1.5) + 1.0));
}

double rootMeanSquare(double const* x, uint32_t count)
{
    double sum = 0.0;
    for (uint32_t i = 0; i < count; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / count);
}

} // namespace

QVL0047ResponseEQ::QVL0047ResponseEQ(QVLAudioConfigM const& config, uint32_t baseKernelLength, double windowParameter)
    : kernelLength(scaledKernelLength(baseKernelLength, config.sampleRate)),
      pointCount(kernelLength / 2),
      equaliser(std::make_unique<QVLFAMEQ<float, double>>()),
      grid(pointCount, true),
      response(pointCount, true),
      weighting(pointCount, true),
      scratch(pointCount, true)
{
    equaliser->prepare(config, kernelLength, false, windowParameter);
    equaliser->getPointFrequencies(grid.data());
    for (uint32_t i = 0; i < pointCount; ++i)
        weighting[i] = loudnessWeight(grid[i]);
    weightingRms = rootMeanSquare(weighting.data(), pointCount);
}

QVL0047ResponseEQ::~QVL0047ResponseEQ()
{
    equaliser->dropResponseSource();
}

double QVL0047ResponseEQ::computeTilt(double const* grid, double const* weighting, double* scratch, double* response,
                                      uint32_t count, double tiltDb) noexcept
{
    return tiltCurve(grid, weighting, rootMeanSquare(weighting, count), scratch, response, count, tiltDb);
}

double QVL0047ResponseEQ::computeTilt(double tiltDb) noexcept
{
    return tiltCurve(grid.data(), weighting.data(), weightingRms, scratch.data(), response.data(), pointCount, tiltDb);
}

double QVL0047ResponseEQ::tiltCurve(double const* grid, double const* weighting, double weightingRms, double* scratch,
                                    double* response, uint32_t count, double tiltDb) noexcept
{
    // The shape falls c dB from the low end to the high end, c = max(2·|tilt|, 12):
    //   y(f)² = k·(1 / ((20000 / f)^p + 1))^½ + 1 / ((f / 20)^p + 1),
    // with d = 10^(−c / 20) and p chosen so that 1000^p = 1/d² − 1, which makes
    // the low-pass term fall to d² at 20 kHz and k = 1 / (1000^p + 1) = d², so
    // y runs from 1 at low frequencies to d at high ones. The shape in dB is
    // then scaled by |u| = 2·|tilt| / c and turned over for a positive tilt
    // (u < 0). Up to 12 dB of tilt the curve keeps the 12 dB shape and is only
    // scaled (|u| below 1); beyond that the shape itself steepens.
    double const c = std::max(std::abs(2.0 * tiltDb), 12.0);
    double const d = std::pow(10.0, -c / 20.0);
    double const p = 2.0 * std::log(1.0 / (d * d) - 1.0) / kLnOneMillion;
    double const k = 1.0 / (std::pow(1000.0, p) + 1.0);
    double const u = 2.0 * tiltDb / -c;
    double const exponent = std::abs(u);

    for (uint32_t i = 0; i < count; ++i)
    {
        double const f = atLeastOneHertz(grid[i]);
        double y = 1.0;
        double db = 0.0;
        if (u != 0.0)
        {
            y = std::sqrt(k * std::sqrt(1.0 / (std::pow(20000.0 / f, p) + 1.0)) + 1.0 / (std::pow(f / 20.0, p) + 1.0));
            if (exponent != 1.0)
                y = std::pow(y, exponent);
            // The sign is applied to the decibels so that opposite tilts give
            // exact negatives, which the emphasis pair relies on to cancel.
            db = 20.0 * std::log10(y);
            if (u < 0.0)
            {
                y = 1.0 / y;
                db = -db;
            }
        }
        scratch[i] = weighting[i] * y;
        response[i] = db;
    }
    return 20.0 * std::log10(weightingRms / rootMeanSquare(scratch, count));
}

void QVL0047ResponseEQ::applyResponse(double offsetDb) noexcept
{
    if (offsetDb != 0.0)
        vQVL_currentSIMD->vsAdd(response.data(), offsetDb, response.data(), pointCount);
    equaliser->setResponse(response.data());
}

void QVL0047ResponseEQ::writeResponse(double offsetDb, double* out) noexcept
{
    if (offsetDb != 0.0)
        vQVL_currentSIMD->vsAdd(response.data(), offsetDb, response.data(), pointCount);
    vQVL_vCopy(response.data(), out, pointCount);
}

QVLResponseSource QVL0047ResponseEQ::trimmedTiltSource() noexcept
{
    return [this](double const* args, uint32_t, double* out) {
        lastTrimDb = computeTilt(args[0]);
        writeResponse(lastTrimDb, out);
    };
}

void QVL0047ResponseEQ::process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    equaliser->process(buffer, n);
}

void QVL0047ResponseEQ::reset() noexcept
{
    equaliser->reset();
}
