/*
 * Reads and writes the MIDI bindings and copies or replaces the whole state element, keeping the
 * stored text and the cached map in step under one mutex.
 */
#include "plugin/MidiMapJson.h"
#include "plugin/WMKPluginState.h"

namespace juce
{

MidiMap WMKPluginState::getMidiMap()
{
    auto const guard = lock();
    if (!mMidiMapCache.isValid())
        mMidiMapCache = midiMapFromJson(mState.getStringAttribute("MidiMap").toStdString());
    return mMidiMapCache.get();
}

void WMKPluginState::setMidiMap(MidiMap const& map)
{
    auto const guard = lock();
    mState.setAttribute("MidiMap", String::fromUTF8(midiMapToJson(map).c_str()));
    mMidiMapCache = map;
}

XmlElement WMKPluginState::copyStateElement() const
{
    auto const guard = lock();
    return XmlElement(mState);
}

void WMKPluginState::replaceStateElement(XmlElement const& incoming)
{
    auto const guard = lock();
    // Dropped under the same lock as the replacement, so getMidiMap cannot return old bindings for
    // the new element.
    mMidiMapCache = QVLChecked<MidiMap>{};
    mState = incoming;
}

} // namespace juce
