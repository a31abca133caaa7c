// Value texts of the parameters as the host and the controls see them: labels,
// formats with and without sign, kilohertz, decimals below ten, compact units,
// translations, hidden choices; reading texts back, including every text that
// getText writes; and the refusals of bad indexes and choice positions.

#include "definitions/ParameterValueMapping.h"
#include "definitions/ParameterValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace parameter_text_test {

namespace
{

constexpr int32_t kEnglish = 0;
constexpr int32_t kKorean = 1;
constexpr int32_t kArabic = 7; // not among the VU meter mode's translations

// A plain value and the text expected for it; the test converts the value to a normalised one
// before asking for the text.
struct TextCase
{
    uint32_t index;
    float plain;
    std::string text;
};

// Goes the way of a normalised value: mapped to plain, snapped, then written. Snapping comes
// before the choice of unit, so 999.6 becomes 1000 and reads "1.00 kHz", and 0.06 becomes 0.1 and
// reads "+0.1 dB".
TEST(ParameterText, GetTextWritesSnappedValuesWithTheirUnits)
{
    TextCase const cases[] = {
        {0, 0.0f, "Off"},
        {0, 1.0f, "On"},
        {6, 1.0f, "Tape -> Tube"},
        {12, 1.0f, "LIMIT"},
        {14, 2.0f, "POST"},
        {46, 0.0f, "POST"},
        {30, 2.0f, "+-7.5 dB"},
        {47, 1.0f, "60 Hz"},
        {21, 1.0f, "GR"},
        {3, 8.0f, "12AX7"},
        {3, 12.0f, "(Reserved 4)"},
        {8, 10.0f, "(Reserved 1)"},
        {1, -25.0f, "-25 %"},
        {2, 100.0f, "100 %"},
        {15, 5.5f, "5.5 %"},
        {15, 0.0f, "0 %"},
        {15, 55.0f, "55 %"},
        {11, -3.5f, "-3.5 dB"},
        {23, 3.0f, "+3.0 dB"},
        {23, 0.0f, "0.0 dB"},
        {23, -3.0f, "-3.0 dB"},
        {23, 0.06f, "+0.1 dB"},
        {32, -6.0f, "-6.0 dB"},
        {44, 1.5f, "+1.5"},
        {44, 0.0f, "0.0"},
        {24, 125.0f, "125 Hz"},
        {24, 4000.0f, "4.00 kHz"},
        {24, 12345.0f, "12.3 kHz"},
        {24, 999.6f, "1.00 kHz"},
        {37, 20000.0f, "20.0 kHz"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(getText(c.index, plainToNormalised(c.index, c.plain)), c.text)
            << "parameter " << c.index << " at " << c.plain;
}

// Unlike getText, getDisplayText takes the plain value itself and a language. The blank stays even
// when there is no unit, hence "On ", and reserved choices appear without parentheses.
TEST(ParameterText, DisplayTextIsUnsnappedWithABlankBeforeTheUnit)
{
    struct DisplayCase
    {
        uint32_t index;
        int32_t language;
        float plain;
        std::string text;
    };
    // Negative zero must lose its sign. Languages without a translation, including the unknown
    // number 99, still yield a label instead of failing. 4321 is shortened to "4.32 kHz" by the
    // number format alone.
    DisplayCase const cases[] = {
        {43, kEnglish, 1.0f, "On "},
        {12, kEnglish, 0.0f, "COMP "},
        {23, kEnglish, -0.0f, "0.0 dB"},
        {21, kKorean, 2.0f, "OUT "},
        {21, kArabic, 0.0f, "DRIVE "},
        {21, 99, 1.0f, "GR "},
        {3, kEnglish, 12.0f, "Reserved 4 "},
        {24, kEnglish, 4321.0f, "4.32 kHz"},
        {1, kEnglish, 5.26f, "5 %"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(getDisplayText(c.index, c.language, c.plain), c.text)
            << "parameter " << c.index << " at " << c.plain << " in language " << c.language;
}

TEST(ParameterText, FormatAndUnitFollowTheControlStyle)
{
    // Style-10 controls write a bare 0 unless asked for decimals at zero.
    EXPECT_EQ(formatParameterValue(2, false, kEnglish, false, 0.0f).text, "0");
    // The flag for decimals at zero changes nothing for parameter 2, which has no decimals to
    // show, but turns "0" into "0.0" for parameter 23.
    EXPECT_EQ(formatParameterValue(2, false, kEnglish, true, 0.0f).text, "0");
    EXPECT_EQ(formatParameterValue(23, false, kEnglish, false, 0.0f).text, "0");
    EXPECT_EQ(formatParameterValue(23, false, kEnglish, true, 0.0f).text, "0.0");
    EXPECT_EQ(formatParameterValue(11, false, kEnglish, false, 0.0f).text, "0.0"); // style 0
    EXPECT_FALSE(formatParameterValue(1, false, kEnglish, true, 3.0f).fromValueTexts);

    struct UnitCase
    {
        uint32_t index;
        bool alwaysShowUnit;
        float plain;
        std::string unit;
    };
    // In compact form parameter 2 drops its percent sign at 50 and 100 but keeps it at 5, while
    // parameter 1 keeps it at 50. The kilohertz unit stays in both forms, and parameters without a
    // unit return an empty text.
    UnitCase const cases[] = {
        {2, false, 5.0f, "%"},      {2, false, 50.0f, ""},       {2, false, 100.0f, ""},
        {2, true, 50.0f, "%"},      {1, false, 50.0f, "%"},      {24, true, 999.0f, "Hz"},
        {24, true, 4000.0f, "kHz"}, {24, false, 4000.0f, "kHz"}, {44, true, 1.0f, ""},
        {0, true, 1.0f, ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parameterUnitText(c.index, c.alwaysShowUnit, c.plain), c.unit)
            << "parameter " << c.index << " at " << c.plain << (c.alwaysShowUnit ? " always" : " compact");
}

// Labels must be tried first because some begin with digits: "12AX7" is choice 8 of 0 to 31, but
// read as a number it would give 12. The same "60 Hz" is a choice for parameter 47 and a frequency
// for 24.
TEST(ParameterText, ReadsLabelsBeforeNumbersAndLimitsTheResult)
{
    struct ReadCase
    {
        uint32_t index;
        std::string text;
        float normalised;
    };
    // A text with no number reads as plain 0, which lands where 0 lies in the range: 0.0 for a
    // switch, but 0.5 for parameter 1, which runs from -100 to 100. Numbers out of range go to the
    // nearer bound, and "nan" to the lower one.
    ReadCase const cases[] = {
        // Choices by their short label, also inside parentheses and blanks.
        {0, "On", 1.0f},
        {0, " Off ", 0.0f},
        {16, "On", 1.0f},
        {21, "GR", 0.5f},
        {3, "(Reserved 4)", 12.0f / 31.0f},
        {3, "12AX7", 8.0f / 31.0f},
        {47, "60 Hz", 0.5f},
        {47, "50 Hz", 1.0f},
        {30, "+-7.5 dB", 1.0f},
        {30, "+-15 dB", 0.5f},
        {0, "Master On/Off: On", 0.0f}, // long labels are not choices; no number reads as 0
        // Numbers, kilohertz for the frequencies only.
        {24, "4.00 kHz", plainToNormalised(24, 4000.0f)},
        {24, "4.32kHz", plainToNormalised(24, 4320.0f)},
        {24, "12.3 kHz", plainToNormalised(24, 12300.0f)},
        {24, "125 Hz", plainToNormalised(24, 125.0f)},
        {24, "60 Hz", plainToNormalised(24, 60.0f)},
        {24, "1e3", plainToNormalised(24, 1000.0f)},
        {1, "4k", plainToNormalised(1, 4.0f)},
        {32, "-6 dB", (-6.0f + 18.0f) / 36.0f},
        {23, "+3.0 dB", (3.0f + 18.0f) / 36.0f},
        {15, "5.5 %", 0.055f},
        {1, "abc", 0.5f},
        // Out of range, no logarithm of zero or less, no NaN.
        {24, "0 Hz", 0.0f},
        {24, "-5", 0.0f},
        {24, "50 kHz", 1.0f},
        {1, "500 %", 1.0f},
        {1, "-500", 0.0f},
        {1, "nan", 0.0f},
        {1, "-inf", 0.0f},
    };
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(getValueForText(c.index, c.text), c.normalised) << "parameter " << c.index << " text '"
                                                                         << c.text << "'";
}

// Text holds fewer digits than the normalised value, so the input itself cannot be recovered. What
// must survive writing and reading is the grid value, so both sides are snapped before they are
// compared.
TEST(ParameterText, ReadsBackEveryTextThatGetTextWrites)
{
    for (uint32_t i = 0; i < 48; ++i)
    {
        // 1001 evenly spaced positions with both ends included, so the texts at the bounds are
        // covered.
        for (int k = 0; k <= 1000; ++k)
        {
            float const x = static_cast<float>(k) / 1000.0f;
            float const step = snapParameterValue(i, normalisedToPlain(i, x));
            std::string const text = getText(i, x);
            float const read = getValueForText(i, text);
            // Stops at the first mismatch, since one faulty format could otherwise report
            // thousands of failures.
            ASSERT_EQ(snapParameterValue(i, normalisedToPlain(i, read)), step)
                << "parameter " << i << " at " << x << " wrote '" << text << "'";
        }
    }
}

TEST(ParameterText, RefusesIndexesPastTheTableAndPositionsPastTheLabels)
{
    // Each lambda has its own type, so std::function is what lets them share one array. Index 48
    // is the first one past the table.
    std::function<void()> const pastTheTable[] = {
        [] { formatParameterValue(48, false, kEnglish, true, 0.0f); },
        [] { parameterUnitText(48, true, 0.0f); },
        [] { getText(48, 0.0f); },
        [] { getDisplayText(48, kEnglish, 0.0f); },
        [] { getValueForText(48, "1"); },
    };
    for (auto const& call : pastTheTable)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (std::out_of_range const& e)
        {
            // The text is compared as well, so replacing the checked lookup with one that words
            // its error differently fails here.
            EXPECT_STREQ(e.what(), "array::at");
        }
    }

    // For choices the plain value is itself the label position. Parameter 21 ends at 2, so 3 is
    // the first refused, here through its translated labels. A negative position must throw too,
    // not wrap or fall back to the first label.
    std::function<void()> const pastTheLabels[] = {
        [] { formatParameterValue(14, false, kEnglish, true, 4.0f); },
        [] { formatParameterValue(14, false, kEnglish, true, -1.0f); },
        [] { formatParameterValue(21, false, kKorean, true, 3.0f); },
    };
    for (auto const& call : pastTheLabels)
        EXPECT_THROW(call(), std::out_of_range);
}

} // namespace

} // namespace parameter_text_test
