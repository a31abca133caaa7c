#pragma once

#include "product/tape/AnalogTapeBase.h"
#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBase.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "dsp/filters/QVLVSButterworth.h"
#include "product/tape/ResponseMapper.h"
#include "product/tape/SharedProcessData.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    The machine kernel of the eight-track modes 7 to 9 (audio thread; built
    with the tape).

    The signal is multiplied by a gain ratio r = curve(√|W|·sign W) / W of its
    pre-emphasised, lowered and biased copy W; r is de-emphasised, compensated
    for the bias and raised to an exponent that grows with the amount. A low
    shelf boost before and a matching cut after frame the saturation; the
    machine equaliser and two low cuts follow the modulation noise, then hum
    and width. All three modes share mode 7's curve.
*/
class AnalogTapeII : public AnalogTapeBase
{
public:
    /** The bias of the eight-track curve: a DC offset in front of it and the gain that keeps small signals at unity. */
    class Bias : public QVLAudioBase
    {
    public:
        /** Throws std::bad_alloc. */
        explicit Bias(QVLAudioConfig const& config);

        QVLEasingFloat<double> mCompensation;
        QVLEasingFloat<double> mOffset;
    };

    /** Starts in mode 7. Throws std::bad_alloc, or the tables' errors when they cannot be built. */
    AnalogTapeII(QVLAudioConfigM const& config, bool oversample);

    /**
        Processes n ≤ blockSize samples of every channel in place. A mode above
        10 in key 2 throws std::out_of_range "array::at", a mode without the
        eight-track fields std::bad_optional_access.
    */
    void process(QVLAudioBuffer<double>& buffer, uint32_t n, SharedProcessData& shared);

    static constexpr unsigned int kMaxLowCutOrder = 2;

    int32_t mMode = 7;
    double mOutputGain = 1.0;
    double mDriveExponentBase = 1.0;
    QVLEasingFloat<double> mExponent;
    QVLEasingFloat<double> mDriveCompensation;
    QVLAudioBuffer<double> mWet;
    QVLAudioBuffer<double> mRatio;
    QVLAudioBuffer<double> mDifference;
    QVLAudioBuffer<double> mTrackCopy;
    QVLBiquadM<double> mLowShelfBoost;
    QVLBiquadM<double> mLowShelfCut;
    QVLBiquadM<double> mPreEmphasis;
    QVLBiquadM<double> mDeEmphasis;
    QVLVSButterworth<double> mInputLowCut;
    QVLVSButterworth<double> mOutputLowCutA;
    QVLVSButterworth<double> mOutputLowCutB;
    Bias mBiasBlock;

private:
    void takeParameters();
    void takeMode();
    void takeAmountAndMix() noexcept;
    /** The machine response of (mode, amount, mix) through response into out (the equaliser's source). */
    static void writeMachineResponse(ResponseMapper& mapper, QVLArray<double>& response, double const* args,
                                     double* out) noexcept;
    void takeBias() noexcept;

    void prepareCurveInput(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept;
    void computeRatio(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept;
    void shapeRatio(uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept;
    void applyRatio(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept;
    void finish(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept;
};

} // namespace QVL0047AnalogTape
