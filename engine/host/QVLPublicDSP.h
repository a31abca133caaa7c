#pragma once

#include "engine/host/QVLAbstractDSP.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "engine/host/QVLDryWetCrossfader.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/resampling/QVLSRC.h"
#include "engine/handover/QVLSignalledWorkThread.h"
#include "engine/host/QVLDesignThread.h"
#include "engine/handover/WMKSignals.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/**
    Runs the product engine for the processor (built, reset and destroyed on
    the preparing thread; process, setParameter and setPlaying on the audio
    thread; engine builds and releases on its own work thread, which runs at
    background priority (QVLBackgroundPriority); FIR designs after an
    engine's first block on the process's design thread, QVLDesignThread).

    Per block it copies the input (NaNs and infinities become silence),
    applies the smoothed input gain, runs the active engine at the host rate
    or, in "HQ Mode", at mHqFactor times the host rate between an up- and a
    down-converter, applies the smoothed output gain and crossfades with a
    latency-matched copy of the dry input as "Master On/Off" changes. A block
    whose output is still not finite is replaced by silence and the engine and
    the converters are reset, so that what produced it cannot stay in their
    state. A change of "HQ Mode" swaps between the host-rate engine and the HQ
    engine without a click: the output fades to silence, the replacement is
    built on the work thread, swapped in at silence, faded in, and the old
    engine is released on the work thread. The audio thread asks for a build
    or a release by raising a request, which never locks or waits. Only the
    engine of the current state is kept: the other one is built when a switch
    asks for it. Before the first block and after reset an engine already
    built is swapped in at once; one still to build is built on the calling
    thread only offline.

    The four swap flags, the build failure flag and the two latencies are the
    only shared state; stores release, loads acquire, exchanges do both. The
    engine pointers pass between threads by the order of the swap, not by locks.
*/
class QVLPublicDSP
{
public:
    /** Builds an engine for a configuration and an oversampling factor (0: the host rate). */
    using EngineFactory =
        std::function<std::shared_ptr<QVLAbstractDSP>(QVLAbstractDSP::HostConfig const&, uint32_t)>;

    /** The three sample-rate converters; aux is set up only with auxiliary channels. */
    struct Converters
    {
        QVLSRC<double> up;
        QVLSRC<double> down;
        QVLSRC<float> aux;
    };

    /**
        Builds both engines with makeEngine, sets up the converters and makes
        the HQ engine active when hqOn. Passes on the engine's and the
        converters' errors and std::bad_alloc, leaving nothing running.
    */
    QVLPublicDSP(QVLAbstractDSP::HostConfig const& config, bool hqOn, EngineFactory makeEngine);
    ~QVLPublicDSP();

    QVLPublicDSP(QVLPublicDSP const&) = delete;
    QVLPublicDSP& operator=(QVLPublicDSP const&) = delete;

    /**
        Processes numSamples samples of input into the first numOutputChannels
        channels of output, in chunks of at most maxBlockSize. auxFlag true
        copies the input by the general channel rule even with auxiliary
        channels configured.
    */
    void process(QVLAudioBuffer<float> const& input, QVLAudioBuffer<float>& output, uint32_t numSamples,
                 bool auxFlag) noexcept;

    /** Passes the value to the active engine; a change of "HQ Mode" (index 43) may start a swap. */
    void setParameter(uint32_t index, float value, bool useMapping) noexcept;

    void setPlaying(bool playing) noexcept;

    /** Waits for the work thread, resets converters, gains and engine; completes a swap whose engine is ready. */
    void reset();

    /**
        Preparing thread, while no block runs: when no block has run since
        construction or the last reset, makes the engine of this "HQ Mode"
        state the active one at once, building it here, so that the first
        block need not switch. Otherwise nothing. Passes on the build's errors,
        after which the current engine stays and requests for hq are ignored
        until the parameter leaves it.
    */
    void prepareHqMode(bool hq);

    /** The prepared engine's latency while a swap waits for it, otherwise the active engine's; host samples. */
    uint32_t getLatencySamples() const noexcept;

    /** Waits until the work thread has finished its jobs (a pending engine build or release). */
    void waitForWorkThread() { mWorker.waitUntilIdle(); }

    /** The configuration the host was built for. */
    QVLAbstractDSP::HostConfig const& config() const noexcept { return mConfig; }
    /** The transport state last passed to setPlaying. */
    bool isPlaying() const noexcept { return mPlaying; }
    /** A block has been processed since construction or the last reset. */
    bool hasProcessed() const noexcept { return mHasProcessed; }
    /** The "HQ Mode" oversampling factor at this host rate. */
    uint32_t hqFactor() const noexcept { return mHqFactor; }
    /** The converter pair's latency in host samples. */
    double resamplerLatency() const noexcept { return mResamplerLatency; }
    /** The up-, down- and auxiliary converters, set up at construction. */
    Converters const& converters() const noexcept { return *mConverters; }

    /** The engine that runs now (never empty); audio thread, or a thread that no swap runs against. */
    QVLAbstractDSP& activeEngine() const noexcept { return *mActiveDSP; }
    /** The active engine, shared, for a reader that keeps it across a swap. */
    std::shared_ptr<QVLAbstractDSP> sharedActiveEngine() const noexcept { return mActiveDSP; }

