#include "plugin/state/PresetValueConversion.h"

#include "definitions/ParameterValueMapping.h"

#include <cstdint>

namespace PresetValueConversion
{

float toNormalisedValue(int parameterIndex, float plainValue) noexcept
{
    // A negative index becomes a huge unsigned one, which the map answers with 0.
    return plainToNormalised(static_cast<uint32_t>(parameterIndex), plainValue);
}

float toPlainValue(unsigned index, float normalisedValue) noexcept
{
    constexpr unsigned kParameterCount = 48;
    if (index >= kParameterCount)
        return 0.0f;
    return snapParameterValue(index, normalisedToPlain(index, normalisedValue));
}

} // namespace PresetValueConversion
