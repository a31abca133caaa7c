/*
 * Supplies the toolkit's colours, tooltip layout and parameter colours to JUCE. Colours start in
 * getThemeColours, live in mPalette, and are copied from there into JUCE's own colour table, so
 * both must be refreshed together, as setTheme does. The palette's ids are fixed by the
 * constructor; a theme change only overwrites values. A tooltip passes through two calls that must
 * agree on its margins: getTooltipBounds measures and places it, and drawTooltip paints it.
 * getControlColour bypasses the palette and picks from the parameter table by the stored theme.
 */
#include "ui/toolkit/WMKLookAndFeel.h"

#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "product/definitions/WMKParameterDefinition.h"
#include "ui/toolkit/WMKSkiaIntoGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    // The two guards keep the result within one byte, so that the shifts in
    // controlColourFromComponents cannot spill into a neighbouring channel.
    if (component <= 0.0f)
        return 0;
    if (component >= 1.0f)
        return 255;
    // A component of 0.5 gives 127.5, which rounds to the even 128.
    return static_cast<std::uint32_t>(std::nearbyint(component * 255.0f));
}

/** x / s rounded by `round`, saturated to the int range. */
template <typename Round>
int scaledEdge(int x, double s, Round round)
{
    // The limits are compared while the value is still a double, because converting an
    // out-of-range double to int is undefined. With x = 101 and s = 1.5 the quotient is 67.33, so
    // floor gives 67 and ceil gives 68.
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
    // Unlike std::clamp, this stays defined when end lies before start: a coordinate at or past
    // the start then becomes end.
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

// Joins the theme-independent entries with one theme's entries, so that the palette holds every id
// setTheme will store later. Theme 2 stands in for any theme here, since the themed list has the
// same ids whatever its argument.
ColourTable initialPalette()
{
    ColourTable entries = WMKLookAndFeel::getThemeColours(std::nullopt);
    ColourTable const light = WMKLookAndFeel::getThemeColours(2);
    entries.insert(entries.end(), light.begin(), light.end());
    return entries;
}

} // namespace

WMKLookAndFeel::WMKLookAndFeel()
    : mPalette(initialPalette())
{
    // JUCE's own components look colours up in the look-and-feel, not in mPalette, so they need
    // this copy.
    copyPaletteToJuce();
}

WMKLookAndFeel::~WMKLookAndFeel() = default;

// Without a theme this returns the entries that no theme changes; with one, the entries that
// depend on it. The two lists must share no id, because initialPalette joins them and the palette
// requires distinct ids.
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

    // Only 1 means dark; any other value gets the light colours. accentTint and getControlColour
    // make the same test and must stay in step with it.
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

// Keeps the accent's hue, raises the brightness to full, caps the saturation and makes the result
// translucent (alpha 140 of 255).
std::uint32_t WMKLookAndFeel::accentTint(int theme)
{
    bool const dark = theme == 1;
    juce::Colour const accent = dark ? juce::Colour(152, 27, 79) : juce::Colour(195, 34, 102);
    // The dark accent's saturation is (152 - 27) / 152 = 0.82, capped to 0.8; the light one's is
    // (195 - 34) / 195 = 0.83, capped to 0.4.
    float const saturation = std::min(accent.getSaturation(), dark ? 0.8f : 0.4f);
    return hsb(accent.getHue(), saturation, 1.0f, 140);
}

void WMKLookAndFeel::setTheme(int theme)
{
    mTheme.store(theme);
    // The result of store can be ignored, because initialPalette took its ids from this same list.
    // Entries outside the list keep their colours.
    for (auto const& [id, colour] : getThemeColours(theme))
        mPalette.store(id, colour);
    // This has to follow the loop, as it copies whatever the palette holds at that moment.
    copyPaletteToJuce();
}

void WMKLookAndFeel::copyPaletteToJuce()
{
    for (auto const& [id, colour] : mPalette.entries())
        setColour(id, juce::Colour(colour));
}

juce::Font WMKLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // A button 30 pixels high gets a font height of 21.
    return juce::Font(static_cast<float>(buttonHeight) * 0.7f);
}

// Text and colour are the only things that vary between requests; the rest of the style is fixed
// here, so measuring and painting use the same layout settings. Callers check the result with
// hasLayout before using it.
WMKParagraph* WMKLookAndFeel::getCachedParagraph(WMKParagraphCache& cache, std::string const& text,
                                                 std::uint32_t colour)
{
    return cache.get(text, WMKTextStyle(0, colour, 0, 0xff111111, 0, 14.0f));
}

