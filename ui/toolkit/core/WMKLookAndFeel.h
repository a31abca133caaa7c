#pragma once

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/core/WMKColorPalette.h"
#include "ui/toolkit/core/WMKControlLookAndFeelMethods.h"
#include "ui/toolkit/text/WMKParagraph.h"
#include "ui/toolkit/text/WMKParagraphCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace juce
{

/**
    The plug-in's one look-and-feel: the theme colours (base colours plus a
    light or a dark set) in a palette mirrored into JUCE's colour table,
    tooltips and popup-menu rows measured and drawn with the 2-D layer, the
    text buttons' font and the parameter controls' colours. Every other
    look-and-feel method is LookAndFeel_V4's. Shared by the process through WMKLookAndFeelWrapper.

    Threads: made, themed and destroyed on the message thread, where the
    tooltip and menu paragraph caches and JUCE's colour table are used
    (no lock). Painters on the render thread read `mPalette` while the
    message thread applies a theme: its colours change by atomic stores and
    its set of ids never changes. `mTheme` and `mScalePercent` are atomics,
    readable anywhere.
*/
class WMKLookAndFeel : public juce::LookAndFeel_V4, public WMKControlLookAndFeelMethods
{
public:
    /** Theme 2 (light colours), scale 100 %, the palette copied into JUCE's colour table. */
    WMKLookAndFeel();
    ~WMKLookAndFeel() override;

    /**
        Applies a theme: 1 the dark colours, any other value the light ones.
        Stores it in `mTheme`, stores the theme's colours into the palette's
        entries (the base colours stay) and copies the palette into JUCE's
        colour table. Message thread.
    */
    void setTheme(int theme);

    /**
        The theme colours as (colour id, ARGB) pairs: without a theme the base
        colours, with one the colours of that theme (1 dark, else light).
    */
    static std::vector<std::pair<std::int32_t, std::uint32_t>> getThemeColours(std::optional<int> theme);

    /**
        The tinted accent of a theme (1 dark, else light): the theme's accent
        hue with its saturation capped (0.8 dark, 0.4 light), full brightness
        and alpha 140.
    */
    static std::uint32_t accentTint(int theme);

    /** A plain font of the default typeface, 0.7 of the button's height. */
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

    /**
        Where the tooltip of `text` goes: its size is the text's laid-out
        size plus margins; it sits below right of the pointer, or left of
        and above it where it would pass the parent area's right or bottom
        edge. The parent area is divided by the window scale (`mScalePercent`;
        0 or below counts as 100 %). Message thread; throws nothing (text
        that cannot be laid out measures as the margins alone).
    */
    juce::Rectangle<int> getTooltipBounds(juce::String const& text, juce::Point<int> pointerPosition,
                                          juce::Rectangle<int> parentArea) override;

    /** Fills the tooltip with the theme's tooltip background and draws its text at (5, 1). Message thread; throws nothing. */
    void drawTooltip(juce::Graphics& g, juce::String const& text, int width, int height) override;

    /**
        The placement rule of getTooltipBounds for a tooltip of `size`:
        the parent area divided by scalePercent / 100 (rounded outwards,
        saturated to int; 0 or below counts as 100), the pointer clamped into
        it, the tooltip at (pointer + (8, 18)), moved to (pointer x − width
        − 8) when it passes the right edge and to (pointer y − height − 8)
        when it passes the bottom, each axis on its own.
    */
    static juce::Rectangle<int> placeTooltip(juce::Point<int> size, juce::Point<int> pointerPosition,
                                             juce::Rectangle<int> parentArea, int scalePercent);

    /**
        Draws a popup-menu row (drawMenuRow, not a header) with the 2-D layer
        over the graphics' clip size from (0, 0). Message thread; throws
        nothing (a row that fails to draw stays blank).
    */
    void drawPopupMenuItemWithOptions(juce::Graphics& g, juce::Rectangle<int> const& area, bool isHighlighted,
                                      juce::PopupMenu::Item const& item,
                                      juce::PopupMenu::Options const& options) override;

    /** The size of a popup-menu row (measureMenuRow, not a header). Message thread; throws nothing. */
    void getIdealPopupMenuItemSizeWithOptions(juce::String const& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight,
                                              juce::PopupMenu::Options const& options) override;

    /** Where the parts of a popup-menu row go, in the row's coordinates (see menuRowLayout). */
    struct MenuRowLayout
    {
        /** The row inside a 1-pixel margin. */
        juce::Rectangle<int> inner;
        /** p = min(row width / 20, 5), integer division. */
        int padding = 0;
        /** a = max(inner width − 2p, 0). */
        int available = 0;
        /** l = inner x + p. */
        int left = 0;
        /** k: 4 for a header, 14 otherwise, at most a. */
        int tickWidth = 0;
        /** What is left for the icon after the tick box and the arrow. */
        int remaining = 0;
        /** Where the text starts: l + k. */
        int textX = 0;
        SkRect tickBox;
        /** Empty without an arrow. */
        SkRect arrowBox;
        /** Empty without an icon. */
        SkRect iconBox;
    };

    /**
        The geometry of a row over `area`: the tick box (l − 2) to (l + k − 2);
        the arrow, min(r, 16) wide, at the right end l + a; the icon,
        min(r, 16 beside an arrow, else 30) wide, ending where r ends; every
        box the inner rectangle's height.
    */
    static MenuRowLayout menuRowLayout(juce::Rectangle<int> const& area, bool header, bool arrow, bool icon);

    /**
        Draws one popup-menu row in `area` (integer pixels), its parts placed
        by menuRowLayout: a separator as a faint line and nothing else;
        otherwise the highlight (enabled items only), a tick when ticked, the
        submenu arrow when the submenu has something besides separators (or
        the item's id is 0), the row's icon just left of the arrow, and the
        text after the tick box: a header's in the heavier font id 2 placed
        4 px down, others in font id 0, 2 px down. A disabled row's colour
        has half its alpha. Colours come from the palette (a missing id reads
        as 0). Message thread.
    */
    void drawMenuRow(SkCanvas* canvas, juce::Rectangle<int> const& area, bool highlighted,
                     juce::PopupMenu::Item const& item, juce::PopupMenu::Options const& options, bool header);

    /**
        The size of a row of `text`: a separator 50 × 8; otherwise the text's
        laid-out size (a missing or empty text 0 × 0), its height truncated
        plus 7 for a header or 4 for other rows, its longest line truncated
        plus 34, then plus 30 for a row with an icon or plus the options'
        minimum width for one without. The standard height is not used.
        Message thread.
    */
    void measureMenuRow(juce::String const& text, bool separator, int standardHeight, int& width, int& height,
                        juce::PopupMenu::Options const& options, bool header);

    /**
        The UTF-8 glyph (font id 3) of the icon that a row of `text` shows,
        empty for none; headers never have one. Exactly "Language",
        "MIDI Learn", "Diagnostics", "Preferences" and "Reset Meters", texts
        ending in "Manual" and texts starting with "Copy as URL" have one.
    */
    static std::string getMenuItemIcon(std::string const& text, bool header);

    /**
        Draws single-line glyph text (ticks, arrows, icons) in font id 3 at
        `size`, from its nominal advances: centred across `box`, with the
        font's cap height centred down it.
    */
    static void drawTextLine(SkCanvas* canvas, char const* text, std::uint32_t colour, SkRect box, float size);

    /**
        The ARGB colour of the control of a parameter: its accent colour of the
        theme applied last (dark when `mTheme` is 1, else light), from the
        installed WMKToolkitSettings::controlColours. Throws
        std::out_of_range("array::at") for an index outside that table, and
        std::logic_error while no toolkit settings are installed. Any thread.
    */
    std::uint32_t getControlColour(int parameterIndex) const;

    /** getControlColour of the control's parameter index. */
    std::uint32_t getControlColour(Control const& control) const override;

    /**
        Opaque ARGB of colour components: each 0 at or below 0, 255 at or
        above 1, else component × 255 rounded half to even.
    */
    static std::uint32_t controlColourFromComponents(float red, float green, float blue) noexcept;

    /**
        The cached paragraph of `text` in the look-and-feel's text style (font
        id 0, size 14, left-justified, no outline) in `colour`. Message thread.
    */
    static WMKParagraph* getCachedParagraph(WMKParagraphCache& cache, std::string const& text, std::uint32_t colour);

    /** The theme applied last: 1 dark, any other value light. */
    std::atomic<int> mTheme{ 2 };
    /** The window size in percent; the editor writes the user's scale here. */
    std::atomic<int> mScalePercent{ 100 };
    /** Laid-out tooltip texts: the measured and the drawn style of the current tip. */
    WMKParagraphCache mTooltipParagraphs{ 2 };
    /** Laid-out popup-menu item texts. */
    WMKParagraphCache mMenuParagraphs{ 20 };
    /** The theme colours by colour id; its ids are fixed, its colours change atomically. */
    juce::WMKColorPalette mPalette;

private:
    /** Sets every palette entry, in palette order, as a JUCE colour of this look-and-feel. */
    void copyPaletteToJuce();
};

} // namespace juce
