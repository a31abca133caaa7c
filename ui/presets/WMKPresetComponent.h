#pragma once

#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/presets/WMKHeaderElement.h"
#include "ui/toolkit/core/WMKMetaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace juce
{

/**
    The scrolling content of the preset browser: one section header per
    controller section, stacked from y 0 without gaps, each with its rows. The
    list is built whole from the controller and thrown away on every reload;
    it keeps no preset data of its own beyond what its rows copy.

    Layout (layoutForWidth, the one rule the owner's layout, a selection and a
    toggled section all use): a closed section is 21 high, an open one 22 plus
    its rows' heights at the list's width; the list is as high as its sections.

    Keys: Down / Right select the next entry, Up / Left the previous one, over
    the whole entry order, without wrapping; modifiers are ignored.

    Message thread only.
*/
class WMKPresetComponent : public juce::WMKMetaComponent, public WMKSignals::Trackable
{
public:
    /** Builds every header and row; lays nothing out (the owner calls layoutForWidth). */
    explicit WMKPresetComponent(std::shared_ptr<WMKPresetController> const& controller);
    ~WMKPresetComponent() override;

    /** Sizes every header (and the rows of open ones) for width, then the list itself. */
    void layoutForWidth(int width);

    /** Slot on presetIndexChanged (index ignored): lays out again and repaints the whole tree. */
    void onPresetSelected(unsigned index);
    /** Slot on every header's sectionToggled: lays out again at the current width. */
    void updateLayout();

    /** Arrow-key navigation; true when the key selected another preset. */
    bool keyPressed(juce::KeyPress const& key) override;
    /** Stacks the headers. */
    void resized() override;

    std::shared_ptr<WMKPresetController> const mPresetController;
    std::vector<std::shared_ptr<juce::WMKHeaderElement>> mHeaders;
};

} // namespace juce
