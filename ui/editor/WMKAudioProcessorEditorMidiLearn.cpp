#include "ui/editor/WMKAudioProcessorEditor.h"

#include "definitions/QVLCheckedIndexLookup.h"
#include "definitions/WMKParameterDefinition.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/core/QVLGuarded.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "ui/controls/WMKControl.h"
#include "ui/editor/MenuId.h"
#include "ui/editor/MidiLearnOverlay.h"
#include "ui/presets/WMKToolbar.h"

namespace juce
{
namespace editor_midi_learn_detail
{
/** "MIDI Learn…": the item that switches learn mode through the menu's result handler. */
constexpr int kMidiLearnItemId = MenuId::encode(29, 0);

/** What the submenu calls a binding: "Pitch Bend: Drive", "CC #74: Drive", "Note Db4: Drive". */
String bindingText(MidiMapKey const& key, std::int32_t parameterIndex)
{
    String text;
    switch (key.first)
    {
        case MidiMessageType::pitchBend: text = "Pitch Bend"; break;
        case MidiMessageType::controlChange: text = "CC #" + String(key.second); break;
        // Flat names with middle C as C4; a number outside 0 to 127 has no name.
        case MidiMessageType::note: text = "Note " + MidiMessage::getMidiNoteName(key.second, false, true, 4); break;
        default: break;
    }
    // The stored map never holds another index (the state drops such entries); should one slip in it has no name.
    auto const index = static_cast<std::size_t>(parameterIndex);
    bool const known = parameterIndex >= 0 && index < parameterDefinitions.size();
    return text + ": " + (known ? String::fromUTF8(parameterDefinitions[index].name) : String());
}
} // namespace editor_midi_learn_detail

PopupMenu WMKAudioProcessorEditor::buildMidiLearnMenu()
{
    using namespace editor_midi_learn_detail;
    // A menu outlives the editor that built it: its items then do nothing.
    Component::SafePointer<WMKAudioProcessorEditor> const self(this);
    auto const clearing = [self](std::vector<MidiMapKey> keys) {
        return [self, keys = std::move(keys)] {
            QVLGuarded::run([&] {
                if (auto* const editor = self.getComponent())
                    editor->midiClearMap(keys);
            });
        };
    };

    PopupMenu mapped;
    std::vector<MidiMapKey> allKeys;
    for (auto const& [key, parameterIndex] : mMidiMap)
    {
        mapped.addItem(bindingText(key, parameterIndex), true, true, clearing({key}));
        allKeys.push_back(key);
    }

    PopupMenu menu;
    if (!mMidiMap.empty())
        menu.addItem("Clear All", true, false, clearing(std::move(allKeys)));
    menu.addSubMenu("Mapped (" + String(static_cast<int>(mMidiMap.size())) + ") ", mapped, true);
    menu.addSeparator();
    menu.addItem(kMidiLearnItemId, String::fromUTF8("MIDI Learn\xE2\x80\xA6"), true, mMidiLearnMode);
    return menu;
}

void WMKAudioProcessorEditor::toggleMidiLearn()
{
    bool const on = !mMidiLearnMode;
    mMidiLearnMode = on;
    mProcessor.midiLearnArmed.store(on);

    // The button blinks for as long as learn mode lasts.
    auto const& button = checkedAt(mBannerToolbar->mButtons, static_cast<int>(bannerMidiLearn));
    auto& blink = checkedAt(button->mPainter->animations, 1);
    if (on)
        blink.start();
    else
        blink.finish();

    for (auto const& control : mControls)
    {
        control->mMidiLearnMode.store(on);
        // A click while learning never makes "HQ Mode" the learn target.
        bool const hqModeInLearn =
            on && control->getParameterIndex() == static_cast<int>(WMKAudioProcessor::kHqModeIndex);
        control->setMouseClickGrabsKeyboardFocus(!(control->mKeyFocusMode == 1 || hqModeInLearn));
        control->updateMouseCursor();
    }

    sketchHost.mMidiLearn.store(on);

    if (on && mMidiLearnOverlay == nullptr)
    {
        auto overlay = std::make_shared<MidiLearnOverlay>();
        overlay->painter = std::make_shared<MidiLearnOverlay::Painter>(overlay->scaffold.get());
        overlay->setPainter(overlay->painter);
        mMidiLearnOverlay = std::move(overlay);
        fitMidiLearnOverlay();
        mMidiLearnOverlay->setVisible(true);
        mRootLayer.addChildComponent(*mMidiLearnOverlay, -1);
    }
    else if (!on && mMidiLearnOverlay != nullptr)
    {
        mRootLayer.removeChildComponent(mMidiLearnOverlay.get());
        mMidiLearnOverlay.reset();
    }
}

void WMKAudioProcessorEditor::fitMidiLearnOverlay()
{
    if (mMidiLearnOverlay != nullptr)
        mMidiLearnOverlay->setBounds(0, 0, mRootLayer.getWidth(), mRootLayer.getHeight());
}

void WMKAudioProcessorEditor::midiClearMap(std::vector<MidiMapKey> keys)
{
    // The stored map, not the copy: the processor may have learnt a binding since the menu was built.
    auto& state = mProcessor.getPluginState();
    mMidiMap = state.getMidiMap();
    for (auto const& key : keys)
        mMidiMap.erase(key);
    state.setMidiMap(mMidiMap);
    // The copy is current already, so the map signal stays quiet.
    mProcessor.sendMidiMapToAudio(mMidiMap);
}

void WMKAudioProcessorEditor::refreshMidiMapCopy()
{
    mMidiMap = mProcessor.getPluginState().getMidiMap();
}

void WMKAudioProcessorEditor::endMidiLearnOnClose()
{
    // With no window showing learn mode, incoming MIDI must not rebind what last had the focus.
    mProcessor.midiLearnArmed.store(false);
    mProcessor.midiLearnTarget.store(-1);
}
} // namespace juce
