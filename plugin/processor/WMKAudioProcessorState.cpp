#include "plugin/processor/WMKAudioProcessor.h"

#include "dsp/core/QVLGuarded.h"

namespace juce
{
namespace
{
/** The saved-state attribute of parameter index: "_0" to "_47" in every format, so a state moves between them. */
Identifier parameterAttribute(uint32_t index)
{
    return Identifier("_" + String(index));
}
} // namespace

void WMKAudioProcessor::getStateInformation(MemoryBlock& destData)
{
    QVLGuarded::run([&] {
        XmlElement root("MYPLUGINSETTINGS");
        root.addChildElement(new XmlElement(mPluginState.copyStateElement()));
        for (uint32_t i = 0; i < kNumParameters; ++i)
            root.setAttribute(parameterAttribute(i), static_cast<double>(mParameters[i]->getValue()));
        copyXmlToBinary(root, destData);
    }, [&] { destData.reset(); });
}

void WMKAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A state that cannot be read changes nothing further.
    QVLGuarded::run([&] {
        auto const root = getXmlFromBinary(data, sizeInBytes);
        if (root == nullptr || !root->hasTagName("MYPLUGINSETTINGS"))
            return;
        if (auto* incoming = root->getChildByName("PluginState"))
        {
            if (incoming->getStringAttribute("InstantiationVersion").isEmpty())
                incoming->setAttribute("InstantiationVersion", "3.6.4");
            mPluginState.replaceStateElement(*incoming);
            // Signals live on the message thread; a host may restore elsewhere.
            if (MessageManager::existsAndIsCurrentThread())
                mPluginState.stateReplaced.emit();
            else
                triggerAsyncUpdate();
        }
        for (uint32_t i = 0; i < kNumParameters; ++i)
        {
            auto* p = mParameters[i];
            float value = p->getValue();
            if (root->hasAttribute(parameterAttribute(i)))
            {
                // Text that does not start with a number reads as 0, as JUCE reads it.
                String const text = root->getStringAttribute(parameterAttribute(i));
                auto pointer = text.getCharPointer();
                value = static_cast<float>(CharacterFunctions::readDoubleValue(pointer));
            }
            p->setValue(value);
            p->sendValueChangedMessageToListeners(value);
        }
        applyRestoredHqMode();
    });
}

// A host that restores a state between preparing and the first block (an LV2
// host always does: that format prepares at instantiation) would have the
// first block switch "HQ Mode", on the audio thread. The engine of the
// restored state is built here instead, under the lock that the formats
// process under, so that no block runs meanwhile.
void WMKAudioProcessor::applyRestoredHqMode()
{
    ScopedLock const processing(getCallbackLock());
    if (mDSPHost == nullptr)
        return;
    if (!mDSPHost->hasProcessed())
        pushValuesToDspHost();
    mDSPHost->prepareHqMode(mParameters[kHqModeIndex]->getValue() == 1.0f);
}

void WMKAudioProcessor::handleAsyncUpdate()
{
    mPluginState.stateReplaced.emit();
}

void WMKAudioProcessor::midiMapUpdated()
{
    sendMidiMapToAudio(mPluginState.getMidiMap());
    midiMapChanged.emit();
}

void WMKAudioProcessor::sendMidiMapToAudio(MidiMap map)
{
    if (audioRings[0].mayPost())
        audioRings[0].push([map = std::move(map)](WMKAudioProcessor* processor) mutable {
            processor->audioMidiMap.swap(map);
        });
}

} // namespace juce
