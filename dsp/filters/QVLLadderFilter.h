#pragma once

#include "dsp/filters/QVLLadderFilterBase.h"

#include <vector>

/**
    The ladder filter with its resonance path (built on the thread that builds
    the DSP, processed on the audio thread).

    Above 18 dB of resonance a saturating state-variable band-pass, fed from
    the filter's input, is computed into `resonanceBuffer` by process() and
    added to the signal only by addResonance(), which owners call after all
    filters of their chain have run.
*/
class QVLLadderFilter : public QVLLadderFilterBase
{
public:
    /** The saturating state-variable band-pass behind the resonance. */
    struct ResonancePath
    {
        ResonancePath(unsigned int blockSize, unsigned int numChannels, double sampleRate);

        /** One sample of channel c for input v (already scaled by the input gain); returns the band-pass output. */
        double integrate(double v, unsigned int c) noexcept;
        /** Advances the smoothed input gain by one sample. */
        void advanceGain() noexcept;
        void clear() noexcept;

        double sampleRate;
        double gainPole;
        bool running = true;
        QVLArray<double> work;
        double g = 0.0;
        double k = 0.0;
        double amount = 0.0;
        bool doubleStep;
        std::vector<double> low;
        std::vector<double> band;
        double targetGain = 0.0;
        double currentGain = 0.0;
    };

    QVLLadderFilter(QVLAudioConfigM config, bool highpass, double limitFrequency);

    /** Also clears the resonance path and settles its input gain. */
    void reset() noexcept override;
    void process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept override;
    void addResonance(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept override;
    void updateCoefficients(double frequency, double resonance, double order) noexcept override;

    QVLAudioBuffer<double> resonanceBuffer;
    bool resonanceActive = false;
    ResonancePath resonancePath;

private:
    QVLKeptResult<double> keptSine;
    QVLKeptResult<double> keptPower;

    void processPerSample(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;
    void processBlock(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;
    void updateResonancePath(double frequency, double resonance) noexcept;
    double resonanceSample(double u, unsigned int c) noexcept;
    void resonanceBlock(double const* input, unsigned int c, unsigned int n) noexcept;
};
