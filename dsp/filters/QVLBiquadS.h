#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadDesign.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/filters/QVLFilterType.h"
#include "dsp/filters/QVLFilterType.h"
#include "vector/vQVL_biquad.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    A one-section IIR filter for any number of channels whose type, frequency,
    gain and Q glide instead of jumping (built on the thread that builds the
    DSP, set and processed on the audio thread).

    While a setting moves, the section is redesigned from the eased values
    every sample (or every updateInterval + 1 samples, with the coefficients
    interpolated linearly in between) and run sample by sample; once all
    settings have settled the filter state moves to block cascades that run
    whole blocks through the kernel. A fractional order is served by two
    stages holding the neighbouring even and odd whole orders whose outputs
    are mixed by the fraction. That mode lasts only until the first change of
    filter type; setFilter always asks for order 0.
*/
template <typename T>
class QVLBiquadS : public QVLAudioBaseM
{
public:
    /** Five normalised coefficients (b0 b1 b2 a1 a2) and the number of sections they hold. */
    struct Coefficients
    {
        QVLArray<double> values;
        uint32_t count = 1;
    };

    /** The inputs of a stage's latest design. */
    struct DesignedSettings
    {
        double frequency = 0.0;
        double gainDb = 0.0;
        double q = 0.0;
        double order = 0.0;
        uint32_t type = 13;
    };

    /** One of the two stages: per-channel cascades and the coefficients they load. */
    struct Stage
    {
        Stage(uint32_t channels, uint32_t sections);

        std::vector<vQVL_biquad::Vectorized<T>> blockCascades;
        std::vector<vQVL_biquad::Scalar<T>> sampleCascades;
        Coefficients targetCoefficients;
        Coefficients previousCoefficients;
        Coefficients interpolatedCoefficients;
        DesignedSettings designedSettings;
        uint32_t numChannels;
        uint32_t capacity;
    };

    /** Starts as a pass-through in two-stage mode; throws std::bad_alloc. */
    explicit QVLBiquadS(QVLAudioConfigM config);
    ~QVLBiquadS() override;

    /**
        Asks for a new setting (order 0; frequency limited to 0.495 × sampleRate).
        The same type ramps every easing to it; a new type jumps there and
        restarts the per-sample filters from silence.
    */
    void setFilter(QVLFilterType type, double frequency, double gainDb, double q) noexcept;

    /** Filters n ≤ blockSize samples of each of io's channels (at most numChannels) in place. */
    void process(QVLAudioBuffer<T>& io, unsigned int n) noexcept;

    /** Zeroes every filter state and arms the easings to jump at their next target. */
    void reset() noexcept override;

    bool active = true;
    bool twoStage = true;
    uint32_t updateInterval = 0;
    uint32_t sectionsPerStage = 1;
    QVLArray<double> orderValues;
    QVLArray<double> stageWeights;
    double stageWeight = 1.0;
    std::unique_ptr<QVLAudioBuffer<T>> stageBInput;
    std::unique_ptr<QVLEasingFloat<double>> frequencyEasing;
    std::unique_ptr<QVLEasingFloat<double>> gainEasing;
    std::unique_ptr<QVLEasingFloat<double>> qEasing;
    std::unique_ptr<QVLEasingFloat<double>> orderEasing;
    QVLFilterSpec spec;
    Stage stageA;
    Stage stageB;
    QVLDesignRows designRows;

private:
    std::unique_ptr<QVLEasingFloat<double>> makeEasing(double range, double maxStep);
    void jumpEasings(double logFrequency, double gainDb, double q) noexcept;
    void rampEasings(double logFrequency, double gainDb, double q) noexcept;

    void designStage(Stage& stage, double frequency, double gainDb, double q, double order) noexcept;
    void designForSample(double frequency, double gainDb, double q, double order) noexcept;

    void processAtRest(QVLAudioBuffer<T>& io, unsigned int n) noexcept;
    void processTwoStage(QVLAudioBuffer<T>& io, unsigned int n) noexcept;
    void processEverySample(QVLAudioBuffer<T>& io, unsigned int n) noexcept;
    void processInterpolated(QVLAudioBuffer<T>& io, unsigned int n) noexcept;
    void interpolateCoefficients(uint32_t step) noexcept;
    /** Hands the sample cascades' state and the latest design to the block cascades. */
    static void settle(Stage& stage) noexcept;
};

extern template class QVLBiquadS<double>;
