#pragma once

#include "product/tables/QVLTapeModeStage.h"
#include "product/tables/TapeTransferCurves.h"

#include <array>

// The constant tables of the tube stage and the tape model: the eleven tape-mode
// stages with their hiss and hum models, the magnitude responses of the tape
// machines and tube voicings, and the tape transfer curves.
//
// The hiss curves, responses and transfer curves are the project's own
// approximations: smooth curves through a handful of fixed points per curve
// (tools/chain_tables/telling_points.py, drawn by tools/make_chain_tables.py),
// not measured data of any machine.
//
// The stages, models and responses are built together on first use (the hiss
// curves and responses unpacked from their delta records, StoredDeltaRecords.h),
// under the guard of a function-local static, so they do not depend on the
// order of static initialisation and a failure to build them (std::runtime_error
// "QVLGzipped: kExpectedBytes does not match" from a damaged record,
// std::bad_alloc) reaches the caller as an exception; the next call tries again.
// The first call belongs on a thread that may block and throw (the engine's
// constructor), never on the audio thread. Afterwards everything is read-only
// and read without locks from any thread.

/**
    The constants of internal tape modes 0 to 10, indexed by mode. Readers check
    the mode with checkedAt (QVLCheckedIndexLookup.h): 11 or more throws
    std::out_of_range "array::at". Mode 10, wow only, is a default-constructed stage.
*/
std::array<QVLTapeModeStage, 11> const& tapeModeStages();

/**
    Magnitude responses in dB of the tape machines of modes 0 to 9, 8192 points
    from 0 Hz to 48 kHz; stage m points at entry m. Mode 10 has none.
*/
std::array<std::array<double, 8192>, 10> const& tapeModeResponses();

/**
    Magnitude responses in dB of the tube voicings, 8192 points read at
    frequency x 8192 / 48000: tube mode 2 reads entry 0, modes 0 and 1 entry 1,
    modes 3 to 5 entry 2, modes 6 and 7 entry 3; mode 8 reads none.
*/
std::array<std::array<double, 8192>, 4> const& tubeResponses();
