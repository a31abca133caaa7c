#pragma once

#include <cstdint>
#include <map>
#include <utility>

/** What a MIDI-learn binding answers to; stored in saved states as its integer value. */
enum class MidiMessageType : int32_t
{
    pitchBend = 0,
    controlChange = 1,
    /** Note-on, note-off and polyphonic aftertouch. */
    note = 2,
    /** Never learned. */
    other = 3
};

/** {type, number}: the controller or note number, -1 for pitch bend. Ordered by type, then number. */
using MidiMapKey = std::pair<MidiMessageType, int32_t>;

/** MIDI-learn bindings, key to parameter index; several keys may drive one parameter. */
using MidiMap = std::map<MidiMapKey, int32_t>;
