/*
 * A panel of text buttons, each tied to one parameter and a list of choices. A click goes through
 * buttonClicked, which emits the chosen normalised value; a value from outside comes in through
 * setParameterValue, which sets the button's state. Both refresh the tooltip. Entries, buttons and
 * remembered custom values are parallel lists joined by index, so they must keep the same length
 * and order.
 */
#include "ui/controls/WMKHUDControl.h"

#include "platform/canvas/SkBlurMask.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRRect.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKDrawingLookup.h"
#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>

namespace juce
{

namespace hud_control_detail
{

/** Bytes as characters, so 0x80 and above become two-byte UTF-8 sequences. */
juce::String latin1(char const* bytes)
{
    juce::String text;
    if (bytes != nullptr)
        for (unsigned char const c : std::string_view(bytes))
            text += static_cast<juce::juce_wchar>(c);
    return text;
}

} // namespace hud_control_detail

WMKHUDControl::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

void WMKHUDControl::Painter::paint(SkCanvas* canvas)
{
    auto const w = static_cast<float>(scaffold->bounds.getWidth());
    auto const h = static_cast<float>(scaffold->bounds.getHeight());
    SkRRect const r = SkRRect::MakeRectXY(SkRect::MakeWH(w, h), 2.0f, 2.0f);
    // Set before drawing, so the fill gets rounded corners and the outer half of the blurred
    // outline is cut off, leaving only its inner side.
    canvas->clipRRect(r, SkClipOp::kIntersect, true);
    SkPaint fill;
    fill.setColor(0x0d000000u);
    canvas->drawRect(SkRect::MakeWH(w, h), fill);
    SkPaint outline;
    outline.setAntiAlias(true);
    outline.setStyle(SkPaint::kStroke_Style);
    outline.setStrokeWidth(1.0f);
    outline.setColor(0x2b000000u);
    outline.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(1.0f)));
    canvas->drawRRect(r, outline);
}

WMKHUDControl::WMKHUDControl(Description const& description)
    : mBounds(description.bounds), mEntries(description.entries), mCustomValues(description.entries.size(), 0.0f),
      mDrawing(juce::WMDrawingJSON::getShared())
{
    for (std::size_t e = 0; e < mEntries.size(); ++e)
    {
        auto const& entry = mEntries[e];
        auto button = std::make_unique<juce::WMKTextButton>(static_cast<unsigned>(e),
                                                            static_cast<unsigned>(entry.choices.size()));
        button->mCycleOnClick = true;
        button->mPainter->mData.write().value->shape = 1;
        button->mPainter->mData.write().value->shadow = true;
        button->mRepaintPending = true;
        button->scaffold->setColour(2, 0x00000000u);
        button->scaffold->setColour(3, 0x00000000u);
        auto const whole = [](float v) { return static_cast<int>(v); };
        // Each coordinate is cut to a whole number before subtracting: an entry at 10.6 in a panel
        // at 4.9 lands at 10 - 4 = 6, not at 5.
        button->setBounds(whole(entry.bounds.x) - whole(mBounds.x), whole(entry.bounds.y) - whole(mBounds.y),
                          whole(entry.bounds.w), whole(entry.bounds.h));
        button->setVisible(true);
        addChildComponent(*button);
        // Starting at the first choice's value means that buttonClicked has nothing else to
        // restore until another value arrives.
        if (entry.custom && !entry.choices.empty())
            mCustomValues[e] = entry.choices[0].value;
        mButtons.push_back(std::move(button));
    }
    for (auto& button : mButtons)
        button->mClicked.connect([this](unsigned state, unsigned id) { buttonClicked(state, id); }, this);

    mPainterRef = std::make_shared<Painter>(scaffold.get());
    mPainter = mPainterRef.get();
    setPainter(mPainterRef);
}

WMKHUDControl::~WMKHUDControl() = default;

