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
    The strip at the editor's right-hand edge: one text button per
    buttonLayouts row of group 0, each with its label as tooltip, drawn in
    white at its row's size without drop shadow:
    - 0 "Advanced Controls": the symbols font's glyph U+E118, two states on a
      circle (dark while the pane is open); a click steps its state;
    - 2 "Show Plugin Options" and 3 "Get Current Settings": the letters "D"
      and "A" of the plug-in symbols font (font 6), one state on a rounded
      rectangle, the pointing hand while hovered.
    The strip takes no clicks itself; its buttons do. Its colours do not
    follow the theme. The editor sets button 0's state to follow the pane.

    Message thread only.
*/
class WMKTaskButtons : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    WMKTaskButtons();
    ~WMKTaskButtons() override;

    /**
        Makes, styles and adds the button of id from its buttonLayouts row as
        the strip's last child; an id without a row throws
        std::out_of_range("map::at:  key not found").
    */
    void buildButtons(int id);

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
