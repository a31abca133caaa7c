#pragma once

#include "product/tape/QVL0047GainTrack.h"
#include "product/tape/QVL0056SatOversampling.h"
#include "product/tape/QVL0056THD.h"
#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/filters/QVLBiquadM.h"
#include "dsp/switching/QVLCrossfaded.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/fir/QVLFAMEQ.h"
#include "dsp/switching/QVLFaded.h"
#include "dsp/noise/QVLNoiseSource.h"
#include "product/tape/QVLParameterRecord.h"
#include "product/tube/TubeBiasOffset.h"
#include "product/tube/TubeDynamics.h"
#include "product/tube/TubeMode.h"
#include "product/tube/TubePreamp.h"

#include <cstdint>
#include <memory>

namespace QVL0047AnalogTube
{

/**
    The tube saturation stage of the chain (built on the thread that builds
    DSPs, processed on the audio thread). Voicings 0 to 7 add a shaped
    component from two curves to the equalised, driven input; voicing 8 runs
    the preamp model. Hiss is added in front; a change of voicing fades out,
    switches at silence and fades back in; the stage crossfades to the dry
    signal when it turns itself off (amount or mix at 0). With HQ the curves
    run oversampled and the stage has the wrapper's latency, on or off; a
    block the converters refuse passes dry behind that same latency.

    The product DSP writes the parameter slots through the setters before each
    block; process() reads them and clears their flags.
*/
class Tube
{
public:
    using Oversampling = QVL0056DSP::SatOversampling<float>;

    // Parameter slot keys.
    static constexpr int kAmount = 0;
    static constexpr int kNoiseDb = 1;
    static constexpr int kMode = 2;
    static constexpr int kBias = 3;
    static constexpr int kMix = 4;

    /**
        Builds every buffer for the configuration and voicing 0. seed restarts
        the hiss after each reset; hq adds the oversampling wrapper;
        driveCompensation is the chain's compensation gain, which the hiss is
        divided by (the caller processes it each block before this stage).
        Throws std::bad_alloc, the converters' set-up errors, and
        std::out_of_range "vector" for a configuration without channels.
    */
    Tube(QVLAudioConfigM config, uint32_t seed, bool hq, std::shared_ptr<QVLEasingFloat<double>> driveCompensation);
    /** Stops the equaliser's designs first: its source reads mResponseDb and mGridHz. */
    ~Tube();

    // Intake: each writes its slot with the record's write rule.
    /** "Tube On/Off" x "Tube Amount" x 0.01 (0 .. 2). */
    void setAmount(float amount) noexcept { mParams[kAmount].write(amount); }
    /** Hiss level in dB; minus infinity silences it. */
    void setNoiseDb(float db) noexcept { mParams[kNoiseDb].write(db); }
    /** The voicing to switch to. */
    void setMode(TubeMode mode) noexcept { mParams[kMode].write(static_cast<float>(mode)); }
    /** "Tube Bias" x 0.01. */
    void setBias(float bias) noexcept { mParams[kBias].write(bias); }
    /** "Master Mix" x 0.01. */
    void setMix(float mix) noexcept { mParams[kMix].write(mix); }
    /** The next block restarts the hiss from the seed. */
    void markForReset() noexcept { mResetPending = true; }

