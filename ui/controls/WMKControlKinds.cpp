/*
 * Fits a painter to a control with its animation settings, and derives the tap options from a
 * definition's tapFactor, where zero turns tapping off.
 */
#include "ui/controls/WMKControl.h"

#include "ui/controls/WMKControlPainter.h"

namespace juce
{

void WMKControl::installKindPainter(std::shared_ptr<Painter> painter)
{
    painter->animations[tapAnimation].setDuration(90.0f);
    if (mDefinition.noValueAnimation)
        painter->animations[valueAnimation].enabled = false;
    // Shares ownership first, because the move below empties the local pointer.
    setPainter(painter);
    mPainter = std::move(painter);
}

void WMKControl::setTapOptions(ControlOptions& options, WMKParameterDefinition const& definition) noexcept
{
    options.swallowKeyRepeats = definition.tapFactor != 0.0f;
    options.tapTempo = definition.tapFactor != 0.0f;
    options.tapOnClick = options.tapTempo && definition.controlKind != ControlKind::slider;
}

} // namespace juce
