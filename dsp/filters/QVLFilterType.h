#pragma once

#include <cstdint>
#include <string>

/**
    Number of a named IIR filter shape (any thread). Numbers above 12 design
    nothing, like "passthrough".
*/
using QVLFilterType = uint32_t;

/** The filter-type numbers by name. */
namespace QVLFilterTypes
{
inline constexpr QVLFilterType lpButterworth = 0;
inline constexpr QVLFilterType hpButterworth = 1;
inline constexpr QVLFilterType lpLinkwitzRiley = 2;
inline constexpr QVLFilterType hpLinkwitzRiley = 3;
inline constexpr QVLFilterType lowShelf = 4;
inline constexpr QVLFilterType highShelf = 5;
inline constexpr QVLFilterType peaking = 6;
inline constexpr QVLFilterType bandPass = 7;
inline constexpr QVLFilterType allPassFirstOrder = 8;
inline constexpr QVLFilterType gain = 9;
inline constexpr QVLFilterType rbjLowPass = 10;
inline constexpr QVLFilterType rbjHighPass = 11;
inline constexpr QVLFilterType notch = 12;
inline constexpr QVLFilterType passthrough = 13;
} // namespace QVLFilterTypes

/** The type whose name equals name exactly (case-sensitive); 13 ("passthrough") for any other string. */
QVLFilterType filterTypeFromName(std::string const& name);

/**
    One filter of a design request, a plain record (any thread). `order` is
    read by the Butterworth and Linkwitz-Riley types and truncated towards
    zero; `invert` flips the designed filter's polarity.
*/
struct QVLFilterSpec
{
    double frequency = 0.0;
    double gainDb = 0.0;
    double q = 0.0;
    double order = 0.0;
    QVLFilterType type = 0;
    bool invert = false;
};