    /**
        Processes n <= block size samples of x in place; x carries the
        configured channel count. Multiplies the stage's gain change into
        gainTrack when that is enabled.
    */
    void process(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept;

    /** Configures voicing `mode` (0 .. 8): filters, curves, gain tables, bias range, amount levels. */
    void setTubeMode(uint32_t mode);
    /** Retargets (smooth) or sets the amount-dependent levels, the equaliser and the on/off request. */
    void updateAmount(bool smooth, double amount, double mix) noexcept;
    /** Clears filter, envelope and converter state. */
    void clearState() noexcept;
    /** clearState, plus the equaliser's history and the dry delay. */
    void reset() noexcept;

    /** The wrapper's latency in samples; 0 without HQ. */
    uint32_t latency() const noexcept { return mOversampling ? mOversampling->latency() : 0; }
    /** The voicing that sounds now. */
    TubeMode soundingMode() const noexcept { return mModeFader.current; }
    /** The voicing asked for last; it sounds once the fade reaches silence. */
    TubeMode requestedMode() const noexcept { return mModeFader.requested; }
    /** The value last written to a parameter slot; key is one of the five slot keys. */
    float parameter(int key) const noexcept { return mParams.find(key)->second.value; }
    /** The harmonic content of the last block, per channel, for the drive meter. */
    QVLAudioBuffer<float> const& harmonics() const noexcept { return mThd->output; }
    /** Whether process() fills harmonics(); off, it spares the work while the meter is not shown. */
    void wantHarmonics(bool wanted) noexcept { mThd->setWanted(wanted); }

    /**
        Preparing thread: while *flag is true (the host renders offline), the
        equaliser waits for its designs, so offline renders repeat.
    */
    void awaitWhile(bool const* flag) noexcept { mResponseEQ.awaitDesignsWhile(flag); }

private:
    friend struct TubeTestAccess;

    double mSampleRate;
    uint32_t mSeed;
    bool mWasActive = false;
    QVLFaded<double, TubeMode> mModeFader;
    double const* mCurveA = nullptr;
    double const* mCurveB = nullptr;
    QVLArray<float> mCurveAFloat;
    QVLArray<float> mCurveBFloat;
    double mBiasScale = 1.0;
    QVLFAMEQ<float, double> mResponseEQ;
    QVLEasingFloat<double> mOutputLevel;
    QVLAudioBuffer<double> mDry;
    /** Both curve inputs side by side; only with oversampling. */
    QVLAudioBuffer<double> mCurveIn;
    QVLAudioBuffer<double> mCurveInA;
    QVLAudioBuffer<double> mCurveInB;
    QVLAudioBuffer<float> mCurveInUp;
    QVLAudioBuffer<double> mCurveOut;
    QVLAudioBuffer<double> mCurveOutA;
    QVLAudioBuffer<double> mCurveOutB;
    QVLAudioBuffer<float> mCurveOutUp;
    QVLBiquadM<double> mPreEmphasis;
    QVLBiquadM<double> mDeEmphasis;
    QVLBiquadM<double> mLowCut;
    QVLArray<double> mResponseDb;
    QVLArray<double> mGridHz;
    std::shared_ptr<QVL0056DSP::THD> mThd;
    std::shared_ptr<Oversampling> mOversampling;
    std::shared_ptr<QVLEasingFloat<double>> mDriveCompensation;
    Dynamics mDynamics;
    BiasOffset mBias;
    QVLEasingFloat<double> mWetAmount;
    QVLEasingFloat<double> mDrive;
    QVLEasingFloat<double> mLevelComp;
    QVLCrossfaded<double, bool> mOnOff;
    QVLNoiseSource mHiss;
    QVLAudioBuffer<double> mHissBuffer;
    QVLEasingFloat<double> mHissLevel;
    QVLBiquadM<double> mHissColour;
    bool mResetPending = true;
    Preamp mPreamp;

    /** Every slot key is entered at construction, so lookups never insert. */
    QVLParameterMap mParams;

    uint32_t numChannels() const noexcept { return mDry.numChannels; }
    double slot(int key) noexcept { return static_cast<double>(mParams[key].value); }

    void prepareCurveBuffers(QVLAudioConfigM const& config);
    void prepareEqualiser(QVLAudioConfigM const& config);
    void prepareHiss();
    void runModeSwitch(uint32_t n) noexcept;
    void addHiss(QVLAudioBuffer<double>& x, uint32_t n) noexcept;
    void processActive(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept;
    void processVoicing(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept;
    void shapeCurveInputs(QVLAudioBuffer<double> const& x, uint32_t n) noexcept;
    void applyCurves(QVLAudioBuffer<double>& x, uint32_t n) noexcept;
    bool applyCurvesOversampled(uint32_t n) noexcept;
    void mixShapedComponent(QVLAudioBuffer<double>& x, QVL0047GainTrack& gainTrack, uint32_t n) noexcept;
    void crossfadeOnOff(QVLAudioBuffer<double>& x, uint32_t n) noexcept;
    void designVoicingFilters(uint32_t mode) noexcept;
    void updateResponse(uint32_t responseIndex, double scale) noexcept;
    /** A voicing's response scaled by scale, through mResponseDb into out (the equaliser's source). */
    void writeResponse(uint32_t responseIndex, double scale, double* out) noexcept;
};

} // namespace QVL0047AnalogTube
