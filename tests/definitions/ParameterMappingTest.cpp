// Plain/normalised mapping of the 48 parameters and snapping onto their value
// grids: the whole-unit, tenth, finer-below-ten and three-significant-digit
// grids, rounding of halves away from zero, the bounds, NaN and values whose
// step count would not fit an integer.

#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace parameter_mapping_test {

namespace
{

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SnapCase
{
    uint32_t index;
    float plain;
    float snapped;
};

constexpr uint32_t kFreqLow = 24;
constexpr uint32_t kMix = 15;
constexpr uint32_t kDrive = 1;
constexpr uint32_t kOutputGain = 11;
constexpr uint32_t kFilterTilt = 23;

TEST(ParameterMapping, SnapsOntoTheGridThenIntoTheRange)
{
    SnapCase const cases[] = {
        // Three significant digits for the frequencies, then the bounds.
        {kFreqLow, 4321.0f, 4320.0f},
        {kFreqLow, 12345.0f, 12300.0f},
        {kFreqLow, 125.4f, 125.0f},
        {kFreqLow, 999.6f, 1000.0f},
        {kFreqLow, 19960.0f, 20000.0f},
        {kFreqLow, 20.0f, 20.0f},
        {kFreqLow, 10.0f, 20.0f},
        // Tenths below ten for the mix only.
        {kMix, 5.26f, 5.3f},
        {kMix, 9.96f, 10.0f},
        {kMix, 55.26f, 55.0f},
        {kDrive, 5.26f, 5.0f},
        {kDrive, 150.0f, 100.0f},
        // Halves away from zero, negative values mirroring positive ones.
        {kDrive, 2.5f, 3.0f},
        {kDrive, -2.5f, -3.0f},
        {kOutputGain, 1.04f, 1.0f},
        {kOutputGain, -1.06f, -1.1f},
        {kOutputGain, -0.04f, 0.0f},
        // NaN and values far outside the range.
        {kFreqLow, kNaN, 20.0f},
        {kFilterTilt, kNaN, -18.0f},
        {kFreqLow, 1e10f, 20000.0f},
        {kFreqLow, kInf, 20000.0f},
        {kDrive, kInf, 100.0f},
        {kFreqLow, -1e10f, 20.0f},
        {kDrive, -kInf, -100.0f},
        {kOutputGain, 3e9f, 24.0f},
    };
    for (auto const& c : cases)
    {
        float const got = snapParameterValue(c.index, c.plain);
        EXPECT_EQ(got, c.snapped) << "parameter " << c.index << " at " << c.plain;
        EXPECT_FALSE(std::signbit(got) && got == 0.0f) << "negative zero for parameter " << c.index;
    }
}

TEST(ParameterMapping, SnappedValuesStayOnTheGridAndInRangeForEveryParameter)
{
    for (uint32_t i = 0; i < 48; ++i)
    {
        auto const& d = parameterDefinitions[i];
        for (int k = -20; k <= 1020; ++k)
        {
            float const plain = normalisedToPlain(i, static_cast<float>(k) / 1000.0f);
            float const s = snapParameterValue(i, plain);
            ASSERT_GE(s, d.minValue) << i << " " << plain;
            ASSERT_LE(s, d.maxValue) << i << " " << plain;
            EXPECT_EQ(snapParameterValue(i, s), s) << "parameter " << i << " at " << plain;
        }
    }
}

TEST(ParameterMapping, MapsEachRangeOntoZeroToOneAndBack)
{
    for (uint32_t i = 0; i < 48; ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        auto const& d = parameterDefinitions[i];
        EXPECT_NEAR(plainToNormalised(i, d.minValue), 0.0f, 1e-6f);
        EXPECT_NEAR(plainToNormalised(i, d.maxValue), 1.0f, 1e-6f);
        EXPECT_EQ(snapParameterValue(i, normalisedToPlain(i, 1.0f)), d.maxValue);
        EXPECT_EQ(snapParameterValue(i, normalisedToPlain(i, 0.0f)), d.minValue);
        for (int k = 0; k <= 200; ++k)
        {
            float const x = static_cast<float>(k) / 200.0f;
            EXPECT_NEAR(plainToNormalised(i, normalisedToPlain(i, x)), x, 2e-6f) << x;
        }
    }

    // Choice positions divide by the number of choices minus one.
    EXPECT_EQ(plainToNormalised(3, 31.0f), 1.0f);
    EXPECT_EQ(plainToNormalised(21, 2.0f), 1.0f);
    EXPECT_EQ(plainToNormalised(24, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ(normalisedToPlain(24, 0.5f), 632.45544f);
    EXPECT_FLOAT_EQ(plainToNormalised(kDrive, -110.0f), -0.05f); // not clamped
    EXPECT_FALSE(std::signbit(normalisedToPlain(0, -0.0f)));
}

TEST(ParameterMapping, IndexesPastTheTableMapToZero)
{
    for (uint32_t i : {48u, 49u, 1000u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(plainToNormalised(i, 0.7f), 0.0f);
        EXPECT_EQ(normalisedToPlain(i, 0.7f), 0.0f);
    }
}

} // namespace

} // namespace parameter_mapping_test
