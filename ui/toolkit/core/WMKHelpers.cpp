/*
 * Turns unit texts into font glyphs and JUCE paths into Skia paths, works out how many physical
 * pixels a component pixel covers, and runs a function later on a timer. The free functions share
 * no state and work from their arguments alone, apart from the pixel scale, which also asks the
 * component's peer and the desktop's displays. The deferred call keeps its function and its timer
 * in one object: the timer's callback stops the timer and then runs the function through
 * QVLGuarded.
 */
#include "ui/toolkit/core/WMKHelpers.h"

#include "dsp/core/QVLGuarded.h"

#include <cmath>

namespace juce::WMKHelpers
{

juce::String unitGlyph(juce::String const& unit, int style)
{
    struct Unit
    {
        char const* text;
        juce::juce_wchar style1;
        juce::juce_wchar style2;
        juce::juce_wchar other;
    };
    // The match is on the whole text, so the order of the rows does not matter: "dB" never takes
    // the row of "dB/Oct". Texts whose three columns are equal look the same in every style.
    static constexpr Unit kUnits[] = {
        { "dB/Oct", 0xEB00, 0xEC00, 0xE800 }, { "kHz", 0xEB01, 0xEC01, 0xE801 }, { "Hz", 0xEB02, 0xEC02, 0xE802 },
        { "dB", 0xEB03, 0xEC03, 0xE803 },     { "%", 0xEB04, 0xEC04, 0xE804 },   { "s", 0xEB05, 0xEC05, 0xE805 },
        { "ms", 0xEB06, 0xEC06, 0xE806 },     { "BPM", 0xE808, 0xE808, 0xE808 }, { "x", 0xE809, 0xE809, 0xE809 },
        { "#", 0x266F, 0x266F, 0x266F },      { "b", 0x266D, 0x266D, 0x266D },
    };
    for (Unit const& u : kUnits)
        if (unit == u.text)
            return juce::String::charToString(style == 1 ? u.style1 : style == 2 ? u.style2 : u.other);
    return unit;
}

juce::String quoted(juce::String text)
{
    return juce::String::charToString(0x201C) + text + juce::String::charToString(0x201D);
}

float getComponentPixelScale(juce::Component const* component)
{
    if (component == nullptr)
        return 0.0f;
    juce::ComponentPeer* const peer = component->getPeer();
    if (peer == nullptr)
        return 0.0f;
    juce::Point<int> const corner = component->localPointToGlobal(juce::Point<int>());
    juce::Displays::Display const* const display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(corner);
    if (display == nullptr)
        return 0.0f;
    int const ownWidth = component->getWidth();
    if (ownWidth == 0)
        return 0.0f; // nothing to measure: not a division by zero
    // The rounding is done on the whole width, so the factor can come out a little above the
    // display's scale: 33 pixels at scale 1.5, with no scaling inside the window, make 49.5,
    // rounded up to 50, and 50 / 33 is about 1.515.
    float const inWindow = peer->getComponent()
                               .getLocalArea(component, component->getLocalBounds().toFloat())
                               .getWidth();
    return std::ceil(inWindow * static_cast<float>(display->scale)) / static_cast<float>(ownWidth);
}

SkPath toSkPath(juce::Path const& path)
{
    SkPath result;
    // Each subpath is gathered on its own and appended once it ends, at the
    // next move or after the last element.
    SkPath subpath;
    juce::Path::Iterator element(path);
    while (element.next())
    {
        switch (element.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                // isEmpty is true until a verb has been added, so the first move appends nothing.
                if (!subpath.isEmpty())
                    result.addPath(subpath, SkMatrix::I(), SkPath::kAppend_AddPathMode);
                subpath.reset();
                subpath.moveTo(element.x1, element.y1);
                break;
            case juce::Path::Iterator::lineTo:
                subpath.lineTo(element.x1, element.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                subpath.quadTo(element.x1, element.y1, element.x2, element.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                subpath.cubicTo(element.x1, element.y1, element.x2, element.y2, element.x3, element.y3);
                break;
            case juce::Path::Iterator::closePath:
                subpath.close();
                break;
        }
    }
    if (!subpath.isEmpty())
        result.addPath(subpath, SkMatrix::I(), SkPath::kAppend_AddPathMode);
    return result;
}

AsyncFunction::AsyncFunction(std::function<void()> function) : mFunction(std::move(function)) {}

AsyncFunction::~AsyncFunction()
{
    stopTimer();
}

void AsyncFunction::timerCallback()
{
    // Stopped first: the function may start the timer again for a later call.
    stopTimer();
    if (mFunction)
        QVLGuarded::run(mFunction);
}

} // namespace juce::WMKHelpers
