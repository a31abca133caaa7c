#pragma once

#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"

#include <memory>

namespace juce
{

/**
    The preset browser's place over the main area: an empty panel, hidden
    until the editor shows it, with the three signals the editor connects.
    It lists no presets and emits nothing by itself.

    Message thread only.
*/
class WMKPresetView : public juce::WMKMetaComponent, public WMKSignals::Trackable
{
public:
    explicit WMKPresetView(std::shared_ptr<WMKPresetController> controller);
    ~WMKPresetView() override;

    /** Asks the editor for a preset dialog (the settings' entry 0 is its kind). */
    WMKSignals::Signal<void(juce::WMKModalViewer::ModalSettings)> mOpenModalSignal;
    /** Asks the editor to close the browser. */
    WMKSignals::Signal<void()> mCloseSignal;
    /** A menu of the browser opened (true) or closed (false). */
    WMKSignals::Signal<void(bool)> mMenuOpenSignal;

    /** The shared preset controller. */
    std::shared_ptr<WMKPresetController> const mPresetController;
};

} // namespace juce
