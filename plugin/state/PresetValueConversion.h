#pragma once

/**
    Conversions between the plain values that preset files hold and the
    normalised values the preset store keeps (any thread; pure functions).
    They are the host parameters' own maps, so a preset, the host and the
    controls always agree on a value.
*/
namespace PresetValueConversion
{

/** Plain to normalised, neither clamped nor snapped; an index outside 0..47 (negative included) gives 0. */
float toNormalisedValue(int parameterIndex, float plainValue) noexcept;

/** Normalised to plain, snapped to the parameter's step grid and clamped to its range; an index above 47 gives 0. */
float toPlainValue(unsigned index, float normalisedValue) noexcept;

} // namespace PresetValueConversion
