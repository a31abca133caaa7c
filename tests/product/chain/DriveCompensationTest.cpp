#include "product/chain/QVL0047DriveCompensation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace drive_compensation_test {

namespace
{

using QVL0047DriveCompensation::Inputs;

// With both saturators at amount 0 they add no loudness, so the compensation
// must take back exactly the drive, wherever the opto sits and whatever the mix.
TEST(DriveCompensation, TakesBackExactlyTheDriveWhenTheSaturatorsAreOff)
{
    for (int position = 0; position <= 3; ++position)
        for (double mix : {0.0, 0.3, 1.0})
            for (bool tapeFirst : {false, true})
            {
                Inputs in;
                in.driveDb = 17.5;
                in.mix = mix;
                in.tubeMode = 4;
                in.tapeMode = 2;
                in.optoRawAmount = 1.5;
                in.optoPosition = position;
                in.tapeBeforeTube = tapeFirst;
                auto const r = QVL0047DriveCompensation::compute(in);
                EXPECT_NEAR(r.compensationDb, -17.5, 1e-9) << "position " << position << " mix " << mix;
            }
}

TEST(DriveCompensation, NoDriveNeedsNoCompensation)
{
    for (int position = 0; position <= 3; ++position)
    {
        Inputs in;
        in.tubeAmount = 2.0;
        in.tapeAmount = 1.0;
        in.tapeMode = 11; // not read without drive
        in.optoPosition = position;
        auto const r = QVL0047DriveCompensation::compute(in);
        EXPECT_EQ(r.compensationDb, 0.0);
        EXPECT_EQ(r.optoDriveDb, 0.0);
    }
}

// A saturating stage at full amount is quieter than its drive: the bases are
// below 1, so the compensation takes back less than the drive, and more of the
// drive with a stronger tube amount (lower base at 200 %).
TEST(DriveCompensation, SaturatorsReduceTheCompensationByTheirBases)
{
    Inputs in;
    in.driveDb = 24.0;
    in.tubeMode = 3;
    in.tubeAmount = 1.0;
    in.optoPosition = 2;
    double const v = std::pow(static_cast<float>(QVL0047DriveCompensation::tubeBaseAt100(3)), 1.0f);
    EXPECT_NEAR(QVL0047DriveCompensation::compute(in).compensationDb, -24.0 * v, 1e-9);
    EXPECT_NEAR(QVL0047DriveCompensation::compute(in).optoDriveDb, 24.0 * v, 1e-9);

    in.tubeAmount = 2.0;
    double const v2 = std::pow(static_cast<float>(QVL0047DriveCompensation::tubeBaseAt200(3)), 2.0f);
    EXPECT_NEAR(QVL0047DriveCompensation::compute(in).compensationDb, -24.0 * v2, 1e-6);
}

TEST(DriveCompensation, UnknownTapeModeIsRefused)
{
    Inputs in;
    in.driveDb = 1.0;
    in.tapeMode = 11;
    EXPECT_THROW(
        {
            try
            {
                QVL0047DriveCompensation::compute(in);
            }
            catch (std::out_of_range const& e)
            {
                EXPECT_STREQ(e.what(), "array::at");
                throw;
            }
        },
        std::out_of_range);
}

} // namespace

} // namespace drive_compensation_test
