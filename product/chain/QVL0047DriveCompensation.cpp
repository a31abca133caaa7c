#include "product/chain/QVL0047DriveCompensation.h"

#include "product/tables/ChainTables.h"
#include "definitions/QVLCheckedIndexLookup.h"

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

/** The opto's drive-exponent base b with drive at amounts 200 % and 100 %. */
struct OptoBases
{
    double at200;
    double at100;
};

// The opto's level response differs between its two modes: with drive, b runs
// from at100 (COMP 0.4825…, LIMIT 0.2613…) at amount 100 % towards at200
// (COMP 0.8654…, LIMIT 0.2140…) at 200 %, linearly in the amount above 100 %.
// Without drive b = 1 − (amount above 100 %) / 4.
OptoBases optoBases(double modeFlag)
{
    return {modeFlag * 0.6514621824026108 + 0.213961735367775, modeFlag * 0.22122696042060846 + 0.2613073289394379};
}

/** The tube's base for its mode and amount (1 without drive); raised to the amount it gives s_tube. */
double tubeBase(Inputs const& in)
{
    if (in.driveDb <= 0.0)
        return 1.0;
    bool const known = in.tubeMode >= 0 && in.tubeMode <= 8;
    double const lo = known ? tubeAt100[static_cast<std::size_t>(in.tubeMode)] : 1.0;
    double const hi = known ? tubeAt200[static_cast<std::size_t>(in.tubeMode)] : 1.0;
    return std::max(in.tubeAmount - 1.0, 0.0) * (hi - lo) + lo;
}

/** The tape's base for its mode and amount (1 without drive); raised to the amount it gives s_tape. */
double tapeBase(Inputs const& in)
{
    if (in.driveDb <= 0.0)
        return 1.0;
    auto const& stage = checkedAt(tapeModeStages(), in.tapeMode);
    double const lo = stage.compensationAt100;
    double const hi = stage.compensationAt200;
    return std::max(in.tapeAmount - 1.0, 0.0) * (hi - lo) + lo;
}

// The loudness L in dB that the drive adds through both saturators, with the
// dry share of the mix (the header's derivation).
double saturatorLoudness(double driveDb, double mix, double tapeShare, double tubeShare)
{
    if (mix == 0.0)
        return driveDb;
    double loudnessDb = driveDb * tapeShare * tubeShare;
    if (mix != 1.0)
    {
        loudnessDb += gainToDb((1.0 - mix) * dbToGain((1.0 - tapeShare) * driveDb) + mix);
        loudnessDb += gainToDb(dbToGain((1.0 - tubeShare) * driveDb) * (1.0 - mix) + mix);
    }
    return loudnessDb;
}

} // namespace

double tubeBaseAt100(int32_t tubeMode) noexcept { return tubeMode >= 0 && tubeMode <= 8 ? tubeAt100[tubeMode] : 1.0; }
double tubeBaseAt200(int32_t tubeMode) noexcept { return tubeMode >= 0 && tubeMode <= 8 ? tubeAt200[tubeMode] : 1.0; }

Result compute(Inputs const& in)
{
    double const driveDb = in.driveDb;
    double const amountAbove100 = std::max(in.optoRawAmount - 1.0, 0.0);
    double const power = std::max(in.optoRawAmount, 1.0); // the exponent P
    OptoBases const bases = optoBases(in.optoModeFlag);
    double const baseWithDrive = amountAbove100 * (bases.at200 - bases.at100) + bases.at100;
    double const baseWithoutDrive = 1.0 - 0.25 * amountAbove100;

    double const tapeModeBase = tapeBase(in);
    double const tubeModeBase = tubeBase(in);
    // The level shares s_tube and s_tape, computed in single precision.
    auto const tubeShare =
        static_cast<double>(std::pow(static_cast<float>(tubeModeBase), static_cast<float>(in.tubeAmount)));
    auto const tapeShare =
        static_cast<double>(std::pow(static_cast<float>(tapeModeBase), static_cast<float>(in.tapeAmount)));
    double const loudnessDb = saturatorLoudness(driveDb, in.mix, tapeShare, tubeShare);

    // 20·log10 R for opto drive g and base b.
    auto optoCorrectionDb = [&](double b, double g) {
        double const reduction =
            (dbToGain((std::pow(b, power) - 1.0) * g) - 1.0) * in.optoAmountTarget * in.optoMixTarget;
        return gainToDb(std::sqrt(1.0 / (reduction + 1.0)));
    };

    Result r;
    switch (in.optoPosition)
    {
    case 1: { // BTW: behind the first saturator, weighted by what the second does not pass on
        double const g = in.tapeBeforeTube ? driveDb * tapeShare : tubeShare * driveDb;
        double const weight = in.tapeBeforeTube ? 1.0 - tubeShare : 1.0 - tapeShare;
        double const b = g > 0.0 ? baseWithDrive : baseWithoutDrive;
        r.compensationDb = -(loudnessDb + optoCorrectionDb(b, g) * weight);
        r.optoDriveDb = g;
        break;
    }
    case 2: // POST: behind both saturators, no opto term
        r.compensationDb = -loudnessDb;
        r.optoDriveDb = tubeShare * tapeShare * driveDb;
        break;
    case 0:
    case 3: { // PRE and SAT: ahead of both saturators
        double const b = driveDb > 0.0 ? baseWithDrive : baseWithoutDrive;
        r.compensationDb = -(loudnessDb + (1.0 - tubeShare * tapeShare) * optoCorrectionDb(b, driveDb));
        r.optoDriveDb = driveDb;
        break;
    }
    default:
        r.compensationDb = -loudnessDb;
        r.optoDriveDb = driveDb;
        break;
    }
    double const b = r.optoDriveDb > 0.0 ? baseWithDrive : baseWithoutDrive;
    r.driveExponent = std::pow(b, power) - 1.0;
    return r;
}

} // namespace QVL0047DriveCompensation
