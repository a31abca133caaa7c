#pragma once

#include "ui/toolkit/resources/WMDrawingData.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/**
    A popup-menu row that shows a drawing (a choice's drawn label) after the
    row's tick box, in its own drawing while highlighted. A click chooses the
    item. The row itself (highlight, tick, arrow) is WMKLookAndFeel's menu
    row of the item it stands for.

    Message thread only, inside JUCE's menu handling.
*/
class WMKDrawableCustomComponent : public juce::PopupMenu::CustomComponent
{
public:
    /** Copies the item, the drawing shown normally and the one shown while highlighted. */
    WMKDrawableCustomComponent(juce::PopupMenu::Item item, WMDrawingData drawing, WMDrawingData highlightedDrawing);
    ~WMKDrawableCustomComponent() override;

    /**
        The drawing's extent plus the tick box: over the union of its items'
        bounds (items with no width or height skipped), ceil(right) + 16 wide
        and ceil(bottom) high; an empty drawing gives 16 × 0.
    */
    void getIdealSize(int& width, int& height) override;

    /**
        Draws the item's menu row over the component, then the drawing (the
        highlighted one while highlighted) moved 16 px right. Under another
        look-and-feel than WMKLookAndFeel nothing is drawn.
    */
    void paint(juce::Graphics& g) override;

    /** The menu item the row stands for (text, id, enabled, ticked, colour, submenu). */
    juce::PopupMenu::Item mItem;
    WMDrawingData mDrawing;
    WMDrawingData mHighlightedDrawing;
};

} // namespace juce
