#pragma once

#include "plugin/MidiMapTypes.h"

#include <string>

/**
    The "MidiMap" text of the saved state (any thread; pure functions): a
    compact JSON array of [[type, number], index] in key order, "[]" when empty.
*/
std::string midiMapToJson(MidiMap const& map);

/**
    Reads "MidiMap" text tolerantly: text that does not parse gives an empty
    map; the elements of an array (or the values of an object, or a single
    other value) are read in order, a later duplicate key replacing an earlier
    one, until the first element that is not [[type, number], index] with
    numbers inside the 32-bit range. Bindings whose type is not 0 to 2 or whose
    index is not 0 to 47 are dropped, so they never reach a parameter lookup.
*/
MidiMap midiMapFromJson(std::string const& text);
