#include "ui/editor/WMKAudioProcessorEditor.h"

#include "dsp/core/QVLGuarded.h"
#include "plugin/WMKAudioParameter.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControl.h"
#include "ui/editor/WMKKeyboardFocusTraverser.h"

namespace juce
{
namespace editor_focus_detail
{
bool isLinked(WMKParameterDefinition const& definition)
{
    auto const& group = definition.linkGroup;
    bool const grouped = group.first != 0 || group.second != 0 || group.third != 0;
    // A momentary parameter returns to its default on release: it takes no part in linking.
    return grouped && definition.valueMode != 1;
}

/** Whether a click with these keys copies source's value to target (both linked). */
bool isLinkTarget(WMKParameterDefinition::LinkGroup const& source, WMKParameterDefinition::LinkGroup const& target,
                  ModifierKeys keys)
{
    if (keys.isCommandDown())
        return target.first == source.first && (keys.isShiftDown() || target.third == source.third);
    return target.first == source.first && target.second == source.second;
}
} // namespace editor_focus_detail

int WMKAudioProcessorEditor::getControlParameterIndex(Component& component)
{
    // Exactly Alt held: the host is to find no parameter under the mouse.
    if (ModifierKeys::currentModifiers.withoutMouseButtons() == ModifierKeys(ModifierKeys::altModifier))
        return -1;
    if (auto* control = dynamic_cast<WMKControl*>(&component))
        return control->getParameterIndex();
    return -1;
}

bool WMKAudioProcessorEditor::hitTest(int x, int y)
{
    if (isMenuOpen())
        return false;
    return Component::hitTest(x, y);
}

void WMKAudioProcessorEditor::mouseDown(MouseEvent const& event)
{
    // A failed click changes nothing more; the host never sees the exception.
    QVLGuarded::run([&] {
        auto const e = event.getEventRelativeTo(&mRootLayer);
        auto const mods = e.mods;
        // Ctrl is the command key on Linux: only the right button opens the menu.
        bool const menuClick =
            mods.isRightButtonDown() && !mods.isShiftDown() && !mods.isAltDown() && !mods.isCtrlDown();
        if (menuClick)
        {
            Point<int> const position(static_cast<int>(e.position.x), static_cast<int>(e.position.y));
            showControlContextMenu(position, &mRootLayer);
            return;
        }
        if (copyToLinkedControls(e))
            return;
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else if (auto* focused = Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    });
}

bool WMKAudioProcessorEditor::copyToLinkedControls(MouseEvent const& e)
{
    using namespace editor_focus_detail;
    auto const keys = ModifierKeys::currentModifiers;
    if (!keys.isShiftDown() && !keys.isCommandDown())
        return false;
    // After the conversion to mRootLayer the event's component is the layer; the click began on originalComponent.
    auto* source = dynamic_cast<WMKControl*>(e.originalComponent);
    if (source == nullptr || !isLinked(source->getDefinition()))
        return false;

    float const value = source->getParameter()->getValue();
    auto const& group = source->getDefinition().linkGroup;
    auto const& parameters = mProcessor.getParameters();
    for (auto const& control : mControls)
    {
        if (control == nullptr || control->getParameterIndex() == source->getParameterIndex())
            continue;
        auto const& definition = control->getDefinition();
        if (!isLinked(definition) || !isLinkTarget(group, definition.linkGroup, keys))
            continue;
        int const index = control->getParameterIndex();
        auto* parameter = index < parameters.size() ? dynamic_cast<WMKAudioParameter*>(parameters[index]) : nullptr;
        if (parameter == nullptr)
            continue;
        WMKAudioParameter::ScopedGesture const gesture(parameter, 0);
        parameter->setValue(value);
        parameter->sendValueChangedMessageToListeners(value);
    }
    return true;
}

std::unique_ptr<ComponentTraverser> WMKAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<WMKKeyboardFocusTraverser>(this, &mControls, mAdvancedPaneOpen);
}

void WMKAudioProcessorEditor::globalFocusChanged(Component* focusedComponent)
{
    // Every editor in the process hears every focus change; another instance's window names none of ours.
    if (focusedComponent != nullptr && focusedComponent != this && !isParentOf(focusedComponent))
        return;
    int index = -1;
    if (auto* ring = dynamic_cast<WMKFocusRing*>(focusedComponent))
        if (auto const data = ring->getFocusRing())
            index = data->id;
    sketchHost.setHighlightedElement(index);
    mProcessor.midiLearnTarget.store(index);
}

void WMKAudioProcessorEditor::darkModeSettingChanged()
{
    // The theme stays as it was.
    QVLGuarded::run([&] {
        auto const source = systemDarkModeSource.load();
        mHostDarkMode = source != nullptr ? source() : Desktop::getInstance().isDarkModeActive();
        setDarkMode(static_cast<int>(mUserPrefs.mDarkMode.value()));
    });
}

bool WMKAudioProcessorEditor::isInterestedInFileDrag(StringArray const& files)
{
    if (files.size() != 1)
        return false;
    // The sketch host asks its panel under the mutex it shares with the render thread.
    return QVLGuarded::call([&] { return sketchHost.isInterestedInFileDrag(files); }, false);
}

void WMKAudioProcessorEditor::filesDropped(StringArray const& files, int x, int y)
{
    if (files.isEmpty())
        return;
    // The drop is refused.
    QVLGuarded::run([&] { sketchHost.filesDropped(files, x, y); });
}
} // namespace juce
