#pragma once

#include <cstdint>

/** Colour arithmetic of the preset list's painters (any thread; pure functions on ARGB). */
namespace WMKPresetColours
{

/**
    Red, green and blue of colour each moved by the factor k and truncated,
    alpha kept: toward black (c x k), or toward white (255 - (255 - c) x k)
    when towardWhite is set. Computed in double precision: 242 x 0.9090909
    must stay below 220.
*/
std::uint32_t shaded(std::uint32_t colour, double k, bool towardWhite);

/** colour's red, green and blue with the alpha byte replaced. */
constexpr std::uint32_t withAlpha(std::uint32_t colour, std::uint32_t alpha)
{
    return (colour & 0x00ffffffu) | (alpha << 24);
}

} // namespace WMKPresetColours
