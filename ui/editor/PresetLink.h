#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string>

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
} // namespace WMKPresetLink
} // namespace juce
