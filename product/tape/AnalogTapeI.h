#pragma once

#include "product/tape/AnalogTapeBase.h"
#include "product/tape/QVL0047AmountGain.h"
#include "product/tape/QVL0047GainComputer.h"
#include "vector/QVLArray.h"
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
    The machine kernel of the two-track and cassette modes 0 to 6 (audio
    thread; built with the tape).

    Per channel, with e the equalised and driven input x, s = preGain · e +
    bias offset and D = curve(s) − curve(offset): y = postGain · D + x, g the
    gain computer's gain of |y|, and the output is
    (lowCut_dry(x) + lowCut_wet(wetAmount · (g · y − x))) · boost ·
    outputGain^wetAmount / compensation, followed by the tape's modulation
    noise, hiss, hum and width. Level dynamics run first. With wet amount 0
    and drive 1 the saturating path is skipped.
*/
class AnalogTapeI : public AnalogTapeBase
{
public:
    /** Starts in mode 0. Throws std::bad_alloc, or the tables' errors when they cannot be built. */
    AnalogTapeI(QVLAudioConfigM const& config, bool oversample);

    /**
        Processes n ≤ blockSize samples of every channel in place. A mode above
        10 in key 2 throws std::out_of_range "array::at".
    */
    void process(QVLAudioBuffer<double>& buffer, uint32_t n, SharedProcessData& shared);

    /** Restarts the saturating path (restartPath), then what the base resets. */
    void reset() noexcept override;
    /** Restarts the bias fade, the gain computer, the converters and the equaliser; the path is idle again. */
    void clearState() noexcept;

    static constexpr unsigned int kMaxLowCutOrder = 4;

    int32_t mMode = 0;
    QVLEasingFloat<double> mDrive;
    QVLEasingFloat<double> mPostGain;
    QVLEasingFloat<double> mWetAmount;
    QVLEasingFloat<double> mMix;
    QVLEasingFloat<double> mPreGain;
    double mOutputGain = 1.0;
    double mDriveExponentBase = 1.0;
    QVLAudioBuffer<double> mWet;
    QVLAudioBuffer<double> mCurveInput;
    QVLAudioBuffer<double> mCurveOutput;
    QVLAudioBuffer<double> mTrackCopy;
    QVLArray<double> mCompensation;
    QVLArray<double> mCompensationExponent;
    QVLBiquadM<double> mMachineFilters;
    QVLVSButterworth<double> mWetLowCut;
    QVLVSButterworth<double> mDryLowCut;
    QVL0047GainComputer mGainComputer;
    QVL0047AmountGain mBias;
    QVLArray<double> mBiasOffset;
    QVLArray<double> mBiasCurve;
    bool mDcMoving = false;
    double mLastDc = 0.0;
    bool mWasActive = false;

private:
    /** Restarts the bias fade and the gain computer; the path is idle again. */
    void restartPath() noexcept;
    void takeParameters();
    void takeMode();
    void takeResponseAndLowCut() noexcept;
    /** The machine response of (mode, amount, mix) through response into out (the equaliser's source). */
    static void writeMachineResponse(ResponseMapper& mapper, QVLArray<double>& response, double const* args,
                                     double* out) noexcept;
    void takeGains() noexcept;

    void driveAndEqualise(QVLAudioBuffer<double>& x, uint32_t n, SharedProcessData& shared) noexcept;
    /** Compensation c = drive^(k^mix); returns true when it is one value for the block. */
    bool computeCompensation(uint32_t n) noexcept;
    void runIdle(QVLAudioBuffer<double>& x, uint32_t n, SharedProcessData& shared) noexcept;
    void runActive(QVLAudioBuffer<double>& x, uint32_t n, SharedProcessData& shared, double const* boost,
                   bool scalarCompensation) noexcept;
    void updateBiasCurve(uint32_t n, bool boostMoves) noexcept;
    void lookUpCurve(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept;
    void trackGain(uint32_t channels, uint32_t n, SharedProcessData& shared) noexcept;
    void limit(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n) noexcept;
    void mixDown(QVLAudioBuffer<double>& x, uint32_t channels, uint32_t n, SharedProcessData& shared,
                 double const* boost, bool scalarCompensation) noexcept;
};

} // namespace QVL0047AnalogTape
