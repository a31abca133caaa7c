#pragma once

#include "product/tape/QVL0047GainTrack.h"
#include "product/tape/QVL0056SatOversampling.h"
#include "product/tape/QVL0056THD.h"
#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tube/TubePreampBias.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTube
{

/**
    The "12AX7" preamp voicing of the tube stage (audio thread; built with the
    stage). One clamped curve fed with the driven, pre-emphasised signal and
    its high residual, its own drive, output level and dry/wet mix, a bias
    with its DC compensation and a DC blocker. Shares the stage's harmonic
    meter and oversampling wrapper.
*/
class Preamp
{
public:
    using Oversampling = QVL0056DSP::SatOversampling<float>;

    /** Throws std::bad_alloc. */
    Preamp(QVLAudioConfigM const& config, std::shared_ptr<QVL0056DSP::THD> thd,
           std::shared_ptr<Oversampling> oversampling);

    /** Ramps drive, mix and level towards the effective amount a' and the mix. */
    void setTargets(double effectiveAmount, double mixAmount) noexcept;

    /** The output level for a': -1.8165 dB at 1, falling 2.7184 dB per unit above. */
    static double levelFor(double effectiveAmount) noexcept;

    /**
        Runs the preamp over n samples of x in place, leaving the stage's dry
        signal (delayed like x with oversampling) in dry.
    */
    void process(QVLAudioBuffer<double>& x, QVLAudioBuffer<double>& dry, QVL0047GainTrack& gainTrack,
                 uint32_t n) noexcept;

    QVLEasingFloat<double> drive;
    QVLEasingFloat<double> mix;
    QVLEasingFloat<double> level;
    /** Both curve inputs side by side; only with oversampling. */
    QVLAudioBuffer<double> curveIn;
    QVLAudioBuffer<double> work;
    QVLAudioBuffer<double> residual;
    QVLAudioBuffer<double> input2;
    QVLAudioBuffer<double> driven;
    QVLBiquadM<double> preEmphasis;
    QVLBiquadM<double> dcBlock;
    QVLAudioBuffer<float> curveInUp;
    QVLArray<float> curveFloat;
    QVLArray<double> oneMinusDrive;
    std::shared_ptr<QVL0056DSP::THD> thd;
    std::shared_ptr<Oversampling> oversampling;
    PreampBias bias;

private:
    void prepareCurveInputs(QVLAudioBuffer<double> const& x, uint32_t n) noexcept;
    void applyCurve(QVLAudioBuffer<double>& x, uint32_t n) noexcept;
    bool applyCurveOversampled(uint32_t n) noexcept;
    void combine(QVLAudioBuffer<double>& x, QVLAudioBuffer<double>& dry, QVL0047GainTrack& gainTrack,
                 double const* boost, uint32_t n) noexcept;
};

} // namespace QVL0047AnalogTube
