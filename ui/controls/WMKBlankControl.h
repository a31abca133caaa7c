#pragma once

#include "ui/controls/WMKControl.h"

namespace juce
{

/**
    The control of kind 11: the control base with nothing added, built with no
    typed entry and a mouse gesture held from press to release; a record with
    a `tapFactor` also takes tap tempo, from a click as from the T key.
    Message thread.
*/
class WMKBlankControl : public juce::WMKControl
{
public:
    WMKBlankControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment = {});

    /** The options a blank control over this record is built with. */
    static ControlOptions blankOptions(WMKParameterDefinition const& definition) noexcept;
};

} // namespace juce
