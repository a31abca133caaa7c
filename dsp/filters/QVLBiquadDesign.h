#pragma once

#include "dsp/filters/QVLFilterType.h"

#include <array>
#include <cstdint>
#include <vector>

/**
    Biquad design (any thread; pure computations that allocate nothing).

    A design row is {b0, b1, b2, a0, a1, a2} of
    (b0 + b1·z⁻¹ + b2·z⁻²) / (a0 + a1·z⁻¹ + a2·z⁻²), kept unnormalised (a0 is
    not 1 in general). A first-order section has b2 = a2 = 0.
*/
using QVLDesignRow = std::array<double, 6>;
using QVLDesignRows = std::vector<QVLDesignRow>;

/**
    Designs one filter of `type` into rows 0 … count − 1 of `rows` and returns
    the count. The rows are written in place and `rows` is never resized: the
    caller sizes it for the largest design it asks for (⌈order/2⌉ rows for the
    Butterworth types, twice the half-order Butterworth's count for the
    Linkwitz-Riley types, one otherwise). `invert` negates the numerator of
    row 0. Nothing is validated: order must not be negative, sampleRate must
    be positive; a zero q or a zero all-pass frequency gives infinities.
*/
uint32_t designBiquadCascade(QVLDesignRows& rows, QVLFilterType type, bool invert, double sampleRate,
                             double frequency, double gainDb, double q, double order);

/**
    Writes the first `count` rows as normalised sections, five doubles each
    (b0/a0, b1/a0, b2/a0, a1/a0, a2/a0), to `sections`, the form a cascade
    loads.
*/
void normaliseDesignRows(QVLDesignRows const& rows, uint32_t count, double* sections) noexcept;
