#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/**
    The tooltip side of a widget: the widget keeps its tooltip text here and
    publishes it to JUCE's tooltip window (through SettableTooltipClient's
    string, which JUCE reads with getTooltip) only while the pointer is over
    it and its tooltips are on. The owning widget sets `mHovered` on mouse
    enter and clears it on mouse exit, and decides when to publish and
    withdraw.

    States: not hovered; hovered and not published; hovered and published.

    Message thread only.
*/
class WMKTooltipClient : public juce::SettableTooltipClient
{
public:
    WMKTooltipClient() = default;
    ~WMKTooltipClient() override = default;

    /**
        Stores a text that differs from the one held; when the client is
        hovered and published, the new text is published at once, so the
        visible tip changes while the pointer stays. The same text again
        changes nothing.
    */
    void setTooltipText(juce::String const& text);

    /** Publishes the stored text and marks it published. */
    void publishTooltip();

    /** Publishes the empty string (JUCE shows no tip) and clears the published mark. */
    void withdrawTooltip();

    /** The pointer is over the owning widget. */
    bool mHovered = false;
    /** `mTooltipText` is what JUCE currently reads. */
    bool mPublished = false;
    /** The widget's tooltip text, published or not. */
    juce::String mTooltipText;
};

} // namespace juce
