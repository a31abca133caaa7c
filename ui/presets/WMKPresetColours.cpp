/*
 * Moves each colour channel on its own by truncating arithmetic: 242 times 0.9090909 toward black
 * gives 219.
 */
#include "ui/presets/WMKPresetColours.h"

namespace WMKPresetColours
{

std::uint32_t shaded(std::uint32_t colour, double k, bool towardWhite)
{
    std::uint32_t out = colour & 0xff000000u;
    for (int shift : { 16, 8, 0 })
    {
        auto const c = static_cast<double>((colour >> shift) & 0xffu);
        double const moved = towardWhite ? 255.0 - (255.0 - c) * k : c * k;
        // k must stay within 0 to 1, as nothing clamps moved.
        out |= static_cast<std::uint32_t>(moved) << shift;
    }
    return out;
}

} // namespace WMKPresetColours
