#pragma once

#include "product/tape/TapeMachines.h"
#include "product/tape/QVL0047GainTrack.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLDelay.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "product/tape/QVLParameterRecord.h"
#include "dsp/switching/QVLSeamlessSwitcher.h"
#include "product/tape/SharedProcessData.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace QVL0047AnalogTape
{

/**
    The analog tape machine (audio thread; built and destroyed with the
    product DSP on the thread that builds DSPs): eleven mode functions, the
    two machine kernels for modes 0–6 and 7–9 and a pass-through for mode 10
    that keeps the kernels' latency, with the shared harmonic companion, level
    dynamics, noise and width blocks. A mode change fades out over 50 ms,
    resets and configures the new machine at silence and fades back in; a
    machine that is away (see TapeMachines) is brought first, so in real
    time the fade-out may start a few blocks late.

    The owner writes the six parameter records (keys below) through
    setParameter before each process() and calls markForReset to restart the
    noise and the level dynamics from the seed. The tape's latency is the
    machines' (both have the same): their oversampling wrapper's, 0 without
    one.

    Keys: 0 amount (0 … 2), 1 noise level in dB (−∞ for none), 2 mode (0 … 10),
    3 bias (0 … 1), 4 mix (0 … 1), 5 mains frequency in Hz.
*/
class Tape
{
public:
    /** Mode 10: the signal delayed by the kernels' latency, nothing else. */
    class AnalogTapeWowOnly : public QVLAudioBaseM
    {
    public:
        /** With a latency above 0, a delay of that many samples; throws std::bad_alloc. */
        AnalogTapeWowOnly(QVLAudioConfigM const& config, uint32_t latency);

        /** Clears the delay, then resets the registered sub-modules. */
        void reset() noexcept override;

        std::unique_ptr<QVLDelay<double>> delay;
        uint32_t latency = 0;
    };

    /**
        Builds the machine for the configuration's rate, block size and
        channels; with oversample both kernels run behind a wrapper. The hiss
        level is divided by driveCompensation. Throws std::bad_alloc, or the
        tables' errors when they cannot be built.
    */
    Tape(QVLAudioConfigM config, uint32_t seed, bool oversample,
         std::shared_ptr<QVLEasingFloat<double>> driveCompensation);

    /**
        Processes n ≤ block size samples of every channel in place, accumulating
        the kernels' gain change into gainTrack. A mode above 10 in key 2
        throws std::out_of_range "array::at"; a key missing among 0, 1, 4 and 5
        throws std::out_of_range "map::at:  key not found". Allocates nothing
        while the six keys exist, mode take-overs included while a design
        thread runs or the mode's machine is here.
    */
    void process(QVLAudioBuffer<double>& buffer, QVL0047GainTrack* gainTrack, uint32_t n);

    /** The machines' latency in samples. */
    uint32_t latency() const noexcept { return mLatency; }
    /** The machines here report the same latency, which latency() stands for. */
    bool machineLatenciesMatch() const noexcept
    {
        return !mMachines.tapeI || !mMachines.tapeII || mMachines.tapeI->latency() == mMachines.tapeII->latency();
    }
    /** The mode that sounds now (0 … 10); a new one takes over at the silence of a switch. */
    uint32_t soundingMode() const noexcept { return mSwitcher.currentIndex; }
    /** A mode switch (fade-out, take-over, fade-in) is under way. */
    bool isSwitchingMode() const noexcept { return mSwitcher.switching; }
    /** The harmonic companion's output of the last block, per channel, for the drive meter. */
    QVLAudioBuffer<float> const& harmonics() const noexcept { return mShared.thd->output; }
    /** Whether process() fills harmonics(); off, it spares the work while the meter is not shown. */
    void wantHarmonics(bool wanted) noexcept { mShared.thd->setWanted(wanted); }

    /** The next process() restarts the noise and the level dynamics from the seed. */
    void markForReset() noexcept
    {
        mNoiseResetPending = true;
        mDynamicsResetPending = true;
    }
    /**
        Clears the harmonic companion and the level dynamics' filters and
        stops the dynamics. The machines and the other shared blocks reset
        through the DSP's registry.
    */
    void resetSharedState() noexcept;

    /**
        Preparing thread: while *flag is true (the host renders offline), a
        mode change waits for a machine that is away, and the machines'
        equalisers wait for their designs, so offline renders repeat.
    */
    void awaitWhile(bool const* flag) noexcept { mMachines.awaitWhile(flag); }

    /**
        Preparing thread, at a reset before playback: brings the machine that
        mode (0 … 10) runs, so that a mode the host chose before the first
        block sounds from that block on. Allocates when the machine is not here.
    */
    void prepareMode(int mode) noexcept;

    /** Writes the record of key (the owner, before process()); a key outside the six throws std::out_of_range "map::at:  key not found". */
    void setParameter(int key, float value) { checkedAt(mParameters, key).write(value); }
    /** The value last written for key; a key outside the six throws as setParameter does. */
    float parameter(int key) const { return checkedAt(mParameters, key).value; }

    /** The mode 10 function: the delayed signal, and a silent harmonic companion. */
    void processWowOnly(QVLAudioBuffer<double>& buffer, uint32_t n, SharedProcessData& shared) noexcept;

    /** The parameter keys. */
    enum Key : int
    {
        amountKey = 0,
        noiseLevelKey = 1,
        modeKey = 2,
        biasKey = 3,
        mixKey = 4,
        mainsKey = 5
    };

    static constexpr double kFadeMilliseconds = 50.0;
    static constexpr uint32_t kModeCount = 11;
    static constexpr int kWowOnlyMode = 10;
    /** Modes from here to the wow-only mode run the second machine, the ones below the first. */
    static constexpr uint32_t kFirstModeOfII = 7;

private:
    friend struct TapeTestAccess;

    uint32_t mSeed;
    QVLSeamlessSwitcher<double, SharedProcessData&> mSwitcher;
    bool mNoiseResetPending = true;
    bool mDynamicsResetPending = true;
    TapeMachines mMachines;
    uint32_t mLatency;
    AnalogTapeWowOnly mWowOnly;
    SharedProcessData mShared;

    /** The six keys are entered at construction; TapeNoise reads the map through a pointer. */
    QVLParameterMap mParameters;

    void pushParameters();
    /** Writes every record but the mode into machine (all six keys exist in both). */
    void pushParametersTo(AnalogTapeBase& machine) noexcept;
    void restartPendingSources() noexcept;
    void updateModeTargets();
    void updateNoise();
    void switchWhenReady() noexcept;
    void takeOverMode();
    void releaseIdleMachines() noexcept;
    /** The existing machines (one or both). */
    template <typename Visit>
    void forEachMachine(Visit visit);
    void buildBank();
    QVLParameterRecord& record(int key) { return mParameters[key]; }

    /** A mode asked for whose machine was not here yet. */
    std::optional<uint32_t> mWantedMode;
};

} // namespace QVL0047AnalogTape