// Finds the entry by button id and emits its value for the new state; a state without a choice
// emits nothing.
void WMKHUDControl::buttonClicked(unsigned state, unsigned buttonId)
{
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        if (mButtons[i]->buttonId() != buttonId)
            continue;
        auto const& entry = mEntries[i];
        if (state >= entry.choices.size())
            return;
        float d = entry.choices[state].value;
        // A custom entry returns to its last own value instead of the first choice. With choices
        // 10 and 0 and a remembered 25, state 1 sends 0 and state 0 then sends 25.
        if (entry.custom && entry.choices.size() > 1 && d != entry.choices[1].value
            && mCustomValues[i] != entry.choices[0].value)
            d = mCustomValues[i];
        auto const index = static_cast<std::uint32_t>(entry.parameterIndex);
        float const n = parameterToNormalised(index, d);
        updateText(state, static_cast<unsigned>(i));
        parameterChosen.emit(index, n);
        return;
    }
}

// Updates the first entry tied to the parameter and emits nothing, so a value from outside is not
// sent back.
void WMKHUDControl::setParameterValue(std::uint32_t parameterIndex, float normalised)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        auto const& entry = mEntries[i];
        if (static_cast<std::uint32_t>(entry.parameterIndex) != parameterIndex)
            continue;
        // Quantising removes the rounding left by the normalised form, which the exact comparison
        // with the second choice depends on.
        float const b = quantiseParameterValue(parameterIndex, StepGranularity::fine,
                                               parameterFromNormalised(parameterIndex, normalised));
        unsigned state = 0;
        if (entry.custom)
        {
            if (entry.choices.size() > 1 && b == entry.choices[1].value)
                state = 1;
            else
                mCustomValues[i] = b;
        }
        else
        {
            // For other entries the plain value is itself the state: 2.0 selects state 2, and
            // negative values give 0.
            state = b > 0.0f ? static_cast<unsigned>(b) : 0u;
        }
        // A value beyond the button's states leaves both button and tooltip as they were.
        if (state >= mButtons[i]->numStates())
            return;
        mButtons[i]->setState(state, false);
        updateText(state, static_cast<unsigned>(i));
        return;
    }
}

// Gives the parameter's name, a dash and the choice's label, or the name alone if the label is
// missing or empty. An entry or parameter index out of range throws.
void WMKHUDControl::updateText(unsigned state, unsigned entry)
{
    auto const& e = mEntries.at(entry);
    auto const& definition = parameterDefinitions.at(static_cast<std::size_t>(e.parameterIndex));
    auto const label = state < e.choices.size() ? hud_control_detail::latin1(e.choices[state].label) : juce::String();
    auto text = hud_control_detail::latin1(definition.name);
    if (label.isNotEmpty())
        text << " " << juce::String::charToString(static_cast<juce::juce_wchar>(0x2014)) << " " << label;
    mButtons.at(entry)->setTooltipText(text);
}

void WMKHUDControl::loadButtonLabels(int language)
{
    if (mEntries.empty())
        return;
    // Must come before the snapshots below, so that they contain the language's drawings.
    mDrawing->mergeTranslationsFor(language);
    std::string const code = drawingLanguageCode(language);
    std::set<unsigned> const noHiddenParameters;
    for (std::size_t e = 0; e < mEntries.size(); ++e)
    {
        for (std::size_t i = 0; i < mEntries[e].choices.size(); ++i)
        {
            // Held in a local because the nodes found below are references into this document.
            auto const document = mDrawing->snapshot();
            auto const& entry = drawingMember(drawingMember(*document, "hud-controls"), std::to_string(e));
            // The path is entry, choice, language: the first choice of the third entry in French
            // is found under "2", "0", "fr".
            auto const& node = drawingMember(drawingMember(entry, std::to_string(i)), code);
            juce::WMDrawingData drawing(node, "default", noHiddenParameters);
            // Choices for which the button has no state are skipped.
            if (i < mButtons[e]->numStates())
            {
                auto data = std::make_shared<juce::WMKTextButton::ButtonData>();
                data->drawing = std::make_unique<juce::WMDrawingData>(std::move(drawing));
                mButtons[e]->setStateData(static_cast<unsigned>(i), std::move(data), false);
            }
        }
    }
}

// Passes the step to every button but returns false whatever they report.
bool WMKHUDControl::updateAnimations(bool force)
{
    for (auto& button : mButtons)
        button->updateAnimations(force);
    return false;
}

} // namespace juce
