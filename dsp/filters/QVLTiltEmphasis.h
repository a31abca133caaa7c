#pragma once

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/core/QVLFlatMap.h"
#include "dsp/filters/QVLBiquadS.h"

#include <memory>

/**
    Pre-emphasis and de-emphasis equaliser pair that copies the static curve
    of a ladder filter: a peaking band at the cutoff and a shelf at the
    ladder's corner (built with the product DSP, set and processed on the
    audio thread).

    processPre applies the curve before the saturation stages and processPost
    its exact inverse after them, so that only what the saturation does in
    between stays coloured by it. Once a flat setting has settled, both calls
    return at once.
*/
class QVLTiltEmphasis
{
public:
    /** The emphasising and the de-emphasising section of one band. */
    struct Band
    {
        std::unique_ptr<QVLBiquadS<double>> pre;
        std::unique_ptr<QVLBiquadS<double>> post;
    };

    /** Builds the shelf band (key 0) and the peaking band (key 1) into config's registry; throws std::bad_alloc. */
    QVLTiltEmphasis(QVLAudioConfigM config, bool highpass);

    /**
        Frequency in Hz, tilt in dB (the ladder's resonance, not limited) and
        weight (the ladder's slope; positive boosts the shelf). Throws
        std::out_of_range "map::at:  key not found" if a band is missing.
    */
    void setTilt(double frequency, double tilt, double weight);

    void processPre(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;
    void processPost(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;

    /** Zeroes every section's state; the next setting jumps unless processPost runs first while idle. */
    void reset() noexcept;

    bool highpass;
    /** Keyed 0 (shelf) and 1 (peak). */
    QVLFlatMap<Band, 2> bands;
    bool flat = false;
    bool idle = false;
    bool postRan = false;

private:
    void resetSections() noexcept;
    /** Lets the next setting ramp from the current one instead of jumping. */
    void clearResetPending() noexcept;
    bool sectionsSettled() const noexcept;
};
