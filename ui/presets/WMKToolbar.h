#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <map>
#include <memory>
#include <string>

namespace juce
{

/**
    A strip of command buttons: one two-state text button per row of
    buttonLayouts whose group is this toolbar's kind (1 the main toolbar under
    the controls, 2 the banner along the bottom edge), in ascending id order,
    each a child placed at its row's rectangle relative to the toolbar.

    A click on a button changes nothing by itself (click cycling is off); the
    editor connects the buttons' signals to its commands and sets their states
    through the operations here. The toolbar paints nothing of its own.

    Message thread only.
*/
class WMKToolbar : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    /** Makes the buttons of every row of the kind; the bounds come with resized. */
    explicit WMKToolbar(int kind);
    ~WMKToolbar() override;

    /**
        Places every button at its row's truncated rectangle minus the
        toolbar's own position; a button without a row throws
        std::out_of_range("map::at:  key not found").
    */
    void resized() override;

    /** Steps every button's animations; true when any of them changed. */
    bool updateAnimations(bool force) override;

    /** The tooltip of a toolbar button by id; the empty text for an id without one. */
    static std::string tooltipForButton(int id);

    /**
        Sets the menu buttons 12, 13, 15 (when present) and 19 back to state 0
        without animation; 12, 13 or 19 missing throws
        std::out_of_range("map::at:  key not found").
    */
    void resetMenuButtons();

    /**
        With buttons 17 and 18 present: asks windowScaleChoices with these
        values, puts 17 in state 1 when the window can grow and 18 when it can
        shrink (else state 0, where they take no clicks), and sets their
        tooltips to "Zoom: " and the larger (17) or smaller (18) size as a
        factor with one decimal, then "x" ("Zoom: 1.2x"). Otherwise nothing.
    */
    void updateWindowSizeButtons(int currentPercent, int minimumWidth, int maximumWidth, int baseWidth);

    /** The kind of the rows this toolbar holds. */
    int const mKind;
    /** The buttons by id, each also a child of the toolbar. */
    std::map<int, std::shared_ptr<juce::WMKTextButton>> mButtons;
};

/** The banner toolbar along the bottom edge: the buttons 12 to 19 (kind 2). */
class WMKBannerToolbar : public juce::WMKToolbar
{
public:
    WMKBannerToolbar();
    ~WMKBannerToolbar() override;
};

} // namespace juce
