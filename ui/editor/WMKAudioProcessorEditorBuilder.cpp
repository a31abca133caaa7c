/*
 * Builds the editor's component tree from the parameter table and the product's fixed layout
 * rectangles. The containers get their bounds first, then one pass over the definitions creates
 * the controls and queues them by focus order, and a second pass moves them into their containers.
 * Preferences are applied once the controls exist, and the toolbars, preset view and modal viewer
 * are stacked on the root layer last. The steps depend on this order, because later ones read the
 * bounds, pages and control list that earlier ones fill. The modal viewer, preset controller and
 * focus ring layer must already exist when the build starts.
 */
#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKBlankControl.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/controls/WMKNumberControl.h"
#include "ui/controls/WMKRangeControl.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/controls/WMKSlider.h"
#include "ui/controls/WMKToggle.h"
#include "ui/editor/HudStrip.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKPresetView.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"

#include <map>

namespace juce
{
namespace editor_builder_detail
{
/** The whole editor with the advanced pane open. */
Rectangle<int> const kWholeEditor{0, 0, 826, 410};

// Cuts the four values towards zero one by one, so the right edge can move by more than a pixel: x
// 10.7 with width 20.6 ends at 31.3, but becomes x 10 with width 20 and ends at 30.
template <typename Bounds>
Rectangle<int> truncated(Bounds const& b)
{
    return {static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.width), static_cast<int>(b.height)};
}

bool takesWheel(ControlKind kind)
{
    return kind == ControlKind::slider || kind == ControlKind::numberReadout || kind == ControlKind::modeMenu;
}

/** The position of `component` in editor coordinates, through every ancestor it has so far. */
Point<int> positionInEditor(Component const& component, Component const* editor)
{
    // While the controls are being placed, the layers have no parent yet, so the walk ends at the
    // topmost ancestor instead of the editor. The sum is then relative to that ancestor's parent,
    // which matches editor coordinates as long as the root layer sits at the origin.
    Point<int> position;
    for (auto const* c = &component; c != nullptr && c != editor; c = c->getParentComponent())
        position += c->getPosition();
    return position;
}

template <typename Buttons>
void setButtonTooltips(Buttons const& buttons, bool enabled)
{
    for (auto const& [id, button] : buttons)
        button->mTooltipsEnabled = enabled;
}
} // namespace editor_builder_detail

void WMKAudioProcessorEditor::buildEditorUi()
{
    using namespace editor_builder_detail;
    // The layer bounds must be set before createControls, because placeControls subtracts the
    // containers' positions from the control bounds.
    mMainLayer.setBounds(truncated(mainPanelBounds));
    mAdvancedLayer.setBounds(truncated(advancedPaneBounds));
    mSideLayer.setBounds(truncated(sidebarBounds));
    mBottomLayer.setBounds(truncated(lowerToolbarBounds));
    // Has to run before createControls: placeControls looks the pages up by index.
    buildAdvancedPages();
    // The root layer takes no clicks itself, but its children still do.
    mRootLayer.setInterceptsMouseClicks(false, true);
    mMainLayout.setBounds(kWholeEditor);
    mAdvancedLayout.setBounds(0, 0, static_cast<int>(advancedPaneBounds.width) + 830, 410);

    createControls();
    applyControlPreferences();

    sketchHost.setBounds(kWholeEditor);
    sketchHost.setVisible(true);
    // Children added later lie in front, so the sketch is at the back. addChildComponent leaves
    // visibility as it was, which is why the sketch is shown explicitly beforehand while the
    // advanced layer is not shown here.
    mRootLayer.addChildComponent(sketchHost);
    mRootLayer.addChildComponent(mAdvancedLayer);
    mRootLayer.addAndMakeVisible(mMainLayer);
    mRootLayer.addAndMakeVisible(mSideLayer);
    addRootChildren();
    addAndMakeVisible(mRootLayer);
    mModalViewer->closeRequested.connect(this, &WMKAudioProcessorEditor::closeModal);
    // Comes after createControls and addRootChildren, since the toolbars, task buttons and
    // controls it connects are created there.
    connectCommands();
}