// Works in unscaled units: parentArea is divided by the scale, while size and pointerPosition are
// taken as already unscaled. The tip goes right of and below the pointer, and flips to the other
// side on each axis where it would cross the edge.
juce::Rectangle<int> WMKLookAndFeel::placeTooltip(juce::Point<int> size, juce::Point<int> pointerPosition,
                                                  juce::Rectangle<int> parentArea, int scalePercent)
{
    // A stored scale of 0 would divide 0 by 0 below.
    double const s = scalePercent > 0 ? scalePercent * 0.01 : 1.0;
    // Left and top round down, right and bottom round up, so the unscaled area never loses a
    // partly covered pixel. At 150 percent a parent 1000 wide and 600 high at the origin becomes
    // 667 by 400.
    auto const floorOf = [](double v) { return std::floor(v); };
    auto const ceilOf = [](double v) { return std::ceil(v); };
    int const left = scaledEdge(parentArea.getX(), s, floorOf);
    int const top = scaledEdge(parentArea.getY(), s, floorOf);
    int const right = scaledEdge(parentArea.getX() + parentArea.getWidth(), s, ceilOf);
    int const bottom = scaledEdge(parentArea.getY() + parentArea.getHeight(), s, ceilOf);

    // A pointer outside the parent is pulled to its edge first, so that the offsets below start
    // from a point of the area.
    int const pointerX = clampInto(pointerPosition.x, left, right);
    int const pointerY = clampInto(pointerPosition.y, top, bottom);

    int x = pointerX + 8;
    int y = pointerY + 18;
    // With right = 667, a pointer at 650 and a tip 100 wide, x starts at 658 and would end at 758,
    // so it becomes 650 - 100 - 8 = 542. Ending exactly on the edge does not flip.
    if (x + size.x > right)
        x = pointerX - size.x - 8;
    if (y + size.y > bottom)
        y = pointerY - size.y - 8;
    return { x, y, size.x, size.y };
}

juce::Rectangle<int> WMKLookAndFeel::getTooltipBounds(juce::String const& text, juce::Point<int> pointerPosition,
                                                      juce::Rectangle<int> parentArea)
{
    // These are the margins alone: 5 pixels left and right, 1 above and below. They must match the
    // offset at which drawTooltip paints the text.
    juce::Point<int> size{ 10, 2 };
    // Called from JUCE's tooltip timer: a failure to lay the text out leaves the bare margins.
    try
    {
        // Colour 0 will do, because only the paragraph's measurements are read here.
        WMKParagraph const* const paragraph = getCachedParagraph(mTooltipParagraphs, text.toStdString(), 0);
        // The casts drop the fraction: a longest line of 80.6 gives a width of 90. Empty text
        // keeps the bare margins.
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
                // The background comes first so that the text lands on top of it. Both colours are
                // read from the palette at paint time, so a tip painted after a theme change uses
                // the new ones.
                SkPaint background;
                background.setAntiAlias(true);
                background.setColor(colourOr0(mPalette, juce::TooltipWindow::backgroundColourId));
                canvas->drawRect(SkRect::MakeWH(fullWidth, fullHeight), background);

                WMKParagraph* const paragraph = getCachedParagraph(
                    mTooltipParagraphs, text.toStdString(), colourOr0(mPalette, juce::TooltipWindow::textColourId));
                // The offset is half of the 10 and 2 pixels that getTooltipBounds added, which
                // centres the text block.
                if (hasLayout(paragraph))
                    paragraph->mParagraph->paint(canvas, 5.0f, 1.0f);
            },
            { 0.0f, 0.0f, fullWidth, fullHeight });
    }
    catch (...)
    {
    }
}

std::uint32_t WMKLookAndFeel::controlColourFromComponents(float red, float green, float blue) noexcept
{
    // Alpha is fixed at opaque. Components 1, 0.5 and 0 give the bytes ff, 80 and 00, packed as
    // 0xffff8000.
    return 0xff000000u | componentByte(red) << 16 | componentByte(green) << 8 | componentByte(blue);
}

// Reads the theme on each call, so the result follows setTheme without any copy to refresh. An
// index outside the table throws std::out_of_range.
std::uint32_t WMKLookAndFeel::getControlColour(int parameterIndex) const
{
    // A negative index turns into a huge one, which the table refuses too.
    auto const& definition = parameterDefinitions.at(static_cast<std::size_t>(parameterIndex));
    auto const& colour = definition.accentColour[mTheme.load() == 1 ? 1 : 0];
    return controlColourFromComponents(colour.red, colour.green, colour.blue);
}

} // namespace juce
