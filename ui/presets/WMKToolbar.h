#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/text/WMKTextStyle.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <cstdint>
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

    Each button is styled by its id (addButton): glyph or text, font, colours
    per state, shape, outline, whether a click steps its state, and whether
    state 0 takes clicks at all. Colours drawn from the theme's foreground F
    (colour id 0x3000005) follow a theme change; the banner's glyphs are white
    in both themes. Button 19's blink runs once per second and repeats until
    it is finished (the MIDI-learn pulse). The editor connects the buttons'
    signals to its commands and sets their states through the operations
    here. The toolbar paints nothing of its own.

    Message thread only.
*/
class WMKToolbar : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    /** The theme's foreground colour, F. */
    static constexpr std::int32_t foregroundColourId = 0x3000005;

    /** Makes and styles the buttons of every row of the kind; the bounds come with resized. */
    explicit WMKToolbar(int kind);
    ~WMKToolbar() override;

    /**
        Restyles every button of the kind with the new theme's F: no button is
        made or added again, no state changes, and every tooltip is written
        again from tooltipForButton (so the window-size buttons read "Zoom"
        until the next updateWindowSizeButtons).
    */
    void lookAndFeelChanged() override;

    /**
        Places every button at its row's truncated rectangle minus the
        toolbar's own position; a button without a row throws
        std::out_of_range("map::at:  key not found").
    */
    void resized() override;

    /** Steps every button's animations, each of them whatever the others report; true when any changed. */
    bool updateAnimations(bool force) override;

    /** The tooltip of a toolbar button by id; the empty text for an id without one. */
    static std::string tooltipForButton(int id);

    /**
        Makes the two-state button of id when mButtons has none, then styles
        it by id with the current F, sets its tooltip from tooltipForButton
        and, when it is not yet a child, adds it visible as the last child.
        Calling it again only restyles.
    */
    void addButton(int id);

    /**
        Sets the menu buttons 12, 13, 15 (when present) and 19 back to state 0
        without animation; 12, 13 or 19 missing throws
        std::out_of_range("map::at:  key not found").
    */
    void resetMenuButtons();

    /**
        With buttons 17 and 18 present: asks windowScaleChoices with these
        values (a negative width counts as 0), puts 17 in state 1 when the
        window can grow and 18 when it can shrink (else state 0, where they
        take no clicks), and sets their tooltips to "Zoom: " and the larger
        (17) or smaller (18) size as a factor with one decimal, then "x"
        ("Zoom: 1.2x"). Otherwise nothing.
    */
    void updateWindowSizeButtons(int currentPercent, int minimumWidth, int maximumWidth, int baseWidth);

    /** F as the toolbar's scaffold finds it now. */
    std::uint32_t foregroundColour() const;

    /** A centred text style with the toolbars' plain second colour and no outline. */
    static juce::WMKTextStyle centredStyle(int fontId, std::uint32_t colour, float size);

    /** The kind of the rows this toolbar holds. */
    int const mKind;
    /** The buttons by id, each also a child of the toolbar. */
    std::map<int, std::shared_ptr<juce::WMKTextButton>> mButtons;

private:
    /** Applies the styling table's row of id to button with the foreground F. */
    static void styleButton(juce::WMKTextButton& button, int id, std::uint32_t foreground);
};

/** The banner toolbar along the bottom edge: the buttons 12 to 19 (kind 2). */
class WMKBannerToolbar : public juce::WMKToolbar
{
public:
    WMKBannerToolbar();
    ~WMKBannerToolbar() override;
};

} // namespace juce
