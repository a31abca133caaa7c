#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/core/QVLChecked.h"
#include "dsp/core/QVLKeptResult.h"
#include "dsp/filters/QVLLadderDesign.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "vector/vQVL_biquad.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    Controls, coefficients and per-channel stages of the resonant ladder
    low-pass or high-pass filter (built on the thread that builds the DSP,
    set and processed on the audio thread).

    Three parts share one set of eased controls: eight identical first-order
    sections whose taps are mixed with fractional weights (0 to 8 poles, or up
    to four 6 dB shelves for negative orders), one peaking section per channel
    at the cutoff for the resonance peak, and, in the derived filter, a
    saturating resonance path. Frequency (eased as ln Hz), tap order and
    resonance move per sample; while any of them moves, every coefficient is
    recomputed per sample. All state is double precision.
*/
class QVLLadderFilterBase : public QVLAudioBaseM
{
public:
    class FilterComp;

    /** State of one channel. */
    struct LadderStage
    {
        QVLArray<double> x{8u, true};
        QVLArray<double> y{8u, true};
        vQVL_biquad::Scalar<double> peak{1u};
        int32_t peakState = 0; // 0 running, 1 pass-through row still ringing, 2 idle
        bool tapsActive = false;
    };

    /** limitFrequency > 0 switches the filter off beyond it (above for a low-pass, below for a high-pass). */
    QVLLadderFilterBase(QVLAudioConfigM config, bool highpass, double limitFrequency);
    ~QVLLadderFilterBase() override;

    /** Clears the stages, then resets the easings and the compensation stage. */
    void reset() noexcept override;

    /** Filters n samples (n ≤ blockSize) of every channel in place. */
    virtual void process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept = 0;
    /** Adds the output of a resonance path, if any, to the buffer; nothing here. */
    virtual void addResonance(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;
    /** Computes every coefficient for one set of control values (Hz, dB, tap order). */
    virtual void updateCoefficients(double frequency, double resonance, double order) noexcept = 0;

    void setFrequency(double hz) noexcept;
    /** Resonance in dB, −24 … 24; above 18 dB the output is lowered by a make-up gain. */
    void setResonance(double dB) noexcept;
    /** −1 … 0 steepens from 0 to 8 poles; 0 … 1 boosts beyond the corner by up to 24 dB. */
    void setSlope(double s) noexcept;

    /** Corrects the response towards the one at referenceRate; nothing when that is the filter's own rate. */
    void enableCompensation(double referenceRate);

    bool highpass;
    QVLChecked<double> limitFrequency;
    double enable = 1.0;
    QVLChecked<double> resonance;
    QVLChecked<double> slope;
    QVLArray<double> tapWeights;
    double b0 = 0.0;
    double b1 = 0.0;
    double a1 = 0.0;
    QVLDesignRows peakRow;
    QVLEasingFloat<double> frequencyEasing;
    QVLEasingFloat<double> orderEasing;
    QVLEasingFloat<double> resonanceEasing;
    QVLEasingFloat<double> makeupEasing;
    std::vector<LadderStage> stages;
    std::unique_ptr<FilterComp> compensation;

protected:
    /** True while frequency, order or resonance moves or was given a new target since the last coefficient update. */
    bool controlsMoving() const noexcept;
    void clearControlChanges() noexcept;
    /** The first-order sections, the peaking section and the tap weights for one set of control values. */
    void updateSections(double frequency, double resonance, double order) noexcept;
    /** One sample through the channel's cascade taps with the given order. */
    double runTaps(LadderStage& stage, double u, double order) noexcept;
    void runTapsOverBlock(LadderStage& stage, double* data, unsigned int n, double order) noexcept;
    void runPeakOverBlock(LadderStage& stage, double* data, unsigned int n) noexcept;
    /** Advances the make-up gain by n samples and applies it to every channel. */
    void applyMakeup(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;

private:
    QVLKeptResult<QVLLadderDesign::ResonanceCurve> keptCurve;
    QVLKeptResult<double> keptTangent;
    QVLKeptResult<QVLLadderDesign::PeakingAngle> keptAngle;
    QVLKeptResult<double> keptAmplitude;
    QVLKeptResult<double> keptWeights;

    QVLAudioConfig easingConfig();
    void setUpEasings();
    void loadPeak(QVLDesignRow const& row) noexcept;
    void loadPassThroughPeak() noexcept;
    void updateTapWeights(double order) noexcept;
    void writeTapWeights(double order) noexcept;
    /** At order 0 the sections are bypassed; their memory is cleared once. */
    void releaseTaps(LadderStage& stage) noexcept;
};
