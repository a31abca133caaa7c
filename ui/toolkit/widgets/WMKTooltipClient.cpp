/*
 * Keeps the stored tooltip text and the string JUCE reads in step.
 */
#include "ui/toolkit/widgets/WMKTooltipClient.h"

namespace juce
{

void WMKTooltipClient::setTooltipText(juce::String const& text)
{
    if (text == mTooltipText)
        return;
    // Stored even while unpublished, so a later publishTooltip shows the latest text.
    mTooltipText = text;
    if (mHovered && mPublished)
        publishTooltip();
}

void WMKTooltipClient::publishTooltip()
{
    setTooltip(mTooltipText);
    mPublished = true;
}

void WMKTooltipClient::withdrawTooltip()
{
    setTooltip(juce::String());
    mPublished = false;
}

} // namespace juce
