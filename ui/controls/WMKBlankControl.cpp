/*
 * Derives the base control's options from the parameter's record, then reads the parameter's flags
 * once so that the control starts out matching them.
 */
#include "ui/controls/WMKBlankControl.h"

#include "definitions/DefinitionTables.h"

namespace juce
{

WMKBlankControl::WMKBlankControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment)
    : WMKControl(parameter, index, blankOptions(parameterDefinitions.at(index)), std::move(environment))
{
    updateFromParameterState();
}

// Static because the constructor calls it before the base exists.
WMKControl::ControlOptions WMKBlankControl::blankOptions(WMKParameterDefinition const& definition) noexcept
{
    ControlOptions options;
    options.entryMode = entryNone;
    options.gestureHeldMouse = true;
    setTapOptions(options, definition);
    return options;
}

} // namespace juce
