#pragma once

#include "dsp/filters/QVLBiquadComp.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/core/QVLChecked.h"
#include "dsp/filters/QVLFilterType.h"
#include "dsp/filters/QVLLadderFilterBase.h"

/**
    Compensation stage of the ladder filter (built where the DSP is built,
    designs and processes inside the ladder's process() on the audio thread).

    Two magnitude-correction filters pull the ladder's peaking section and
    its first-order cascade towards the response the same designs have at a
    higher reference rate. Whenever the ladder's controls move, both sections
    are evaluated at the ladder's rate and at the reference rate; a new
    correction is designed only when the section it corrects has changed, and
    fades in over one block.
*/
class QVLLadderFilterBase::FilterComp : public QVLAudioBaseM
{
public:
    /** A first-order section {b0, b1, a1} divided by a0, read from a design row. */
    struct FirstOrderCoefs
    {
        /** Throws std::runtime_error when the row has both a non-zero b2 and a non-zero a2. */
        explicit FirstOrderCoefs(QVLDesignRow const& row);

        double b0;
        double b1;
        double a1;
    };

    /** Throws std::bad_alloc. */
    FilterComp(QVLAudioConfigM config, bool highpass, double referenceRate);

    /** Designs the corrections for a block of n samples (n ≥ 1) whose controls ended at f, o and r. */
    void design(unsigned int n, double frequency, double order, double resonance) noexcept;
    /** Runs both corrections over n samples of every channel in place. */
    void process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;

    bool highpass;
    QVLChecked<QVLFilterSpec> peakSpec;
    QVLChecked<QVLFilterSpec> slopeSpec;
    QVLBiquadComp<double> peakComp;
    QVLBiquadComp<double> slopeComp;

private:
    QVLAudioConfigM childConfig(QVLAudioConfigM config);
    void fadeOverOneBlock(QVLBiquadComp<double>& comp, unsigned int n) noexcept;
    void designPeak(QVLFilterSpec const& spec) noexcept;
    void designSlope(QVLFilterSpec const& spec) noexcept;
    /** The tap mix's magnitude for one side, at that side's rate, into its `magnitude`. */
    void slopeMagnitude(QVLBiquadComp<double>::ResponseSide& side, QVLFilterSpec const& spec) noexcept;
    void shelfMagnitude(QVLBiquadComp<double>::ResponseSide& side, FirstOrderCoefs const& h1, double order) noexcept;
};
