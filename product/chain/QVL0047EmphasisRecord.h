#pragma once

#include <cmath>

/**
    One emphasis parameter as the product DSP's intake writes it and the
    emphasis section reads it (audio thread): the stage parameter record with
    double values, since band frequencies, gains and weights go straight into
    double-precision filter designs.
*/
struct QVL0047EmphasisRecord
{
    double value = 0.0;
    double previous = 0.0;
    bool changed = true;
    bool unset = true;
    bool rose = false;
    bool fell = false;

    /** Stores v; a value that differs (or a NaN on either side) marks the record changed and notes its direction. */
    void write(double v) noexcept
    {
        if (unset)
        {
            value = v;
            previous = v;
            changed = true;
            unset = false;
            return;
        }
        if (v != value || std::isnan(v) || std::isnan(value))
        {
            double const old = value;
            previous = old;
            value = v;
            rose = rose || v > old;
            fell = fell || v < old;
            changed = true;
        }
    }

    /** End of block: nothing is new any more. */
    void clearFlags() noexcept
    {
        changed = false;
        rose = false;
        fell = false;
        previous = value;
    }
};
