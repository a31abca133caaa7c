#pragma once

#include "dsp/core/QVLChecked.h"
#include "vector/QVLComplex.h"

#include <cstdint>
#include <string>
#include <vector>

/**
    One band of a frequency-response display's handle description: which
    parameters drive the band's handles (read-only table data, any thread).
    The band-handle element exposes this record as QVLFreqRespControls::FilterBand.
*/
struct QVLFilterBand
{
    /** The role of a control id inside a band; the handle it moves. */
    enum class ControlKind : std::int32_t
    {
        /** Main handle, horizontal axis. */
        frequency = 0,
        /** Main handle, vertical axis. */
        resonance = 1,
        /** Square to the left of the main handle. */
        lowSlope = 2,
        /** Square to the right of the main handle. */
        highSlope = 3,
        /** Belongs to the band but has no handle. */
        extra = 4,
    };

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

    /** The set ids in kind order, frequency to extra. */
    std::vector<int> controlIds() const;
    /**
        The id of that kind; a kind other than resonance to extra means
        frequency. Throws std::runtime_error("QVLChecked: value not valid")
        when that id is unset.
    */
    int getControlId(ControlKind kind) const;
    /** frequencyId when set, else resonanceId; throws like getControlId when both are unset. */
    int getPrimaryControlId() const;

    /** The id slot of a kind, with the same fallback to frequency as getControlId; never throws. */
    QVLChecked<int> const& idSlot(ControlKind kind) const noexcept;
    /** Whether one of the set ids equals id; allocates nothing. */
    bool hasControlId(int id) const noexcept;

    /** The kinds in kind order, for walking a band's ids without building a list. */
    static constexpr ControlKind kKinds[] = {ControlKind::frequency, ControlKind::resonance, ControlKind::lowSlope,
                                             ControlKind::highSlope, ControlKind::extra};
};

/**
    A band-handle element's band description: the bands, their control ids
    and the record that stands for "no band". Built by the owner on the render
    thread; the element copies it.
*/
struct QVLFilterBands
{
    std::vector<QVLFilterBand> bands;
    /** Every band's controlIds, concatenated in band order. */
    std::vector<unsigned> controlIds;
    /** Stands for the absence of a band. */
    QVLFilterBand noBand;

    /**
        Copies source into bands (nothing to copy when source is bands itself)
        and rebuilds controlIds from it. Reuses the storage already held, so a
        call with an unchanged table allocates nothing.
    */
    void setBands(std::vector<QVLFilterBand> const& source);
};
