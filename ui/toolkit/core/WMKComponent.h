#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

namespace juce
{

/**
    The base of every widget: a painted component with the two hooks the
    editor's UI tick calls (updateAnimations, resetInteraction) and a signal
    for enablement changes. Message thread only.
*/
class WMKComponent : public juce::WMKSkiaComponent
{
public:
    WMKComponent();
    ~WMKComponent() override;

    /** Passes the event to the JUCE parent's mouseDown; without a parent nothing happens. Widgets that take clicks override it. */
    void mouseDown(juce::MouseEvent const& e) override;

    /**
        Takes clicks for itself and its children only while effectively
        enabled (its own flag and every ancestor's), then emits
        enablementChangedSignal, also when the effective state did not change.
    */
    void enablementChanged() override;

    /** Drops hover state, tooltips and cursors in widgets that have them; nothing here. */
    virtual void resetInteraction();

    /**
        The UI tick's animation step: a widget takes its finished runs,
        publishes new painter data, raises its dirty flag and returns true when
        it needs a repaint. Here: false.
    */
    virtual bool updateAnimations(bool force);

    /**
        JUCE's isShowing read from the component tree alone: the component and
        every ancestor are visible and the topmost one is on the desktop. It
        does not ask the window system whether the window is minimised, which
        on X11 is a round trip per call; the UI tick asks it of every widget.
    */
    static bool isShownInTree(juce::Component const& component) noexcept;

    /** Emitted after every enablement notification. */
    WMKSignals::Signal<void()> enablementChangedSignal;

    /** The press passing of mouseDown, for components outside this class: to the parent's mouseDown, if any. */
    static void passMouseDownToParent(juce::Component& component, juce::MouseEvent const& e);

    /** The click rule of enablementChanged: component takes clicks, and lets its children take them, only while effectively enabled. */
    static void interceptClicksWhileEnabled(juce::Component& component);
};

} // namespace juce
