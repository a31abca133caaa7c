/*
 * Lays out the control's value as styled text and hands it to the painter. makeValueTextData
 * chooses between text being typed and the current value, has layoutValueText fill one or two
 * blocks, and stages the finished record for the render thread. Layout reads language, theme and
 * covered state from the same staging data, so these must be staged before the text is made.
 */
#include "ui/controls/WMKControl.h"

#include "definitions/ParameterValueMapping.h"
#include "definitions/ParameterValueText.h"
#include "definitions/QVLCheckedIndexLookup.h"
#include "definitions/StepGranularity.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace juce
{

namespace control_value_text_detail
{

/** The unit font: the embedded numbers font. */
constexpr int unitFontId = 4;
/** The symbol font, whose units follow the number without a space. */
constexpr int symbolFontId = 13;
/** One blink of the caret every 66 updates of 16 ms. */
constexpr float caretPhaseStep = 0.015151517f;

/** Each 4-character key of the style's map as a variation axis (first character in the high byte); other keys give none. */
std::vector<juce::WMKTextStyle::Coordinate> axesOf(WMKParameterDefinition::ValueTextStyle const& style)
{
    std::vector<juce::WMKTextStyle::Coordinate> axes;
    for (auto const& [key, value] : style.textMap)
    {
        if (key.size() != 4)
            continue;
        SkFourByteTag tag = 0;
        // The key "wght" becomes 0x77676874. The cast to unsigned char keeps a negative char from
        // overwriting the bytes already shifted in.
        for (char const c : key)
            tag = tag << 8 | static_cast<unsigned char>(c);
        axes.push_back({ tag, static_cast<float>(value) });
    }
    return axes;
}

/** The value texts' common style: centred, second colour 0xff111111, no outline. */
juce::WMKTextStyle textStyle(int fontId, std::uint32_t colour, float size,
                             std::vector<juce::WMKTextStyle::Coordinate> const& axes = {})
{
    return juce::WMKTextStyle(fontId, colour, 1, 0xff111111u, 0, size, axes);
}

// Alpha runs from 0 to 255, not 0 to 1, and its fraction is cut off, which is why callers round
// first.
std::uint32_t withAlpha(std::uint32_t colour, float alpha)
{
    return static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 255.0f)) << 24 | (colour & 0x00ffffffu);
}

/** Typed text as shown: a note letter upper case, a '#' or 'b' after it as the sharp or flat glyph. */
juce::String typedTextShown(juce::String text, int glyphStyle)
{
    // The accidental is replaced before the first letter is raised, so "c#4" becomes C, the sharp
    // glyph and 4. Empty text passes through unchanged.
    if (text.length() >= 2 && (text[1] == '#' || text[1] == 'b'))
        text = text.substring(0, 1) + juce::WMKHelpers::unitGlyph(text.substring(1, 2), glyphStyle) + text.substring(2);
    if (juce::juce_wchar const first = text[0]; first >= 'a' && first <= 'g')
        text = juce::String::charToString(first - 'a' + 'A') + text.substring(1);
    return text;
}

} // namespace control_value_text_detail

// Returns the bounds of the main block only; a sketch control's secondary block is not included.
WMKControl::TextBounds WMKControl::makeValueTextData()
{
    // A fresh record each time, since the render thread may still be reading the published one.
    auto text = std::make_shared<Painter::TextData>();
    text->reserveLines();
    if (mEntryText.text.isNotEmpty())
    {
        TextRequest request;
        request.fromTypedText = 1;
        request.typedText = mEntryText.text;
        layoutValueText(text->main, request);
    }
    else
    {
        float const value = quantiseParameterValue(mIndex, StepGranularity::fine,
                                                   parameterFromNormalised(mIndex, mValue.load()));
        TextRequest request;
        request.plainValue = value;
        // Kind 0 lays out number and unit together, 1 the number alone and 2 the unit alone.
        // Sketch controls use 1 and then 2 to split them over the two blocks.
        request.kind = mIsSketch ? 1 : 0;
        layoutValueText(text->main, request);
        if (mIsSketch)
        {
            request.kind = 2;
            layoutValueText(text->secondary, request);
        }
    }
    // Must be taken before the move below, which leaves text empty.
    SkRect const bounds = Painter::TextData::unionOfLines(text->main);
    {
        auto const staged = mPainter->mDataMover.write();
        staged.value->text = std::move(text);
    }
    return { bounds.left(), bounds.top(), bounds.width(), bounds.height() };
}