    // The swap's shared flags, loaded with acquire.
    bool isHqActive() const noexcept { return mHqActive.load(std::memory_order_acquire); }
    bool isHqRequested() const noexcept { return mHqRequested.load(std::memory_order_acquire); }
    bool isSwapInProgress() const noexcept { return mSwapInProgress.load(std::memory_order_acquire); }
    bool isUpcomingReady() const noexcept { return mUpcomingReady.load(std::memory_order_acquire); }
    bool hasBuildFailed() const noexcept { return mBuildFailed.load(std::memory_order_acquire); }
    /** The message of the latest failed build; read it once hasBuildFailed() or the work thread is idle. */
    std::string const& buildError() const noexcept { return mBuildError; }

    /** Which of the host's smoothed gains move in the current block, and where the swap fade stands. */
    struct Ramps
    {
        bool dryWet;
        bool inputGain;
        bool outputGain;
        bool swapFade;
        /** The swap fade's current gain: 1 outside a swap. */
        float swapFadeGain;
    };
    /** Audio thread, or between blocks. */
    Ramps ramps() const noexcept;

    WMKSignals::Signal<void()> latencyChanged;
    WMKSignals::Signal<void()> dspChanged;

private:
    QVLAbstractDSP::HostConfig mConfig;
    EngineFactory mMakeEngine;
    /** The process's FIR design thread, held while this host lives; engines go before it. */
    std::shared_ptr<QVLDesignThread> mDesignThread;
    /** 2 up to 48 kHz, 1 above. */
    uint32_t mHqFactor = 2;
    bool mPlaying = false;
    bool mHasProcessed = false;
    std::atomic<uint32_t> mUpcomingLatency{0};
    std::atomic<uint32_t> mActiveLatency{0};
    /** Latency of the converter pair in host samples. */
    double mResamplerLatency = 0.0;
    std::shared_ptr<QVLAbstractDSP> mUpcomingDSP;
    /** Never empty. */
    std::shared_ptr<QVLAbstractDSP> mActiveDSP;
    std::shared_ptr<QVLAbstractDSP> mPreviousDSP;
    /** Fades the whole output around a swap. */
    std::unique_ptr<QVLEasingFloat<float>> mSwapFade;
    std::unique_ptr<Converters> mConverters;
    std::unique_ptr<QVLAudioBuffer<float>> mHiInput;
    std::unique_ptr<QVLAudioBuffer<float>> mHiOutput;
    std::unique_ptr<QVLAudioBuffer<float>> mInput;
    std::unique_ptr<QVLAudioBuffer<float>> mInputMain;
    std::unique_ptr<QVLAudioBuffer<float>> mInputAux;
    /** Channel pointers into the caller's output, set per block. */
    std::unique_ptr<QVLAudioBuffer<float>> mOutput;
    std::unique_ptr<QVLDryWetCrossfader> mDryWet;
    /** Decibels in, gain factor out. */
    std::unique_ptr<QVLEasingFloat<float>> mInputGain;
    std::unique_ptr<QVLEasingFloat<float>> mOutputGain;
    std::atomic<bool> mSwapInProgress{false};
    std::atomic<bool> mUpcomingReady{false};
    std::atomic<bool> mHqActive{false};
    std::atomic<bool> mHqRequested{false};
    /** Raised by a build job whose engine could not be built; the next swap step recovers. */
    std::atomic<bool> mBuildFailed{false};
    /** Message of the latest failed build, kept for diagnostics; written before mBuildFailed is raised. */
    std::string mBuildError;
    /** The "HQ Mode" state whose build failed; requests for it are ignored until the parameter leaves it. */
    std::optional<bool> mFailedHqRequest;
    std::unique_ptr<QVLAudioBuffer<float>> mHiInputMain;
    std::unique_ptr<QVLAudioBuffer<float>> mHiInputAux;
    /** Builds and releases engines on requests that the audio thread raises without a lock. */
    QVLSignalledWorkThread mWorker{[this](uint32_t requests) { runWorkerRequests(requests); }};

    std::shared_ptr<QVLAbstractDSP> makeEngine(uint32_t factor);
    uint32_t engineLatency(QVLAbstractDSP const& engine) const noexcept;
    /** An engine's latency in host samples. */
    uint32_t engineLatency(QVLAbstractDSP::Latency latency) const noexcept;
    void resetConverters() noexcept;
    void processCore(uint32_t n, bool auxFlag);
    /** Silences the block just written and resets the engine and the converters (audio thread, allocates nothing). */
    void restartAfterNonFiniteOutput(uint32_t n) noexcept;
    void applyGain(QVLEasingFloat<float>& gain, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept;
    void applySwapFade(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept;

    void handleHqRequest();
    void runWorkerRequests(uint32_t requests) noexcept;

    /** What the audio and preparing threads ask of the work thread, a bit each. */
    static constexpr uint32_t kBuildRequest = 1;
    static constexpr uint32_t kReleaseRequest = 2;
    static constexpr uint32_t kLowerPriorityRequest = 4;
    void initUpcomingDSP();
    void buildUpcomingDSP();
    void swapInUpcomingDSP(bool waitForSilence, bool releaseOnWorker);
    void cleanupInactiveDSP(bool onWorker);
    void release() noexcept;
    void keepBuildError(char const* message) noexcept;
    void recoverFromFailedBuild(bool fadeIn) noexcept;
};
