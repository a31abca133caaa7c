#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/**
    How parameter values are written as text and read back (any thread that
    shows text to people; never the audio thread: these allocate). Texts are
    UTF-8; the definitions' Latin-1 labels, units and formats are converted on
    the way out. Language indexes 0 to 12 stand for "en", "ko", "ja", "pt",
    "fr", "it", "es", "ar", "zh-Hans", "zh-Hant", "zxx", "he" and "none";
    other indexes have no language code.
*/

/** The value text of a parameter: the text, and whether it is a word from the definition's value texts. */
struct ParameterValueText
{
    std::string text;
    bool fromValueTexts = false;
};

/**
    The value written without its unit: a translated or short choice label,
    a word from the value texts, or the number in the definition's format
    (kilohertz for frequencies from 1000 Hz, the step's decimals for "Master
    Mix" below 10, a single 0 for a style-10 control at zero unless
    decimalsAtZero). singleLabelAsIs keeps the label of a one-label power
    switch instead of "On"/"Off". Throws std::out_of_range("array::at") for an
    index above 47 and std::out_of_range("vector") for a choice position
    beyond the labels.
*/
ParameterValueText formatParameterValue(uint32_t index, bool singleLabelAsIs, int32_t language, bool decimalsAtZero,
                                        float value);

/**
    The unit written after the value: "kHz" for frequencies from 1000 Hz,
    nothing after a word; unless alwaysShowUnit, a style-10 control drops the
    unit when its number has more than one character. Throws
    std::out_of_range("array::at") for an index above 47.
*/
std::string parameterUnitText(uint32_t index, bool alwaysShowUnit, float value);

/**
    The host's text of a normalised value: snapped, in English, with its unit
    after a blank; a hidden choice is put in parentheses. Throws
    std::out_of_range("array::at") for an index above 47.
*/
std::string getText(uint32_t index, float normalisedValue);

/**
    The text the range control and the visual panel's handles show for a
    plain value, unsnapped: value, one blank, unit (the blank is written even
    without a unit). Throws std::out_of_range("array::at") for an index above 47.
*/
std::string getDisplayText(uint32_t index, int32_t language, float plainValue);

/**
    The normalised value of a typed or host text, the reverse of getText:
    the text, stripped of surrounding blanks and of one pair of enclosing
    parentheses, that equals a short choice label exactly gives that choice;
    otherwise the leading number is read (text without one reads as 0), times
    1000 for a frequency whose number is followed by "k" ("4.00 kHz"). The
    result is limited to 0..1, NaN giving 0. Throws
    std::out_of_range("array::at") for an index above 47.
*/
float getValueForText(uint32_t index, std::string_view text);