// Lays the two pages side by side, 4 pixels apart, ending above the footer. With a pane 300 wide,
// page 0 starts at x 0 and page 1 at x 304, both relative to the advanced layer.
void WMKAudioProcessorEditor::buildAdvancedPages()
{
    auto const width = static_cast<int>(advancedPaneBounds.width);
    auto const height = static_cast<int>(advancedFooterBounds.y - advancedPaneBounds.y);
    for (int page = 0; page < 2; ++page)
    {
        auto container = std::make_shared<WMKMetaComponent>();
        container->setInterceptsMouseClicks(false, true);
        mAdvancedPages.push_back(container);
        mAdvancedLayer.children.push_back(container);
        mAdvancedLayer.addAndMakeVisible(*container);
        container->setBounds(page * (width + 4), 0, width, height);
    }
}

void WMKAudioProcessorEditor::createControls()
{
    using namespace editor_builder_detail;
    auto const parameters = mProcessor.getHostParameters();
    std::map<unsigned, PendingPlacement> byFocusOrder;
    auto const wait = [&](std::shared_ptr<WMKComponent> const& control, WMKParameterDefinition const& definition) {
        control->setBounds(truncated(definition.bounds));
        // The bounds are still in editor coordinates here; placeControls makes them relative.
        // Focus orders must be unique: try_emplace keeps the first entry, and a later control with
        // the same order would never get a container.
        byFocusOrder.try_emplace(static_cast<unsigned>(definition.focusOrder), PendingPlacement{control, &definition});
    };
    auto const connectMenu = [this](WMKControl& control) {
        control.mMenuSignal.connect(this, &WMKPopupMenuHandler::setMenuOpen);
    };

    for (std::uint32_t i = 0; i < parameterDefinitions.size(); ++i)
    {
        auto const& definition = parameterDefinitions[i];
        auto* const parameter = parameters[i];
        std::shared_ptr<WMKControl> control;
        switch (static_cast<int>(definition.controlKind))
        {
            case 0:
                // The paired index only marks a range; the partner is taken to be the next
                // parameter, so the two halves must be neighbours in the table.
                if (definition.pairedIndex >= 0)
                {
                    auto range = std::make_shared<WMKRangeControl>(parameter, i, parameters[i + 1], i + 1);
                    wait(range, definition);
                    for (auto* half : {&range->getLower(), &range->getUpper()})
                    {
                        connectMenu(*half);
                        // An aliasing pointer: it points to the half but shares ownership of the
                        // whole range control, so the range lives at least as long as either
                        // entry.
                        mControls.push_back(std::shared_ptr<WMKControl>(range, half));
                    }
                    // Skips the upper half's own definition. A range at index 5 covers 5 and 6,
                    // and the loop goes on with 7.
                    ++i;
                    continue;
                }
                control = std::make_shared<WMKSlider>(parameter, i, 0, static_cast<std::uint32_t>(definition.thumbSize));
                break;
            case 1:
            case 2:
            case 3:
            case 13:
                control = std::make_shared<WMKIndexedControl>(parameter, i);
                break;
            case 6:
                control = std::make_shared<WMKNumberControl>(parameter, i);
                break;
            case 7:
            case 8:
                control = std::make_shared<WMKToggle>(parameter, i, definition.choiceAreas);
                break;
            case 11:
                // A blank control joins the list, and so receives preferences, but is never queued
                // for a container.
                mControls.push_back(std::make_shared<WMKBlankControl>(parameter, i));
                continue;
            case 12:
            {
                auto sketch = std::make_shared<WMKSketchControl>(parameter, i, &sketchHost);
                sketch->addKeyListener(&sketchHost.mKeyForwarder);
                // The sketch host shares ownership of its controls, next to the general list and
                // the container.
                sketchHost.mSketchControls.push_back(sketch);
                wait(sketch, definition);
                mControls.push_back(sketch);
                continue;
            }
            // Other kinds get no control, so a position in mControls need not equal the parameter
            // index; ask the control for its index instead.
            default:
                continue;
        }
        wait(control, definition);
        connectMenu(*control);
        mControls.push_back(control);
    }
    placeControls(byFocusOrder);
}

