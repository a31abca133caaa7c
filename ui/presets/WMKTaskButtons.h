#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace juce
{

/**
    The strip at the editor's right-hand edge: one two-state text button per
    buttonLayouts row of group 0 (the ids 0 "Advanced Controls", 2 "Show
    Plugin Options" and 3 "Get Current Settings"), each with its label as
    tooltip. The strip takes no clicks itself; its buttons do, and a click
    changes nothing until the editor connects a command (click cycling off).
    The editor sets button 0's state to follow the advanced pane.

    Message thread only.
*/
class WMKTaskButtons : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    WMKTaskButtons();
    ~WMKTaskButtons() override;

    /**
        Places every button at its row's truncated rectangle, only x made
        relative to the strip (which sits at y 0): with the strip at
        (404, 0), button 3 at (0, 0, 62, 62).
    */
    void resized() override;

    /** Steps every button's animations; returns false (each button marks its own painter dirty). */
    bool updateAnimations(bool force) override;

    /** The label and tooltip of a task button; the empty text for any other id. */
    static juce::String label(int id);

    /** The buttons by id, each also a child of the strip. */
    std::map<int, std::shared_ptr<juce::WMKTextButton>> mButtons;
};

} // namespace juce
