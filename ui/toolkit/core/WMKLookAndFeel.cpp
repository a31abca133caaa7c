/*
 * Supplies the colours, sizes and drawing of tooltips and popup menu rows, painted with Skia
 * inside JUCE's callbacks. The colours live in mPalette, which the constructor fills and setTheme
 * partly overwrites; after either, copyPaletteToJuce hands them to JUCE's own colour table. A
 * tooltip or menu row is measured in one call and drawn in another, and both take their text from
 * the same paragraph cache in the same font and size, so the margins in one must match the offsets
 * in the other. The JUCE callbacks for tooltips and menu rows catch whatever the layout or drawing
 * throws.
 */
#include "ui/toolkit/core/WMKLookAndFeel.h"

#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "ui/toolkit/core/WMKToolkitSettings.h"
#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace juce
{

namespace
{

using ColourTable = std::vector<std::pair<std::int32_t, std::uint32_t>>;

/** A grey of brightness g: every channel g × 255 rounded half to even, opaque. */
std::uint32_t grey(float brightness)
{
    return juce::Colour(0.0f, 0.0f, brightness, static_cast<juce::uint8>(255)).getARGB();
}

std::uint32_t hsb(float hue, float saturation, float brightness, juce::uint8 alpha)
{
    return juce::Colour(hue, saturation, brightness, alpha).getARGB();
}

/** A component 0 to 1 as a byte: clamped, else × 255 rounded half to even. */
std::uint32_t componentByte(float component) noexcept
{
    // The clamp keeps the result within one byte, so that controlColourFromComponents can shift it
    // into place without touching the next channel. 0.5 gives 127.5, which rounds to the even 128.
    if (component <= 0.0f)
        return 0;
    if (component >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(std::nearbyint(component * 255.0f));
}

/** x / s rounded by `round`, saturated to the int range. */
template <typename Round>
int scaledEdge(int x, double s, Round round)
{
    double const scaled = round(static_cast<double>(x) / s);
    if (scaled <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (scaled >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(scaled);
}

/** The coordinate clamped into [start, end]: below the start it becomes the start. */
int clampInto(int coordinate, int start, int end)
{
    if (coordinate < start)
        return start;
    return std::min(coordinate, end);
}

/** The palette's colour of id, transparent black when it has none. */
std::uint32_t colourOr0(WMKColorPalette const& palette, std::int32_t id)
{
    return palette.find(id).value_or(0u);
}

/** True for a paragraph with text, laid out. */
bool hasLayout(WMKParagraph const* paragraph)
{
    return paragraph != nullptr && !paragraph->mEmpty && paragraph->mParagraph != nullptr;
}

/** The colour with its alpha multiplied by factor, rounded half to even and capped at 255. */
std::uint32_t withAlphaScaled(std::uint32_t colour, float factor)
{
    // A factor above 1 could carry the alpha past a byte, hence the cap. Half of 0xd9 (217) is
    // 108.5, which rounds to the even 108, 0x6c.
    float const alpha = std::nearbyint(static_cast<float>(colour >> 24) * factor);
    auto const byte = static_cast<std::uint32_t>(std::min(alpha, 255.0f));
    return (colour & 0x00ffffffu) | byte << 24;
}

/** True when the row of item shows a submenu arrow: a submenu with something besides separators, or item id 0. */
bool menuRowWantsArrow(juce::PopupMenu::Item const& item)
{
    if (item.subMenu == nullptr)
        return false;
    if (item.itemID == 0)
        return true;
    for (juce::PopupMenu::MenuItemIterator entries(*item.subMenu); entries.next();)
        if (!entries.getItem().isSeparator)
            return true;
    return false;
}

/** The style of a header row's text: font id 2, left-justified, no outline, size 14. */
WMKTextStyle menuHeaderStyle(std::uint32_t colour)
{
    return WMKTextStyle(2, colour, 0, 0xff111111, 0, 14.0f);
}

/** The glyph box of a row: from left to right, the row's inner top to its inner bottom. */
SkRect menuGlyphBox(int left, int right, juce::Rectangle<int> const& inner)
{
    return SkRect::MakeLTRB(static_cast<float>(left), static_cast<float>(inner.getY()), static_cast<float>(right),
                            static_cast<float>(inner.getBottom()));
}

ColourTable initialPalette()
{
    // The two tables have no id in common, so the order of joining them does not decide a colour.
    // Theme 2 stands for light here, as any number but 1 does.
    ColourTable entries = WMKLookAndFeel::getThemeColours(std::nullopt);
    ColourTable const light = WMKLookAndFeel::getThemeColours(2);
    entries.insert(entries.end(), light.begin(), light.end());
    return entries;
}

} // namespace

WMKLookAndFeel::WMKLookAndFeel()
    : mPalette(initialPalette())
{
    copyPaletteToJuce();
}

WMKLookAndFeel::~WMKLookAndFeel() = default;

// Without a theme the table holds the colours that stay the same in both looks; with one, those
// that change, dark for 1 and light for any other number. Both looks list the same ids, and
// setTheme relies on this: it overwrites entries and removes none, so an id listed for one look
// alone would keep its old colour after a switch.
std::vector<std::pair<std::int32_t, std::uint32_t>> WMKLookAndFeel::getThemeColours(std::optional<int> theme)
{
    if (!theme.has_value())
        return {
            { 0x3000001, 0xffc32266 },
            { 0x3000002, 0xff6c1339 },
            { 0x3000003, 0xf2ffffff },
            { 0x3000004, 0xbfffffff },
            { juce::ToggleButton::tickColourId, 0xffffffff },
            { juce::TextEditor::outlineColourId, 0xffcf4e84 },
            { juce::TextEditor::focusedOutlineColourId, 0xffffffff },
            { juce::TextEditor::textColourId, 0xffffffff },
            { juce::TextEditor::highlightColourId, hsb(0.5472222f, 0.67f, 0.78f, 102) },
        };

    bool const dark = *theme == 1;
    std::uint32_t const text = dark ? 0xd9ffffff : 0xd9000000;
    return {
        { 0x3000005, text },
        { 0x3000006, dark ? grey(0.05f) : grey(0.95f) },
        { 0x300000b, dark ? 0xff1a1a1a : 0xfff7f7f7 },
        { 0x3000007, accentTint(*theme) },
        { 0x3000008, dark ? grey(0.225f) : grey(0.95f) },
        { 0x3000009, dark ? grey(0.165f) : grey(0.95f) },
        { juce::PopupMenu::textColourId, text },
        { juce::PopupMenu::highlightedTextColourId, text },
        { juce::PopupMenu::highlightedBackgroundColourId,
          dark ? hsb(0.5972222f, 0.75f, 1.0f, 166) : hsb(0.5972222f, 0.8f, 1.0f, 76) },
        { juce::PopupMenu::backgroundColourId, dark ? grey(0.165f) : grey(0.95f) },
        { juce::TooltipWindow::backgroundColourId, dark ? grey(0.22f) : grey(0.95f) },
        { juce::TooltipWindow::textColourId, text },
        { juce::ScrollBar::trackColourId, dark ? 0x26ffffff : 0x26000000 },
        { juce::ScrollBar::thumbColourId, dark ? grey(0.65f) : grey(0.45f) },
    };
}

std::uint32_t WMKLookAndFeel::accentTint(int theme)
{
    bool const dark = theme == 1;
    juce::Colour const accent = dark ? juce::Colour(152, 27, 79) : juce::Colour(195, 34, 102);
    // Keeps the accent's hue at full brightness and caps its saturation. Both caps take effect:
    // the dark accent has (152 - 27) / 152, about 0.82, cut to 0.8, and the light one (195 - 34) /
    // 195, about 0.83, cut to 0.4. The alpha of 140 is about 55 percent.
    float const saturation = std::min(accent.getSaturation(), dark ? 0.8f : 0.4f);
    return hsb(accent.getHue(), saturation, 1.0f, 140);
}

void WMKLookAndFeel::setTheme(int theme)
{
    // The theme number is kept as well as the colours because getControlColour picks its column by
    // it. The palette must be complete before copyPaletteToJuce reads it. Entries from the table
    // without a theme are left alone.
    mTheme.store(theme);
    for (auto const& [id, colour] : getThemeColours(theme))
        mPalette.store(id, colour);
    copyPaletteToJuce();
}

void WMKLookAndFeel::copyPaletteToJuce()
{
    // JUCE's own widgets look colours up in the look-and-feel by id, so a palette change reaches
    // them only after this copy; the drawing code here reads mPalette directly.
    for (auto const& [id, colour] : mPalette.entries())
        setColour(id, juce::Colour(colour));
}

juce::Font WMKLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(static_cast<float>(buttonHeight) * 0.7f);
}

WMKParagraph* WMKLookAndFeel::getCachedParagraph(WMKParagraphCache& cache, std::string const& text,
                                                 std::uint32_t colour)
{
    return cache.get(text, WMKTextStyle(0, colour, 0, 0xff111111, 0, 14.0f));
}

// Places the tip right of and below the pointer, and flips it to the other side on an axis where
// it would pass the parent's edge. With 150 percent, a parent of 1000 by 800 at 0, 0 becomes 667
// by 534 after rounding outwards. A tip of 100 by 20 with the pointer at 650, 100 would end at
// 758, beyond 667, so x becomes 650 - 100 - 8 = 542; y is 118 and stays.
juce::Rectangle<int> WMKLookAndFeel::placeTooltip(juce::Point<int> size, juce::Point<int> pointerPosition,
                                                  juce::Rectangle<int> parentArea, int scalePercent)
{
    // A stored scale of 0 would divide 0 by 0 below.
    double const s = scalePercent > 0 ? scalePercent * 0.01 : 1.0;
    auto const floorOf = [](double v) { return std::floor(v); };
    auto const ceilOf = [](double v) { return std::ceil(v); };
    int const left = scaledEdge(parentArea.getX(), s, floorOf);
    int const top = scaledEdge(parentArea.getY(), s, floorOf);
    int const right = scaledEdge(parentArea.getX() + parentArea.getWidth(), s, ceilOf);
    int const bottom = scaledEdge(parentArea.getY() + parentArea.getHeight(), s, ceilOf);

    // The pointer is not divided by the scale, so it has to come in the same units as the scaled
    // edges.
    int const pointerX = clampInto(pointerPosition.x, left, right);
    int const pointerY = clampInto(pointerPosition.y, top, bottom);

    int x = pointerX + 8;
    int y = pointerY + 18;
    if (x + size.x > right)
        x = pointerX - size.x - 8;
    if (y + size.y > bottom)
        y = pointerY - size.y - 8;
    return { x, y, size.x, size.y };
}

juce::Rectangle<int> WMKLookAndFeel::getTooltipBounds(juce::String const& text, juce::Point<int> pointerPosition,
                                                      juce::Rectangle<int> parentArea)
{
    // Margins of 5 at the left and right and 1 above and below, which drawTooltip matches by
    // painting the text at 5, 1.
    juce::Point<int> size{ 10, 2 };
    // Called from JUCE's tooltip timer: a failure to lay the text out leaves the bare margins.
    try
    {
        WMKParagraph const* const paragraph = getCachedParagraph(mTooltipParagraphs, text.toStdString(), 0);
        // Text without a layout keeps the bare margins. Otherwise the sums are cut to whole
        // pixels: a longest line of 120.6 gives a width of 130.
        if (hasLayout(paragraph))
            size = { static_cast<int>(paragraph->mParagraph->getLongestLine() + 10.0f),
                     static_cast<int>(paragraph->mParagraph->getHeight() + 2.0f) };
    }
    catch (...)
    {
    }
    return placeTooltip(size, pointerPosition, parentArea, mScalePercent.load());
}

void WMKLookAndFeel::drawTooltip(juce::Graphics& g, juce::String const& text, int width, int height)
{
    auto const fullWidth = static_cast<float>(width);
    auto const fullHeight = static_cast<float>(height);
    // Called from JUCE's painting: a failure to lay the text out leaves the tip without it.
    try
    {
        drawSkiaIntoGraphics(
            g,
            [&](SkCanvas* canvas) {
                SkPaint background;
                background.setAntiAlias(true);
                background.setColor(colourOr0(mPalette, juce::TooltipWindow::backgroundColourId));
                canvas->drawRect(SkRect::MakeWH(fullWidth, fullHeight), background);

                WMKParagraph* const paragraph = getCachedParagraph(
                    mTooltipParagraphs, text.toStdString(), colourOr0(mPalette, juce::TooltipWindow::textColourId));
                if (hasLayout(paragraph))
                    paragraph->mParagraph->paint(canvas, 5.0f, 1.0f);
            },
            { 0.0f, 0.0f, fullWidth, fullHeight });
    }
    catch (...)
    {
    }
}

// Tries the whole text first, then its ending, then its beginning; the comparison is
// case-sensitive, and an empty result means no icon. "User Manual" gets its glyph by the ending,
// "Copy as URL (short)" by the beginning. drawMenuRow and measureMenuRow must pass the same text
// and header flag, or the measured width will not allow for the icon that is drawn.
std::string WMKLookAndFeel::getMenuItemIcon(std::string const& text, bool header)
{
    if (header)
        return {};
    static constexpr std::pair<char const*, char const*> kExact[] = {
        { "Language", "\uE11C" },    { "MIDI Learn", "\uE120" },   { "Diagnostics", "\uE11E" },
        { "Preferences", "\uE104" }, { "Reset Meters", "\uE11F" },
    };
    for (auto const& [name, glyph] : kExact)
        if (text == name)
            return glyph;
    std::string_view const view(text);
    if (view.ends_with("Manual"))
        return "\uE11B";
    if (view.starts_with("Copy as URL"))
        return "\uE11D";
    return {};
}

void WMKLookAndFeel::drawTextLine(SkCanvas* canvas, char const* text, std::uint32_t colour, SkRect box, float size)
{
    WMKTextStyle const style(3, colour, 1, 0xff111111, 0, size);
    std::size_t const length = std::strlen(text);
    float const advance = style.font.measureText(text, length, SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    float const x = box.left() + (box.width() - advance) * 0.5f;
    // Skia places text by its baseline, and y grows downwards: half a capital's height below the
    // middle of the box centres capitals. With a top of 1, a height of 20 and a cap height of 10
    // the baseline is at 1 + 10 + 5 = 16.
    float const y = box.top() + box.height() * 0.5f + metrics.fCapHeight * 0.5f;
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    canvas->drawSimpleText(text, length, SkTextEncoding::kUTF8, x, y, style.font, paint);
}

// Divides a row from left to right into tick, text, icon and arrow; widths are capped by what is
// left, so a narrow row shrinks its boxes towards 0 and not below. A plain row of 200 by 22 at 0,
// 0 has the inner box 1, 1, 198, 20, padding 5 and 188 available: the tick takes 4 to 18, the text
// starts at 20 and an icon takes 164 to 194. With an arrow at 178 to 194, the icon narrows to 16
// and takes 162 to 178.
WMKLookAndFeel::MenuRowLayout WMKLookAndFeel::menuRowLayout(juce::Rectangle<int> const& area, bool header,
                                                             bool arrow, bool icon)
{
    MenuRowLayout layout;
    layout.inner = { area.getX() + 1, area.getY() + 1, std::max(area.getWidth() - 2, 0),
                     std::max(area.getHeight() - 2, 0) };
    layout.padding = std::min(area.getWidth() / 20, 5);
    layout.available = std::max(layout.inner.getWidth() - 2 * layout.padding, 0);
    layout.left = layout.inner.getX() + layout.padding;
    layout.tickWidth = std::min(layout.available, header ? 4 : 14);
    layout.tickBox = menuGlyphBox(layout.left - 2, layout.left + layout.tickWidth - 2, layout.inner);
    layout.remaining = layout.available - layout.tickWidth;
    int const end = layout.left + layout.available;
    if (arrow)
    {
        int const width = std::min(layout.remaining, 16);
        layout.arrowBox = menuGlyphBox(end - width, end, layout.inner);
        layout.remaining -= width;
    }
    layout.textX = layout.left + layout.tickWidth;
    if (icon)
    {
        int const width = std::min(layout.remaining, arrow ? 16 : 30);
        int const iconEnd = layout.textX + layout.remaining;
        layout.iconBox = menuGlyphBox(iconEnd - width, iconEnd, layout.inner);
    }
    return layout;
}

// Draws back to front: the highlight first, then tick, arrow, icon and text over it. The positions
// come from menuRowLayout, called with the same arrow and icon answers that later decide what is
// drawn, so those two boxes are set exactly when they are used.
void WMKLookAndFeel::drawMenuRow(SkCanvas* canvas, juce::Rectangle<int> const& area, bool highlighted,
                                 juce::PopupMenu::Item const& item, juce::PopupMenu::Options const&, bool header)
{
    bool const arrow = menuRowWantsArrow(item);

    if (item.isSeparator)
    {
        auto const text = mPalette.find(juce::PopupMenu::textColourId);
        SkPaint line;
        line.setAntiAlias(true);
        line.setStyle(SkPaint::kStroke_Style);
        line.setStrokeWidth(1.0f);
        line.setColor(text.has_value() ? (*text & 0x00ffffffu) | 0x26000000u : 0x26000000u);
        canvas->drawLine(10.0f, 5.0f, static_cast<float>(area.getWidth() - 10), 5.0f, line);
        return;
    }

    std::uint32_t const itemColour = item.colour.getARGB();
    // A fully transparent black item colour, JUCE's default, means that the item has none of its
    // own.
    std::uint32_t const base = itemColour != 0 ? itemColour : colourOr0(mPalette, juce::PopupMenu::textColourId);

    std::string const text = item.text.toStdString();
    std::string const icon = getMenuItemIcon(text, header);
    MenuRowLayout const layout = menuRowLayout(area, header, arrow, !icon.empty());

    std::uint32_t textColour = 0;
    // A disabled row gets no highlight under the pointer, and its text has half the alpha, 108 for
    // 217. On a highlighted row the palette's colour replaces even the item's own.
    if (highlighted && item.isEnabled)
    {
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(colourOr0(mPalette, juce::PopupMenu::highlightedBackgroundColourId));
        canvas->drawRect(SkRect::MakeXYWH(static_cast<float>(layout.inner.getX()),
                                          static_cast<float>(layout.inner.getY()),
                                          static_cast<float>(layout.inner.getWidth()),
                                          static_cast<float>(layout.inner.getHeight())),
                         fill);
        textColour = colourOr0(mPalette, juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColour = withAlphaScaled(base, item.isEnabled ? 1.0f : 0.5f);
    }

    if (item.isTicked)
        drawTextLine(canvas, "\u2714", textColour, layout.tickBox, 16.0f);
    if (arrow)
        drawTextLine(canvas, "\uE238", textColour, layout.arrowBox, 16.0f);
    if (!icon.empty())
        drawTextLine(canvas, icon.c_str(), withAlphaScaled(textColour, 0.75f), layout.iconBox, 14.0f);

    WMKParagraph* const paragraph = header ? mMenuParagraphs.get(text, menuHeaderStyle(textColour))
                                           : getCachedParagraph(mMenuParagraphs, text, textColour);
    // The offsets 4 and 2 go with the 7 and 4 that measureMenuRow adds to the text's height;
    // change them together.
    if (hasLayout(paragraph))
        paragraph->mParagraph->paint(canvas, static_cast<float>(layout.textX),
                                     static_cast<float>(area.getY() + (header ? 4 : 2)));
}

// Reports the size a row needs, from a paragraph in the font and size that drawMenuRow uses; the
// colour does not affect it. A plain row with an icon and text 80.4 wide and 17 high comes to 80 +
// 34 + 30 = 144 by 17 + 4 = 21.
void WMKLookAndFeel::measureMenuRow(juce::String const& text, bool separator, int, int& width, int& height,
                                    juce::PopupMenu::Options const& options, bool header)
{
    if (separator)
    {
        width = 50;
        height = 8;
        return;
    }
    std::string const utf8 = text.toStdString();
    std::uint32_t const colour = colourOr0(mPalette, juce::PopupMenu::textColourId);
    WMKParagraph const* const paragraph = header ? mMenuParagraphs.get(utf8, menuHeaderStyle(colour))
                                                 : getCachedParagraph(mMenuParagraphs, utf8, colour);
    int textWidth = 0;
    int textHeight = 0;
    // An empty text lays out as one empty line; it counts as no text.
    if (!utf8.empty() && hasLayout(paragraph))
    {
        textWidth = static_cast<int>(paragraph->mParagraph->getLongestLine());
        textHeight = static_cast<int>(paragraph->mParagraph->getHeight());
    }
    // For a row with text, width and height are first written here, after the layout, so a layout
    // that throws leaves the caller's values untouched.
    height = textHeight + (header ? 7 : 4);
    width = textWidth + 34;
    width += getMenuItemIcon(utf8, header).empty() ? options.getMinimumWidth() : 30;
}

void WMKLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, juce::Rectangle<int> const& area,
                                                  bool isHighlighted, juce::PopupMenu::Item const& item,
                                                  juce::PopupMenu::Options const& options)
{
    auto const clip = g.getClipBounds();
    // Called from JUCE's painting: a row that fails to draw stays blank.
    try
    {
        drawSkiaIntoGraphics(
            g, [&](SkCanvas* canvas) { drawMenuRow(canvas, area, isHighlighted, item, options, false); },
            { 0.0f, 0.0f, static_cast<float>(clip.getWidth()), static_cast<float>(clip.getHeight()) });
    }
    catch (...)
    {
    }
}

void WMKLookAndFeel::getIdealPopupMenuItemSizeWithOptions(juce::String const& text, bool isSeparator,
                                                          int standardMenuItemHeight, int& idealWidth,
                                                          int& idealHeight, juce::PopupMenu::Options const& options)
{
    // Called from JUCE's menu layout: a text that cannot be laid out leaves the sizes as JUCE passed them.
    try
    {
        measureMenuRow(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight, options, false);
    }
    catch (...)
    {
    }
}

std::uint32_t WMKLookAndFeel::controlColourFromComponents(float red, float green, float blue) noexcept
{
    // Red 1, green 0.5 and blue 0 give 0xffff8000; the alpha is always full.
    return 0xff000000u | componentByte(red) << 16 | componentByte(green) << 8 | componentByte(blue);
}

// Column 1 of the table holds the dark theme's colour, and column 0 serves any other theme number.
// An index outside the table throws, also through the overload that takes a control, so a caller
// inside a JUCE callback has to catch it.
std::uint32_t WMKLookAndFeel::getControlColour(int parameterIndex) const
{
    auto const& colours = toolkitSettings().controlColours;
    // A negative index turns into a huge one, which the table refuses too.
    auto const index = static_cast<std::size_t>(parameterIndex);
    if (index >= colours.size())
        throw std::out_of_range("array::at");
    return colours[index][mTheme.load() == 1 ? 1 : 0];
}

std::uint32_t WMKLookAndFeel::getControlColour(Control const& control) const
{
    return getControlColour(control.getParameterIndex());
}

} // namespace juce
