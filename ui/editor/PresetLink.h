#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace juce
{
/**
    Preset links: a web address carrying every parameter that is away from its
    default (message thread; the writer is a pure function of its values and
    the constant product tables).

    A link is the product page address, "/", the version and, when any of
    parameters 1 to 47 differs from its definition's default, "?" and the pairs
    key=value joined by "&" in index order. The key is the parameter's first
    DSP id; parameter 0 ("Master On/Off") is never written.

    Reading accepts every DSP id of a parameter as its key, the pairs
    key=value joined by "&" and also key:value joined by "/".
*/
namespace WMKPresetLink
{
/** One plain value per parameter, in index order. */
using Values = std::array<float, 48>;

/**
    The value text of a link pair: the value widened to double in printf's %g
    at precision 6 as the POSIX locale writes it, whatever locale the host set
    (25, -6.5, 0.1, 1.23457e+06, -0).
*/
std::string formatValue(float plainValue);

/** The link of the given plain values (values[i] is parameter i's). */
String toUrlQuery(float const values[48]);

/**
    The 48 current plain values, each snapped onto its step grid through the
    parameter's cached pair. An index the processor has no WMKAudioParameter
    for gives its definition's default, so a link never names it.
*/
Values gatherCurrentValues(AudioProcessor& processor);

/** One value a link names: the parameter index and the plain value its text reads as. */
struct Assignment
{
    std::size_t index = 0;
    float plainValue = 0.0f;
};

/**
    Every DSP id of every definition, to the index of its parameter. An id
    that two definitions list belongs to the later one ("frl": parameter 27).
*/
std::map<std::string, std::size_t> keyTable();

/**
    The number a value text starts with, as a link reader takes it: white
    space (ASCII) skipped, an optional sign, digits with an optional decimal
    point (at least one digit on either side of it), an optional exponent;
    reading stops at the first character that does not fit. Text without
    such a number, "nan" and "inf" among it, reads as 0. Independent of the
    locale. A number beyond the double range reads as an infinity of its
    sign, one below it as a zero of its sign.
*/
double readNumber(std::string_view text);

/** readNumber narrowed to float; a magnitude beyond the float range gives an infinity of its sign. */
float readValue(std::string_view text);

/**
    What a link text sets, in the order it applies. The query is the text
    between the first and the second "?" (none without a "?"). First every
    item of the query split at "&", each split at "=" into key and value
    text; then every item split at "/", each split at ":". Splitting follows
    juce::StringArray::addTokens with the double quote as quote character
    (empty items count; a quoted stretch is not split; quotes stay in the
    text). Keys are matched case-sensitively against keyTable; items with
    another key are skipped. A key named twice appears twice.
*/
std::vector<Assignment> readLink(String const& text);
} // namespace WMKPresetLink
} // namespace juce
