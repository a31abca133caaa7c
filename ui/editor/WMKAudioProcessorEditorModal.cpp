#include "ui/editor/WMKAudioProcessorEditor.h"

#include "dsp/core/QVLCheckedLookup.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControl.h"
#include "ui/editor/PresetLink.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKPresetModal.h"
#include "ui/presets/WMKPresetView.h"

#include <exception>
#include <vector>

namespace juce
{
namespace editor_modal_detail
{
/** Same closable flag and the same entries (keys, and values by juce::var equality). */
bool sameSettings(WMKModalViewer::ModalSettings const& a, WMKModalViewer::ModalSettings const& b)
{
    return a.dismissible == b.dismissible && a.values == b.values;
}

/** The preset-browser button of the main toolbar. */
constexpr int kPresetBrowserButton = 7;
} // namespace editor_modal_detail

void WMKAudioProcessorEditor::applyModalState(WMKModalState state, bool pushPrevious,
                                              WMKModalViewer::ModalSettings const& settings)
{
    using namespace editor_modal_detail;
    if (state == mModalState.load() && sameSettings(settings, mModalSettings))
        return;

    switch (state)
    {
        case modalNone:
            mPresetView->setVisible(false);
            mModalViewer->setVisible(false);
            mModalViewer->clear();
            coverControls([](WMKControl const&) { return false; });
            checkedAt(mMainToolbar->mButtons, kPresetBrowserButton)->setState(0, false);
            break;
        case modalPresetBrowser:
            mModalViewer->setVisible(false);
            mModalViewer->clear();
            coverControls([](WMKControl const&) { return false; });
            mPresetView->setVisible(true);
            coverControls([](WMKControl const& control) {
                return control.getDefinition().placement == Placement::mainPanel;
            });
            break;
        case modalPresetDialog:
            // Without a dialog (a kind outside 0 to 4, a request create refuses) nothing changes
            // and nothing is pushed.
            if (!openPresetDialog(settings))
                return;
            break;
        default:
            return;
    }

    if (pushPrevious)
        mModalStack.emplace_back(static_cast<WMKModalState>(mModalState.load()), mModalSettings);
    mModalState.store(state);
    mModalSettings = settings;
}

bool WMKAudioProcessorEditor::openPresetDialog(WMKModalViewer::ModalSettings const& settings)
{
    auto const values = gatherCurrentValues();
    std::shared_ptr<WMKPresetModal> dialog;
    try
    {
        dialog = WMKPresetModal::create(mPresetController, presetToUrlQuery(values.data()), settings,
                                        std::vector<float>(values.begin(), values.end()));
    }
    catch (std::exception const&)
    {
        // A request no dialog can serve: no kind, no preset named, or a preset that is no longer
        // loaded (the host restored another state while the browser was open). It reaches here
        // from key, mouse and menu callbacks, which an exception must not leave.
        return false;
    }
    if (dialog == nullptr)
        return false;
    mPresetView->setVisible(false);
    // The dialog owns these signals and the editor tracks them: each ends with whichever goes first.
    dialog->mCloseModalSignal.connect(this, &WMKAudioProcessorEditor::closeModals);
    dialog->mOpenModalSignal.connect(
        [this](WMKModalViewer::ModalSettings requested) { setModalState(modalPresetDialog, std::move(requested)); },
        this);
    showModalContent(std::move(dialog), settings);
    return true;
}

void WMKAudioProcessorEditor::setModalState(WMKModalState state, WMKModalViewer::ModalSettings settings)
{
    applyModalState(state, true, settings);
}

void WMKAudioProcessorEditor::closeModal()
{
    if (mModalStack.empty())
    {
        applyModalState(modalNone, false, {});
        return;
    }
    auto const previous = mModalStack.back();
    mModalStack.pop_back();
    applyModalState(previous.first, false, previous.second);
}

void WMKAudioProcessorEditor::closeModals(unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        closeModal();
}

void WMKAudioProcessorEditor::showModalContent(std::shared_ptr<Component> form, WMKModalViewer::ModalSettings settings)
{
    if (settings.dismissible != 0)
        mModalViewer->closeButton->resetInteraction();
    // The viewer covers the whole window in the editor's unscaled coordinates.
    mModalViewer->show(std::move(form), settings, {0, 0, mAdvancedPaneOpen ? 826 : 466, 410});
    coverControls([](WMKControl const&) { return true; });
}

void WMKAudioProcessorEditor::coverControls(std::function<bool(WMKControl const&)> const& covered)
{
    for (auto const& control : mControls)
        if (control != nullptr)
            control->setCoveredByModal(covered(*control));
}

juce::String WMKAudioProcessorEditor::presetToUrlQuery(float const values[48])
{
    return WMKPresetLink::toUrlQuery(values);
}

std::array<float, 48> WMKAudioProcessorEditor::gatherCurrentValues() const
{
    return WMKPresetLink::gatherCurrentValues(mProcessor);
}
} // namespace juce
