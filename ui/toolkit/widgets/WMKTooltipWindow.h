#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/**
    The editor's tooltip window: JUCE's tooltip window (the editor makes it
    without a parent, as a desktop window, with a 700 ms delay) that lets the
    mouse through within 12 pixels of its edges, so a pointer brushing the
    tip's border still reaches what lies beneath.

    Message thread only.
*/
class WMKTooltipWindow : public juce::TooltipWindow
{
public:
    /** A desktop tooltip window showing a tip 700 ms after the pointer rests. */
    WMKTooltipWindow();
    ~WMKTooltipWindow() override;

    /**
        False outside the local bounds reduced by 12 pixels on each side
        (right and bottom ends excluded; a window 24 pixels or less across
        has no inside on that axis); inside, JUCE's standard component hit
        test.
    */
    bool hitTest(int x, int y) override;
};

} // namespace juce
