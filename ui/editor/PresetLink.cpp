#include "ui/editor/PresetLink.h"

#include "plugin/WMKAudioParameter.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace juce
{
namespace WMKPresetLink
{
namespace
{
bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/**
    For a mantissa with integerDigits digits before its point: the count of
    integer digits from the first non-zero one, or when the integer part is
    zero, minus the count of zeros that open the fraction. The number is
    about 10 to the power (this + its exponent - 1).
*/
long leadingDigitPosition(std::string_view mantissa, std::size_t integerDigits)
{
    auto const integer = mantissa.substr(0, integerDigits);
    auto const first = integer.find_first_not_of('0');
    if (first != std::string_view::npos)
        return static_cast<long>(integerDigits - first);
    if (integerDigits + 1 >= mantissa.size())
        return 0;
    auto const fraction = mantissa.substr(integerDigits + 1);
    auto const zeros = fraction.find_first_not_of('0');
    return zeros == std::string_view::npos ? 0L : -static_cast<long>(zeros);
}

/** The tokens of text between break characters, as juce::StringArray::addTokens splits it. */
StringArray tokens(String const& text, char const* breakCharacters)
{
    StringArray result;
    result.addTokens(text, breakCharacters, "\"");
    return result;
}

/** The assignments of the query's items split at itemBreak, each split into key and value at pairBreak. */
void readPairs(String const& query, char const* itemBreak, char const* pairBreak,
               std::map<std::string, std::size_t> const& keys, std::vector<Assignment>& out)
{
    for (auto const& item : tokens(query, itemBreak))
    {
        auto const pair = tokens(item, pairBreak);
        auto const key = keys.find(pair[0].toStdString());
        if (key == keys.end())
            continue;
        out.push_back({key->second, readValue(pair[1].toStdString())});
    }
}
} // namespace

std::string formatValue(float plainValue)
{
    // to_chars never consults the locale, so a comma locale still gives "0.1".
    char text[32];
    auto const written =
        std::to_chars(text, text + sizeof(text), static_cast<double>(plainValue), std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

String toUrlQuery(float const values[48])
{
    std::string query = "?";
    for (std::size_t index = 1; index < parameterDefinitions.size(); ++index)
    {
        auto const& definition = parameterDefinitions[index];
        // A NaN never equals its default, so it is written.
        if (values[index] == definition.defaultValue)
            continue;
        query += definition.dspIds.front();
        query += '=';
        query += formatValue(values[index]);
        query += '&';
    }
    query.pop_back(); // the trailing "&", or the lone "?" when nothing was written
    return String::fromUTF8((productPageAddress + "/" + productVersion + query).c_str());
}

Values gatherCurrentValues(AudioProcessor& processor)
{
    Values values{};
    auto const& parameters = processor.getParameters();
    for (std::size_t index = 0; index < values.size(); ++index)
    {
        auto* parameter = static_cast<int>(index) < parameters.size()
                              ? dynamic_cast<WMKAudioParameter*>(parameters[static_cast<int>(index)])
                              : nullptr;
        values[index] = parameter != nullptr ? parameter->getSnappedValue() : parameterDefinitions[index].defaultValue;
    }
    return values;
}
std::map<std::string, std::size_t> keyTable()
{
    std::map<std::string, std::size_t> keys;
    for (std::size_t index = 0; index < parameterDefinitions.size(); ++index)
        for (char const* key : parameterDefinitions[index].dspIds)
            keys[key] = index;
    return keys;
}

double readNumber(std::string_view text)
{
    std::size_t i = 0;
    auto const at = [&text](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    while (isSpace(at(i)))
        ++i;
    bool const negative = at(i) == '-';
    if (at(i) == '-' || at(i) == '+')
        ++i;

    std::size_t const start = i;
    std::size_t integerDigits = 0;
    while (isDigit(at(i + integerDigits)))
        ++integerDigits;
    i += integerDigits;
    std::size_t fractionDigits = 0;
    if (at(i) == '.')
    {
        while (isDigit(at(i + 1 + fractionDigits)))
            ++fractionDigits;
        if (integerDigits + fractionDigits > 0)
            i += 1 + fractionDigits;
    }
    // No digits: "nan", "inf", "abc", "." and "-" are no numbers.
    if (integerDigits + fractionDigits == 0)
        return 0.0;

    std::size_t const mantissaEnd = i;
    // An exponent counts only with at least one digit ("1e" and "1e+" read as 1).
    long exponent = 0;
    if (at(i) == 'e' || at(i) == 'E')
    {
        std::size_t j = i + 1;
        bool const negativeExponent = at(j) == '-';
        if (at(j) == '-' || at(j) == '+')
            ++j;
        if (isDigit(at(j)))
        {
            for (; isDigit(at(j)); ++j)
                exponent = std::min(exponent * 10 + (at(j) - '0'), 100000L);
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }

    // from_chars takes no sign of its own and never consults the locale.
    double magnitude = 0.0;
    auto const result = std::from_chars(text.data() + start, text.data() + i, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large or too small: the decimal position of the leading digit tells which.
        magnitude = exponent + leadingDigitPosition(text.substr(start, mantissaEnd - start), integerDigits) > 0
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
    }
    return negative ? -magnitude : magnitude;
}

float readValue(std::string_view text)
{
    double const value = readNumber(text);
    // Converting a double beyond the float range is undefined, so the infinity is made here.
    if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::vector<Assignment> readLink(String const& text)
{
    // Only the text between the first and the second "?" is the query.
    String const query = tokens(text, "?")[1];
    auto const keys = keyTable();
    std::vector<Assignment> assignments;
    readPairs(query, "&", "=", keys, assignments);
    readPairs(query, "/", ":", keys, assignments);
    return assignments;
}
} // namespace WMKPresetLink
} // namespace juce