// The map iterates in ascending focus order, so within each container the children are added in
// that order too.
void WMKAudioProcessorEditor::placeControls(std::map<unsigned, PendingPlacement> const& byFocusOrder)
{
    using namespace editor_builder_detail;
    for (auto const& [order, placed] : byFocusOrder)
    {
        WMKMetaComponent* container = nullptr;
        switch (static_cast<int>(placed.definition->placement))
        {
            case 0: container = &mMainLayer; break;
            case 1: container = &mSideLayer; break;
            case 2:
            case 3: container = &mAdvancedLayer; break;
            // A page other than 0 or 1 makes at() throw std::out_of_range.
            case 4: container = mAdvancedPages.at(static_cast<std::size_t>(placed.definition->page)).get(); break;
            case 5: container = &mBottomLayer; break;
            default: break;
        }
        // A control with an unknown placement stays in mControls but is not added to the component
        // tree.
        if (container == nullptr)
            continue;
        auto& control = *placed.control;
        // Only the position changes, not the size. With the advanced layer at x 500 and a page at
        // 304 inside it, a control at 820 ends up at 820 - 804 = 16 within the page.
        control.setBounds(control.getBounds() - positionInEditor(*container, this));
        container->children.push_back(placed.control);
        control.setVisible(true);
        container->addChildComponent(control);
    }
}

void WMKAudioProcessorEditor::applyControlPreferences()
{
    auto const keyEntry = static_cast<std::int32_t>(mUserPrefs.mDoubleClickKeyEntry.value());
    bool const scrolling = static_cast<int>(mUserPrefs.mScrolling.value()) != 0;
    bool const tooltips = static_cast<int>(mUserPrefs.mTooltips.value()) != 0;
    bool const coarse = static_cast<int>(mUserPrefs.mGranularity.value()) == 1;
    for (auto& control : mControls)
    {
        control->mKeyFocusMode = keyEntry;
        // In mode 1 a click on a control does not move the keyboard focus to it.
        control->setMouseClickGrabsKeyboardFocus(keyEntry != 1);
        // The scrolling preference alone is not enough: the wheel works only on sliders, number
        // readouts and mode menus.
        control->mWheelEnabled = scrolling && editor_builder_detail::takesWheel(control->getDefinition().controlKind);
        control->mTooltipsEnabled = tooltips;
        control->mCoarseByDefault = coarse ? 1 : 0;
        sketchHost.setControl(static_cast<unsigned>(control->getParameterIndex()), control);
    }
    WMKControl::DisplaySettings const display{resolveUiLanguage(), currentTheme()};
    bool const hoverMarkers = static_cast<int>(mUserPrefs.mHoverMarkers.value()) != 0;
    for (auto& control : mControls)
        control->applyDisplaySettings(display, hoverMarkers);
}

