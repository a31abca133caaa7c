/*
 * Pins the two static conversions between plain parameter values and the normalised scale, using
 * tables of index, input and expected result. Plain to normalised neither clamps nor snaps,
 * whereas normalised to plain does both. Results are compared bit for bit, so a change that merely
 * reorders the arithmetic can fail here.
 */
#include "plugin/state/WMKPresetController.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace preset_value_conversion_test {

namespace
{

constexpr float kInf = std::numeric_limits<float>::infinity();

struct ConversionCase
{
    int index;
    float value;
    float expected;
};

// Comparing bits also tells 0.0 from -0.0, which == treats as equal.
void expectSameBits(float actual, float expected)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(actual), std::bit_cast<uint32_t>(expected)) << actual << " vs " << expected;
}

TEST(PresetValueConversion, PlainToNormalisedKeepsTheMapsExactBits)
{
    // Indices outside the table, such as 48 and -1, give 0. Linear parameters may leave 0 to 1:
    // 150 on the -100 to 100 range is 250 / 200 = 1.25. Frequencies use a logarithmic scale, so 0
    // Hz becomes minus infinity.
    ConversionCase const cases[] = {
        {48, 5.0f, 0.0f},
        {-1, 5.0f, 0.0f},
        {1, 150.0f, 1.25f},           // not clamped
        {11, -30.0f, -0.125f},
        {3, 40.0f, 40.0f / 31.0f},
        {1, -100.0f, 0.0f},
        {1, 100.0f, 1.0f},
        {3, 31.0f, 1.0f},
        {3, 2.0f, 2.0f / 31.0f},
        {1, 500.0f, 3.0f},
        {14, 2.0f, 0.6666667f},
        {32, -6.0f, 0.33333334f},
        {24, 20.0f, 0.0f},
        {24, 125.0f, 0.26529333f},
        {37, 4000.0f, 0.7670099f},
        {27, 20000.0f, 0.99999994f},  // single precision never reaches 1 here
        {34, 0.0f, -kInf},
        {0, 0.5f, 0.5f},
        {47, 1.0f, 0.5f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
        expectSameBits(WMKPresetController::toNormalisedValue(c.index, c.value), c.expected);
    }
    // Kept out of the table because NaN has many bit patterns.
    EXPECT_TRUE(std::isnan(WMKPresetController::toNormalisedValue(24, -5.0f)));
}

TEST(PresetValueConversion, NormalisedToPlainSnapsToTheGridAndRange)
{
    // Out-of-range input, infinities included, ends at the nearest limit. For index 11, 0.503 is
    // 0.144 dB on the -24 to 24 range and snaps to 0.1.
    ConversionCase const cases[] = {
        {24, 0.5f, 632.0f},   // 632.46 Hz on the 1 Hz grid
        {27, 1.0f, 20000.0f}, // 100 Hz grid and the maximum
        {11, 0.5f, 0.0f},
        {11, 0.501f, 0.0f},   // 0.048 dB is nearest to 0 on the 0.1 dB grid
        {11, 0.503f, 0.1f},
        {15, 0.053f, 5.3f},   // fine grid below 10 %
        {15, 0.153f, 15.0f},  // whole percent from 10 up
        {3, 0.5f, 16.0f},     // 15.5 rounds away from zero
        {1, 1.5f, 100.0f},
        {1, -0.5f, -100.0f},
        {24, 2.0f, 20000.0f},
        {24, -1.0f, 20.0f},
        {2, kInf, 200.0f},
        {2, -kInf, 0.0f},
        {13, 1e30f, 200.0f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
        expectSameBits(WMKPresetController::toPlainValue(static_cast<unsigned>(c.index), c.value), c.expected);
    }
}

} // namespace

} // namespace preset_value_conversion_test
