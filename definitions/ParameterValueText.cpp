/*
 * Turns parameter values into text and reads such text back. Writing prefers a translated label,
 * then a short label, then a word tied to the value, and formats a number when none applies. The
 * unit comes from a separate call that repeats the thresholds of the number formatting, so both
 * calls must be given the same value. Host text starts from a normalised value and snaps it first,
 * while display text takes the plain value as it is. Reading tries the labels before the number,
 * then normalises and clamps the result.
 */
#include "definitions/ParameterValueText.h"

#include "definitions/DefinitionTables.h"
#include "definitions/ParameterValueGrid.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "definitions/QVLDspParameterDescriptor.h"
#include "definitions/WMKParameterDefinition.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <iterator>

namespace
{

const char* languageCode(int32_t language) noexcept
{
    // The position in this list is the language index, so the order must stay as it is.
    static constexpr const char* codes[] = {"en", "ko", "ja", "pt", "fr", "it", "es",
                                            "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"};
    if (language < 0 || language >= static_cast<int32_t>(std::size(codes)))
        return "";
    return codes[language];
}

/** Latin-1 to UTF-8: bytes from 0x80 up become two bytes. */
std::string utf8(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1)
    {
        // Where char is signed, a byte such as 0xE9 would be negative and pass the test for plain
        // ASCII without this cast.
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            out += c;
        }
        else
        {
            // The top two bits go into the first byte and the low six into the second: 0xE9
            // becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// Counts the bytes that do not continue a character (10xxxxxx), so a two-byte character counts
// once.
std::size_t codePoints(std::string const& text) noexcept
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

/** printf-style formatting of one number passed as a double. */
std::string formatted(std::string const& format, double value)
{
    char small[64];
    int const length = std::snprintf(small, sizeof small, format.c_str(), value);
    if (length < 0)
        return {};
    // The returned length leaves out the terminator: 63 characters still fit the buffer, 64 need
    // the second pass.
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    // One byte more for the terminator that snprintf writes; the resize below drops it again.
    std::string large(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(large.data(), large.size(), format.c_str(), value);
    large.resize(static_cast<std::size_t>(length));
    return large;
}

/** A choice position: the value truncated to an unsigned integer; negative, NaN and huge values lie past every list. */
std::size_t choicePosition(float value) noexcept
{
    float const position = std::trunc(value);
    // The negated comparison also catches NaN. A value such as -0.5 truncates to negative zero,
    // passes, and gives position 0. The maximum returned here makes checkedAt throw instead of
    // reading past a list.
    if (!(position >= 0.0f) || position >= 4294967296.0f)
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(position);
}

/** The first value-text entry within 0.01 of v, if any; later entries are never consulted. */
WMKParameterDefinition::ValueText const* valueTextAt(WMKParameterDefinition const& d, float v) noexcept
{
    for (auto const& entry : d.valueTexts)
        if (std::fabs(v - entry.value) < 0.01f)
            return &entry;
    return nullptr;
}

// An entry may match a value and still carry no word; the value is then written as a number with
// its unit.
bool hasWord(WMKParameterDefinition::ValueText const* entry) noexcept
{
    return entry != nullptr && entry->text != nullptr && entry->text[0] != '\0';
}

/** Decimals of the grid step at v: ceil(max(-log10(num / den), 0)) in f32. */
int decimals(QVLDspParameterDescriptor const& descriptor, float v) noexcept
{
    auto const step = ParameterValueGrid::stepAt(descriptor, v);
    // A step of 1/10 gives 1 decimal, 1/2 gives ceil(0.301) = 1, and steps of 1 or more are held
    // at 0 by the fmax.
    float const size = static_cast<float>(step.numerator) / static_cast<float>(step.denominator);
    return static_cast<int>(std::ceil(std::fmax(-::log10f(size), 0.0f)));
}

/** The format with every ".<digits>f" (a fixed precision) set to the given number of decimals. */
std::string withDecimals(std::string const& format, int decimalCount)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    std::size_t i = 0;
    while (i < format.size())
    {
        if (format[i] == '.')
        {
            std::size_t j = i + 1;
            while (j < format.size() && isDigit(format[j]))
                ++j;
            // At least one digit and a closing f are required; any other point is copied as
            // ordinary text. With a count of 0, "%0.2f" becomes "%0.0f".
            if (j > i + 1 && j < format.size() && format[j] == 'f')
            {
                out += "." + std::to_string(decimalCount) + "f";
                i = j + 1;
                continue;
            }
        }
        out += format[i++];
    }
    return out;
}

std::string fixedFormat(int decimalCount)
{
    return "%0." + std::to_string(decimalCount) + "f";
}

// The cases are tried in order and the first match wins; the definition's own format is used as it
// stands only when no special case applies.
std::string formatNumber(uint32_t index, WMKParameterDefinition const& d, bool decimalsAtZero, float v)
{
    auto const& descriptor = parameterDescriptor(index);

    std::string format = d.valueFormat;
    // Only a literal plus at the very start is removed, so that -3 is not written as "+-3" and
    // zero carries no sign.
    if (v <= 0.0f && format.starts_with('+'))
        format.erase(0, 1);

    // 4000 is written as "4.00" and 12500 as "12.5"; parameterUnitText supplies the matching "kHz"
    // under the same conditions.
    if (v >= 1000.0f && d.scaleKind == 1 && d.valueStyle == ValueStyle::hertz)
        return formatted(v < 10000.0f ? "%0.2f" : "%0.1f", static_cast<double>(v / 1000.0f));

    if (d.scaleKind == 7)
    {
        // Here the decimals come from the descriptor and the range's lower bound, not from v, so
        // their number stays the same as the value moves. A denominator of 10 gives one decimal; a
        // denominator of 1 that is made finer also becomes 10 and gives one.
        float denominator = static_cast<float>(descriptor.stepFine.denominator);
        bool const magnitudeRule = descriptor.logSteps && !descriptor.linearStepsOnly;
        if (descriptor.finerBelowTen && !magnitudeRule && std::fabs(d.minValue) < 10.0f)
            denominator *= 10.0f;
        int const count = ParameterValueGrid::roundHalfAwayFromZero(std::fmax(::log10f(denominator), 0.0f));
        return formatted(fixedFormat(count), v);
    }

    int const k = decimals(descriptor, v);
    // A step of 1/10 turns "%0.0f" into "%0.1f", so 3.5 is not rounded to 4. Zero is left to the
    // cases below.
    if (v != 0.0f && d.auxFlag && !(std::fabs(v) >= 10.0f))
        return formatted(withDecimals(format, k), v);
    // Dividing by 1000 moves the point three places, so three more decimals keep the step visible:
    // 1234 with a step of 1 becomes "1.234".
    if (d.valueStyle == ValueStyle::milliseconds)
        return v >= 1000.0f ? formatted(fixedFormat(k + 3), static_cast<double>(v / 1000.0f))
                            : formatted(fixedFormat(k), v);
    if (v == 0.0f && !decimalsAtZero && d.style == 10)
        return formatted("%0.0f", v);
    return formatted(format, v);
}

// Tests the space and the codes 9 to 13 directly, so the result does not depend on the process
// locale.
bool isBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result is a view into the caller's characters and lives no longer than they do; text of
// blanks alone becomes empty.
std::string_view trimmed(std::string_view text) noexcept
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/**
    Reads the number at the start of text the way the framework's text-to-number
    reader does: leading blanks, a sign, "nan" or "inf", digits with one decimal
    point (at most 18 significant digits) and an exponent; what follows is left.
    Text that does not begin with a number reads as 0. `end` receives the
    position after the number (after the blanks when nothing was read).
*/
double readDoubleValue(std::string_view text, std::size_t& end)
{
    constexpr int maxSignificantDigits = 18;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A string view has no terminator, so reads past the end yield a null character, which stops
    // every scan below without separate bounds checks.
    auto at = [&text](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    std::size_t pos = 0;
    while (isBlank(at(pos)))
        ++pos;
    std::size_t const endOfBlanks = pos;
    // Set before anything is read, so each early return for text without a number leaves the
    // position after the blanks, even if a sign was passed.
    end = endOfBlanks;

    bool negative = false;
    std::string buffer;
    char c = at(pos);
    if (c == '-' || c == '+')
    {
        negative = c == '-';
        if (negative)
            buffer += '-';
        c = at(++pos);
    }

    auto isLetter = [&at](std::size_t i, char lower) { return at(i) == lower || at(i) == lower - 'a' + 'A'; };
    if (c == 'n' || c == 'N')
    {
        if (!(isLetter(pos + 1, 'a') && isLetter(pos + 2, 'n')))
            return 0.0;
        // Just the three letters are consumed; for "infinity" the branch below likewise leaves
        // "inity" unread.
        end = pos + 3;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (c == 'i' || c == 'I')
    {
        if (!(isLetter(pos + 1, 'n') && isLetter(pos + 2, 'f')))
            return 0.0;
        end = pos + 3;
        return negative ? -inf : inf;
    }

    int significantDigits = 0;
    int extraExponent = 0;
    bool decimalPoint = false;
    bool leadingZeros = false;
    for (;;)
    {
        if (isDigit(at(pos)))
        {
            char const digit = at(pos++);
            if (decimalPoint)
            {
                if (significantDigits >= maxSignificantDigits)
                    continue;
            }
            else
            {
                // Whole-number digits beyond the eighteenth are dropped but counted, which keeps
                // the magnitude: twenty digits become eighteen and an exponent of 2. Surplus
                // digits after the point are dropped without a count.
                if (significantDigits >= maxSignificantDigits)
                {
                    ++extraExponent;
                    continue;
                }
                // Leading zeros stay out of the buffer and use up no significant digits. The flag
                // records that a number was present, which tells "0" from text without digits.
                if (significantDigits == 0 && digit == '0')
                {
                    leadingZeros = true;
                    continue;
                }
            }
            buffer += digit;
            ++significantDigits;
        }
        else if (!decimalPoint && at(pos) == '.')
        {
            ++pos;
            buffer += '.';
            decimalPoint = true;
        }
        else
        {
            break;
        }
    }
    if (!leadingZeros && significantDigits == 0)
        return 0.0;

    int exponent = extraExponent;
    bool writeExponent = extraExponent > 0;
    if (at(pos) == 'e' || at(pos) == 'E')
    {
        std::size_t const startOfExponent = pos;
        bool positive = true;
        ++pos;
        if (at(pos) == '-' || at(pos) == '+')
            positive = at(pos++) == '+';
        std::size_t const startOfDigits = pos;
        int written = 0;
        while (isDigit(at(pos)))
            written = std::min(written * 10 + (at(pos++) - '0'), 100000); // far beyond any double
        // An e without digits is no exponent: the position goes back to it, so "4e" reads as 4 and
        // leaves the e.
        if (pos == startOfDigits)
            pos = startOfExponent;
        exponent += positive ? written : -written;
        writeExponent = true;
    }
    end = pos;

    if (writeExponent)
    {
        if (exponent < DBL_MIN_10_EXP - 1)
            return negative ? -0.0 : 0.0;
        if (exponent > DBL_MAX_10_EXP + 1)
            return negative ? -inf : inf;
        buffer += 'e';
        buffer += std::to_string(exponent);
    }

    // The C locale's decimal point, whatever the host process has set.
    static locale_t const cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // The locale object is created on the first call and kept for later ones. A buffer left
    // without digits, as after reading "0", converts to 0.
    return strtod_l(buffer.c_str(), nullptr, cLocale);
}

} // namespace

ParameterValueText formatParameterValue(uint32_t index, bool singleLabelAsIs, int32_t language, bool decimalsAtZero,
                                        float value)
{
    auto const& d = parameterDefinitions.at(index);

    if (!d.translatedLabels.empty())
    {
        // A language without an entry falls through to the short labels.
        auto const found = d.translatedLabels.find(languageCode(language));
        if (found != d.translatedLabels.end())
            return {utf8(checkedAt(found->second, choicePosition(value))), false};
    }

    switch (d.shortLabels.size())
    {
    case 0:
    {
        auto const* entry = valueTextAt(d, value);
        if (hasWord(entry))
            return {utf8(entry->text), true};
        return {formatNumber(index, d, decimalsAtZero, value), false};
    }
    case 1:
        // With a single label the value selects nothing from the list; a power switch shows its
        // state instead, any value above 0 being "On".
        if (d.controlKind == ControlKind::powerSwitch && !singleLabelAsIs)
            return {value > 0.0f ? "On" : "Off", false};
        return {utf8(d.shortLabels[0]), false};
    default:
        return {utf8(checkedAt(d.shortLabels, choicePosition(value))), false};
    }
}

std::string parameterUnitText(uint32_t index, bool alwaysShowUnit, float value)
{
    auto const& d = parameterDefinitions.at(index);

    // A word stands for number and unit together.
    if (hasWord(valueTextAt(d, value)))
        return {};
    // This threshold and the next must agree with formatNumber, or a number divided by 1000 would
    // carry the undivided unit.
    if (d.scaleKind == 1 && value >= 1000.0f && d.valueStyle == ValueStyle::hertz)
        return "kHz";
    if (value >= 1000.0f && d.valueStyle == ValueStyle::milliseconds)
        return "s";
    // For such a control "5" keeps its unit and "50" loses it. Zero is formatted without decimals
    // here, so it counts as one character.
    if (!alwaysShowUnit && d.style == 10 && codePoints(formatParameterValue(index, true, 0, false, value).text) > 1)
        return {};
    return d.unitText != nullptr ? utf8(d.unitText) : std::string();
}

std::string getText(uint32_t index, float normalisedValue)
{
    // This checked lookup comes first because snapParameterValue requires an index from 0 to 47.
    auto const& d = parameterDefinitions.at(index);

    // Adding positive zero turns a negative zero into a positive one, so no "-0" is written.
    float const v = snapParameterValue(index, normalisedToPlain(index, normalisedValue)) + 0.0f;
    std::string text = formatParameterValue(index, false, 0, true, v).text;
    auto const unit = parameterUnitText(index, true, v);
    if (!unit.empty())
        text += " " + unit;

    if (!d.hiddenChoices.empty())
    {
        // Snapped choice values are small and non-negative.
        auto const position = static_cast<std::size_t>(ParameterValueGrid::roundHalfAwayFromZero(v));
        // A position beyond the list counts as not hidden.
        if (position < d.hiddenChoices.size() && d.hiddenChoices[position])
            text = "(" + text + ")";
    }
    return text;
}

std::string getDisplayText(uint32_t index, int32_t language, float plainValue)
{
    float const v = plainValue + 0.0f; // a negative zero is written as zero
    return formatParameterValue(index, false, language, true, v).text + " " + parameterUnitText(index, true, v);
}

float getValueForText(uint32_t index, std::string_view text)
{
    auto const& d = parameterDefinitions.at(index);

    float normalised = 0.0f;
    auto label = trimmed(text);
    // Undoes the parentheses getText puts around a hidden choice. The size test comes first
    // because front and back need a non-empty view.
    if (label.size() >= 2 && label.front() == '(' && label.back() == ')')
        label = trimmed(label.substr(1, label.size() - 2));
    // The comparison is case-sensitive and made in UTF-8; if two labels are equal, the first one
    // wins.
    auto const choice = std::find_if(d.shortLabels.begin(), d.shortLabels.end(),
                                     [label](const char* shortLabel) { return utf8(shortLabel) == label; });
    if (choice != d.shortLabels.end())
    {
        // A label's position is its plain value: the third label stands for 2.
        normalised = plainToNormalised(index, static_cast<float>(choice - d.shortLabels.begin()));
    }
    else
    {
        std::size_t end = 0;
        // Reads from the full text rather than the trimmed label, because the end position is used
        // as an index into that text below.
        double number = readDoubleValue(text, end);
        if (d.scaleKind == 1 && d.valueStyle == ValueStyle::hertz)
        {
            // In "4.00 kHz" reading stops after the number, the blank is skipped, and the k makes
            // it 4000; "4k" gives the same.
            while (end < text.size() && isBlank(text[end]))
                ++end;
            if (end < text.size() && text[end] == 'k')
                number *= 1000.0;
        }
        normalised = plainToNormalised(index, static_cast<float>(number));
    }

    // Tested before the clamp, which would pass NaN through because its comparisons are false.
    if (std::isnan(normalised))
        return 0.0f;
    return std::clamp(normalised, 0.0f, 1.0f);
}