void WMKAudioProcessorEditor::addRootChildren()
{
    using namespace editor_builder_detail;
    bool const tooltips = static_cast<int>(mUserPrefs.mTooltips.value()) != 0;
    // The children list holds shared ownership, which JUCE's own child list does not; the JUCE
    // list handles stacking and events, so a widget needs both.
    auto const addShown = [this](std::shared_ptr<WMKComponent> const& widget) {
        mRootLayer.children.push_back(widget);
        mRootLayer.addAndMakeVisible(*widget);
    };

    // The heads-up strip of this product has no entries, so no buttons and no area.
    mHudStrip = makeHudStrip(WMKHUDControl::Description{}, resolveUiLanguage(), tooltips);
    addShown(mHudStrip);

    mBannerToolbar = std::make_shared<WMKBannerToolbar>();
    mBannerToolbar->setBounds(truncated(lowerToolbarBounds));
    setButtonTooltips(mBannerToolbar->mButtons, tooltips);
    addShown(mBannerToolbar);
    // Added after the banner toolbar, which has the same bounds, so the layer's controls lie in
    // front of it.
    mRootLayer.addAndMakeVisible(mBottomLayer);

    auto const lastPresetName = mPresetController->getPresetName(mPresetController->getLastPresetUuid()).get();

    mPresetView = std::make_shared<WMKPresetView>(mPresetController);
    mPresetView->setBounds(truncated(mainPanelBounds));
    mPresetView->setWantsKeyboardFocus(false);
    mPresetView->mOpenModalSignal.connect(
        [this](WMKModalViewer::ModalSettings settings) { setModalState(modalPresetDialog, std::move(settings)); }, this);
    mPresetView->mCloseSignal.connect(this, &WMKAudioProcessorEditor::closeModal);
    mPresetView->mMenuOpenSignal.connect(this, &WMKPopupMenuHandler::setMenuOpen);
    // Added without being made visible, unlike the widgets that go through addShown.
    mRootLayer.children.push_back(mPresetView);
    mRootLayer.addChildComponent(*mPresetView);

    mMainToolbar = std::make_shared<WMKMainToolbar>(mProcessor.getParameterManager().getCompareLetter());
    mMainToolbar->setBounds(truncated(toolbarBounds));
    mMainToolbar->setModified(mPresetController->isPresetModified());
    mMainToolbar->setPresetName(lastPresetName, true);
    setButtonTooltips(mMainToolbar->mButtons, tooltips);
    // Connected before selectRecordedPreset runs, so that the toolbar hears the name and modified
    // signals sent during the selection.
    mPresetController->presetNameChanged.connect(mMainToolbar.get(), &WMKMainToolbar::setPresetName);
    mPresetController->modifiedChanged.connect(mMainToolbar.get(), &WMKMainToolbar::setModified);
    addShown(mMainToolbar);
    selectRecordedPreset();

    mTaskButtons = std::make_shared<WMKTaskButtons>();
    mTaskButtons->setBounds(truncated(sidebarBounds));
    setButtonTooltips(mTaskButtons->mButtons, tooltips);
    addShown(mTaskButtons);

    addShown(mFocusRingLayer);
    // Added last so that it covers everything else. It is held by a unique_ptr and therefore does
    // not join the shared children list.
    mRootLayer.addChildComponent(*mModalViewer);
}

void WMKAudioProcessorEditor::selectRecordedPreset()
{
    auto const& presets = mPresetController->getPresets();
    auto const last = mPresetController->getLastPresetUuid();
    // The offset from the start is the preset's index: a match on the third entry gives 2, while
    // no match among five gives 5.
    auto const found = std::find_if(presets.begin(), presets.end(), [&](auto const& p) { return p.uuid == last; });
    // One past the last preset when none matches: the controller refuses it and changes nothing.
    mPresetController->selectPreset(static_cast<unsigned>(found - presets.begin()), false, false);

    auto const parameters = mProcessor.getHostParameters();
    bool modified = false;
    // Stops at the first parameter that differs from the preset, as one is enough to count as
    // modified.
    for (unsigned i = 0; i < parameters.size() && !modified; ++i)
        modified = mPresetController->isParameterModified(i, parameters[i]->getNormalisedValue());
    // If the controller's flag already agrees, the signal is sent by hand so that the connected
    // toolbar still learns the state; otherwise the controller is given the computed value.
    if (modified == mPresetController->isPresetModified())
        mPresetController->modifiedChanged.emit(modified);
    else
        mPresetController->restoreModifiedFlag(modified);
}
} // namespace juce
