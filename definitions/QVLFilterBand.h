#pragma once

#include "dsp/core/QVLChecked.h"
#include "vector/QVLComplex.h"

#include <string>

/**
    One band of a frequency-response display's handle description: which
    parameters drive the band's handles (read-only table data, any thread).
    The band-handle element exposes this record as QVLFreqRespControls::FilterBand.
*/
struct QVLFilterBand
{
    /** Band identity; the bands of one display have distinct ids, none of them -1. */
    int id = -1;
    /** Its lower-case form keys an optional focus-ring colour. */
    std::string name = "Band";

    // Parameter indices of the band's controls, one per control kind in kind order.
    QVLChecked<int> frequencyId;
    QVLChecked<int> resonanceId;
    QVLChecked<int> lowSlopeId;
    QVLChecked<int> highSlopeId;
    QVLChecked<int> extraId;

    /** Frequency (Hz) of the main handle while no frequency control is set. */
    float fixedFrequency = 24000.0f;
    /** When set, the normalised resonance maps linearly onto this range for the vertical axis. */
    QVLChecked<QVLRange<float>> verticalRange;
};
