/*
 * Turns a filter name into its type number by searching a table whose positions are the numbers,
 * so its order must match the constants in QVLFilterTypes.
 */
#include "dsp/filters/QVLFilterType.h"

#include <array>
#include <string_view>

QVLFilterType filterTypeFromName(std::string const& name)
{
    // Indexed by type number.
    static constexpr std::array<std::string_view, 14> names = {
        "lpbutterworth", "hpbutterworth", "lplinkwitzriley", "hplinkwitzriley", "lowshelf",
        "highshelf",     "peaking",       "bandpass",        "allpassfirstorder", "gain",
        "rbjlowpass",    "rbjhighpass",   "notch",           "passthrough"};

    for (QVLFilterType type = 0; type < names.size(); ++type)
        if (name == names[type])
            return type;
    // An empty or misspelt name ends here too.
    return QVLFilterTypes::passthrough;
}
