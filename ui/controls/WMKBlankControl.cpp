#include "ui/controls/WMKBlankControl.h"

namespace juce
{

WMKBlankControl::WMKBlankControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment)
    : WMKControl(parameter, index, blankOptions(), std::move(environment))
{
    updateFromParameterState();
}

WMKControl::ControlOptions WMKBlankControl::blankOptions() noexcept
{
    ControlOptions options;
    options.entryMode = entryNone;
    options.gestureHeldMouse = true;
    return options;
}

} // namespace juce
