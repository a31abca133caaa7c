#pragma once

#include "ui/controls/WMKControl.h"

namespace juce
{

/**
    The control of kind 11: the control base with nothing added, built with no
    typed entry and a mouse gesture held from press to release. Message thread.
*/
class WMKBlankControl : public juce::WMKControl
{
public:
    WMKBlankControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment = {});

    /** The options every blank control is built with. */
    static ControlOptions blankOptions() noexcept;
};

} // namespace juce