void WMKControl::layoutValueText(WMKTextData::Block& block, TextRequest const& request)
{
    using namespace control_value_text_detail;
    WMKParameterDefinition const definition = mDefinition;
    // Points into the local copy of the definition, so it is valid only within this call.
    WMKParameterDefinition::ValueTextStyle const* style = &checkedAt(definition.valueTextStyles, 0);
    // Decided by the first style and kept even if a label switches to the second, so the unit's
    // glyphs and spacing follow the first.
    bool const symbolFont = style->fontId == symbolFontId;
    int const glyphStyle = !symbolFont ? 0 : definition.controlKind == ControlKind::slider ? 2 : 1;

    // The language, theme and covered flag live in the painter's staging record.
    Painter::Data const& display = mPainter->mDataMover.staged();

    juce::String text;
    juce::String unit;
    bool allowed = true;
    if (request.fromTypedText != 0)
    {
        text = typedTextShown(request.typedText.get(), glyphStyle);
    }
    else
    {
        float const value = request.plainValue.get();
        allowed = mParameter->isValueAllowed(value);
        if (request.kind != 2)
        {
            auto const formatted = formatParameterValue(mIndex, true, display.language, false, value);
            text = juce::String::fromUTF8(formatted.text.c_str());
            // Values shown as words use the second style where the definition has one; typed text
            // keeps the first.
            bool const isLabel = !definition.shortLabels.empty() || formatted.fromValueTexts;
            if (isLabel && definition.valueTextStyles.size() > 1)
                style = &definition.valueTextStyles[1];
        }
        if (request.kind != 1)
            unit = juce::WMKHelpers::unitGlyph(
                juce::String::fromUTF8(parameterUnitText(mIndex, false, value).c_str()), glyphStyle);
    }

    // A covered control gets alpha 0 here, and the scaling below leaves it at 0.
    std::uint32_t colour = Painter::controlValueColour(definition, display.theme, display.covered);
    // A value the parameter does not allow is shown at half opacity: 255 becomes 128.
    if (!allowed)
        colour = withAlpha(colour, std::round(static_cast<float>(colour >> 24) * 0.5f));

    block.visible = false;
    block.totalWidth = 0.0f;
    block.lines.clear();
    block.alignment = definition.valueTextJustification;

    Painter::TextData::appendText(block, text.toStdString(), textStyle(style->fontId, colour, style->size, axesOf(*style)));
    if (unit.isNotEmpty())
    {
        float unitSize = style->size;
        if (symbolFont)
            unitSize -= 1.0f;
        else
            Painter::TextData::appendText(block, " ", textStyle(style->fontId, colour, style->size * 0.25f));
        // Scales the alpha already chosen, so a disallowed value's unit goes from 128 to 77.
        std::uint32_t const unitColour = withAlpha(colour, std::round(static_cast<float>(colour >> 24) * 0.6f));
        Painter::TextData::appendText(block, unit.toStdString(), textStyle(unitFontId, unitColour, unitSize));
    }
    if (request.fromTypedText != 0)
    {
        // The phase advances per layout, not by the clock: the caret shows for about 33 layouts
        // and hides for as many.
        float const phase = std::fmod(mCaretPhase.load() + caretPhaseStep, 1.0f);
        mCaretPhase = phase;
        std::uint32_t const caretColour = phase < 0.5f ? colour : colour & 0x00ffffffu;
        // Added even when hidden, with alpha 0, so the line keeps its width and the centred text
        // does not shift as the caret blinks.
        Painter::TextData::appendText(block, "|", textStyle(style->fontId, caretColour, style->size));
    }
    block.visible = true;
}

} // namespace juce
