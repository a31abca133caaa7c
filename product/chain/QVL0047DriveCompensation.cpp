#include "product/chain/QVL0047DriveCompensation.h"

#include "product/tables/ChainTables.h"
#include "product/definitions/QVLCheckedIndexLookup.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace QVL0047DriveCompensation
{
namespace
{

constexpr std::array<double, 9> tubeAt100{0.9875817895, 0.9900097847, 0.9919897914, 0.8670439124, 0.8750198483,
                                           0.8676455021, 0.8440119624, 0.8949896693, 0.9479315281};
constexpr std::array<double, 9> tubeAt200{0.9674495459, 0.9454395771, 0.9570470452, 0.7472482920, 0.7983489633,
                                           0.7192255855, 0.8343217969, 0.8907718062, 0.8500514627};

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
double gainToDb(double gain) { return 20.0 * std::log10(gain); }

struct OptoPair
{
    double l0;
    double l1;
};

// The opto's level response differs between its two modes; the pair blends the
// exponent base by how far the amount goes past 100 %.
OptoPair optoPair(double modeFlag)
{
    return {modeFlag * 0.6514621824026108 + 0.213961735367775, modeFlag * 0.22122696042060846 + 0.2613073289394379};
}

double tubeBase(Inputs const& in)
{
    if (in.driveDb <= 0.0)
        return 1.0;
    bool const known = in.tubeMode >= 0 && in.tubeMode <= 8;
    double const lo = known ? tubeAt100[static_cast<std::size_t>(in.tubeMode)] : 1.0;
    double const hi = known ? tubeAt200[static_cast<std::size_t>(in.tubeMode)] : 1.0;
    return std::max(in.tubeAmount - 1.0, 0.0) * (hi - lo) + lo;
}

double tapeBase(Inputs const& in)
{
    if (in.driveDb <= 0.0)
        return 1.0;
    auto const& stage = checkedAt(tapeModeStages(), in.tapeMode);
    double const lo = stage.compensationAt100;
    double const hi = stage.compensationAt200;
    return std::max(in.tapeAmount - 1.0, 0.0) * (hi - lo) + lo;
}

// Loudness of the saturators relative to the drive, with the dry share of the mix.
double saturatorLoudness(double e, double mix, double f, double v)
{
    if (mix == 0.0)
        return e;
    double h = e * f * v;
    if (mix != 1.0)
    {
        h += gainToDb((1.0 - mix) * dbToGain((1.0 - f) * e) + mix);
        h += gainToDb(dbToGain((1.0 - v) * e) * (1.0 - mix) + mix);
    }
    return h;
}

} // namespace

double tubeBaseAt100(int32_t tubeMode) noexcept { return tubeMode >= 0 && tubeMode <= 8 ? tubeAt100[tubeMode] : 1.0; }
double tubeBaseAt200(int32_t tubeMode) noexcept { return tubeMode >= 0 && tubeMode <= 8 ? tubeAt200[tubeMode] : 1.0; }

Result compute(Inputs const& in)
{
    double const e = in.driveDb;
    double const j = std::max(in.optoRawAmount - 1.0, 0.0);
    double const p = std::max(in.optoRawAmount, 1.0);
    OptoPair const pair = optoPair(in.optoModeFlag);
    double const blended = j * (pair.l0 - pair.l1) + pair.l1;
    double const unblended = 1.0 - 0.25 * j;

    double const tapeB = tapeBase(in);
    double const tubeB = tubeBase(in);
    auto const v = static_cast<double>(std::pow(static_cast<float>(tubeB), static_cast<float>(in.tubeAmount)));
    auto const f = static_cast<double>(std::pow(static_cast<float>(tapeB), static_cast<float>(in.tapeAmount)));
    double const h = saturatorLoudness(e, in.mix, f, v);

    auto optoLoss = [&](double b, double x) {
        double const reduction = (dbToGain((std::pow(b, p) - 1.0) * x) - 1.0) * in.optoAmountTarget * in.optoMixTarget;
        return gainToDb(std::sqrt(1.0 / (reduction + 1.0)));
    };

    Result r;
    switch (in.optoPosition)
    {
    case 1: {
        double const x = in.tapeBeforeTube ? e * f : v * e;
        double const weight = in.tapeBeforeTube ? 1.0 - v : 1.0 - f;
        double const b = x > 0.0 ? blended : unblended;
        r.compensationDb = -(h + optoLoss(b, x) * weight);
        r.optoDriveDb = x;
        break;
    }
    case 2:
        r.compensationDb = -h;
        r.optoDriveDb = v * f * e;
        break;
    case 0:
    case 3: {
        double const b = e > 0.0 ? blended : unblended;
        r.compensationDb = -(h + (1.0 - v * f) * optoLoss(b, e));
        r.optoDriveDb = e;
        break;
    }
    default:
        r.compensationDb = -h;
        r.optoDriveDb = e;
        break;
    }
    double const bPrime = r.optoDriveDb > 0.0 ? blended : unblended;
    r.driveExponent = std::pow(bPrime, p) - 1.0;
    return r;
}

} // namespace QVL0047DriveCompensation
