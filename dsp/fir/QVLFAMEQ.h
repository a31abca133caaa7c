#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLCircularBuffer.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/fir/QVLFAMEQBase.h"
#include "dsp/fir/QVLFAMEQConvolver.h"
#include "dsp/fir/QVLFAMEQDesignHandover.h"
#include "dsp/fir/QVLFAMEQDirectFIR.h"
#include "dsp/fir/QVLFAMEQKernel.h"
#include "dsp/fir/QVLFIRDesigner.h"
#include "dsp/fir/QVLSharedDesignWorkspace.h"

#include <atomic>
#include <cstdint>
#include <memory>

template <typename T, typename D>
class QVLFAMEQ;

/**
    FIR equaliser processing in float with double responses (prepared on the
    thread that builds the DSP, processed on the audio thread).

    A response in dB at H = L / 2 points (point i at i·fs/L) is designed into
    an L-tap minimum- or linear-phase kernel, Kaiser-windowed, and run without
    added delay by the partitioned engine, or by a direct-form filter for
    L ≤ 256. A new kernel goes to the idle one of two engines and is
    crossfaded in (75 ms unless setFadeTime says otherwise); the first kernel
    after prepare() is heard from the first block, also when a reset came
    before it. A response given during a fade is designed once that fade has
    ended.

    Design costs one FIR design of L taps and allocates nothing; it runs in
    setResponse() or, when a fade is running, in the first block after it, so
    on the audio thread. Measured (BM_equaliserDesign): about 0.2 ms for 8192
    taps and 0.5 ms for 16384 on a 2.1 GHz core, a sixth of a 64-sample block
    at 48 kHz and three quarters of one at 96 kHz.

    An owner that gives a response source (setResponseSource) asks for
    responses by their arguments instead (requestResponse): the first kernel
    after prepare() is still computed and designed in place, so renders from
    the start keep their bits; every later one is computed and designed on
    the process's design thread (QVLFIRDesignQueue) when a DSP host runs
    one, and taken by the audio thread at the first block in which no
    crossfade runs. Without a design thread requests design in place.
*/
template <>
class QVLFAMEQ<float, double> final : public QVLFAMEQBase<double>
{
public:
    QVLFAMEQ() = default;
    QVLFAMEQ(QVLFAMEQ const&) = delete;
    QVLFAMEQ& operator=(QVLFAMEQ const&) = delete;

    /**
        Builds everything for L taps (a power of two), replacing any earlier
        preparation. Throws std::invalid_argument for other lengths and
        std::bad_alloc.
    */
    void prepare(QVLAudioConfigM const& config, uint32_t kernelLength, bool linearPhase, double windowFactor) override;
    ~QVLFAMEQ() override;

    /**
        Takes a waiting kernel at once and silences both engines. A reset
        before the first block after prepare() leaves that block's kernel
        free of a crossfade all the same.
    */
    void reset() noexcept override;
    /** Length of later crossfades; 0 switches at the next block. */
    void setFadeTime(double milliseconds) noexcept override;
    uint32_t getNumPoints() const noexcept override { return numPoints; }
    /** out[i] = i·fs/L for i < H. */
    void getPointFrequencies(double* out) const noexcept override;
    /** H gains in dB (null: flat), clipped to ±300 dB. */
    void setResponse(double const* gainsDb) noexcept override;
    /**
        A response at ascending frequencies, interpolated linearly in log
        frequency onto a grid from 0 to fs/2 (ends held). Clips the
        frequencies in place to [1, fs/2]. No points gives a flat response.
    */
    void setResponseFromPoints(double* frequencies, double const* gainsDb, uint32_t count) noexcept override;
    /**
        Filters the first n ≤ maxBlock samples in place. A buffer with fewer
        channels than prepared goes through a copy with channels adapted as in
        copyFrom both ways. False when the block passed through untouched
        (a flat minimum-phase response).
    */
    bool process(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept override;
    /** The same through a float copy, with channels adapted as in copyFrom both ways; the copy back is skipped when false. */
    bool process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept override;

    /** One block of up to maxBlock samples, in place, on a buffer with the prepared channel count; what process() returns. */
    bool processBlock(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept;

    /**
        Preparing thread, after prepare(): responses may from now on be asked
        for by their arguments. source writes H values in dB. With a design
        thread running, the equaliser's own designer goes and first kernels
        are designed with the process's shared workspace. Throws
        std::bad_alloc.
    */
    void setResponseSource(QVLResponseSource source);
    /**
        Preparing thread, after setResponseSource() on both: follower (same
        length and phase) takes a kernel designed from the same arguments
        with followerSource, always in the same block as this equaliser;
        nothing else may set the follower's response. The follower must be
        processed after this one in each block.
    */
    void leadFollower(QVLFAMEQ& follower, QVLResponseSource followerSource);
    /**
        Audio thread: the response of these arguments (at most four),
        designed in place before the first block or without a design thread,
        otherwise on the design thread. Allocates and locks nothing. After
        the first block with a design thread running, that thread releases
        this equaliser's own designer (and its follower's): from then on
        setResponse() designs nothing here.
    */
    void requestResponse(double const* args, uint32_t count) noexcept;
    /**
        Audio thread: with a design thread running, hands this equaliser's
        own designers to it for release now, before a first block that may
        never come (an owner's idle alternative). The first kernel is then
        designed on the design thread too, and taken without a crossfade in
        the first block that finds it. Without a design thread, nothing.
    */
    void retireDesigners() noexcept;
    /**
        Preparing thread: while *flag is true (the host renders offline; the
        flag is read on the audio thread), requestResponse() waits for the
        design thread to serve the request, so each kernel starts in the
        block an in-place design would start it and offline renders repeat
        bit for bit. Null (the default) never waits.
    */
    void awaitDesignsWhile(bool const* flag) noexcept { designsAwaited = flag; }
    /**
        Preparing thread: no source runs after this returns. Owners whose
        sources read members that go before the equaliser call it first in
        their destructor.
    */
    void dropResponseSource() noexcept;

private:
    /** process() through the conversion buffer; the copy back is skipped when processBlock() returns false. */
    template <typename Sample>
    bool processThroughConversion(QVLAudioBuffer<Sample>& buffer, uint32_t n) noexcept;
    /** The workspace of an in-place design: the own one, or the process's when it is free. */
    QVLSharedDesignWorkspace::Lease inPlaceSpace() noexcept;
    /** Responses of args for this equaliser and its follower, designed with space. */
    void designInPlace(QVLFIRDesignQueue::Workspace& space, double const* args, uint32_t count) noexcept;
    void designKernel(QVLFIRDesignQueue::Workspace& space) noexcept;
    /** setResponse() once space's response holds the new values. */
    void takeResponse(QVLFIRDesignQueue::Workspace& space) noexcept;
    void updateResponse(bool crossfaded) noexcept;
    /** The latest kernel from the design thread, when one came and no crossfade runs here or in the follower. */
    QVLFAMEQDesignHandover::Kernel const* takeDesigned() noexcept;
    void startKernel(float const* taps, bool kernelIdentity, bool crossfaded) noexcept;
    void loadIntoInactiveSide(float const* taps, bool kernelIdentity) noexcept;
    /** The partitioned engine of the side not playing; null before the second one is made. */
    QVLFAMEQConvolver* inactiveEngine() const noexcept { return (activeIsA ? engineB : engineA).get(); }
    /** Preparing thread: the engine not playing goes until a crossfade needs it. */
    void dropSecondEngine() noexcept;
    /** Design thread: makes the second engine once; false when memory runs out. */
    bool makeSpareEngine() noexcept;
    /** Audio thread: the engine the design thread made takes the empty side, if there is one. */
    void adoptSpareEngine() noexcept;
    void runSide(bool sideA, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept;
    void runEngine(QVLFAMEQConvolver& engine, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept;
    bool processCrossfade(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept;
    /** oldGains = sqrt(1 − x), newGains = sqrt(x). */
    void splitGains(float const* x, uint32_t n) noexcept;

    uint32_t numChannels = 0;
    double sampleRate = 0.0;
    QVLArray<float> newGains;
    std::unique_ptr<QVLEasingFloat<float>> crossfade;
    std::unique_ptr<QVLAudioBuffer<float>> oldPath;
    QVLAudioBuffer<float> conversion{0};
    /** The one not playing may be missing until a crossfade needs it (see spareEngine). */
    std::unique_ptr<QVLFAMEQConvolver> engineA;
    std::unique_ptr<QVLFAMEQConvolver> engineB;
    /**
        The second engine, made on the design thread (stored with release
        before the result it serves is published) and adopted on the audio
        thread (exchanged with acquire) into the empty side.
    */
    std::atomic<QVLFAMEQConvolver*> spareEngine {nullptr};
    /** Design thread: the spare engine has been made (whether adopted yet or not). */
    bool spareMade = false;
    std::unique_ptr<QVLFAMEQDirectFIR> directA;
    std::unique_ptr<QVLFAMEQDirectFIR> directB;
    std::unique_ptr<QVLFAMEQKernel> kernel;
    bool designPending = false;
    bool kernelReady = false;
    bool fading = false;
    bool activeIsA = true;
    bool linearPhase = false;
    bool firstBlock = true;
    bool directMode = false;
    bool identity = true;
    uint32_t fadeTail = 0;
    /** Shared by every equaliser of the process with the same length and shape. */
    std::shared_ptr<QVLArray<double> const> window;
    uint32_t kernelLength = 0;
    uint32_t numPoints = 0;
    /**
        The designer and scratch of in-place designs (the response in dB and
        the design taps; the taps also serve setResponseFromPoints). Released
        on the design thread once it designs every kernel: after that the
        audio thread no longer touches it. None while sharedInPlace is set.
    */
    std::unique_ptr<QVLFIRDesignQueue::Workspace> inPlace;
    /** The process's workspace for first kernels, borrowed for each in-place design; held until prepare() or destruction. */
    std::shared_ptr<QVLSharedDesignWorkspace> sharedInPlace;
    QVLArray<float> oldGains;
    std::unique_ptr<QVLCircularBuffer<float>> gainDelay;
    QVLResponseSource responseSource;
    std::unique_ptr<QVLFAMEQDesignHandover> handover;
    QVLFAMEQ* follower = nullptr;
    QVLResponseSource followerSource;
    /**
        Audio thread: the in-place designer and its scratch went to the design
        thread to be released, since every kernel now comes from there;
        in-place designs and the responses given for them are skipped.
    */
    bool designerRetired = false;
    bool const* designsAwaited = nullptr;
    /** Follower only: the leader's kernel for this block, loaded at the follower's next update. */
    QVLFAMEQDesignHandover::Kernel const* adopted = nullptr;
    /** 2^−24 relative to the largest tap: partitions below it are inaudible in float. */
    float partitionLimitDb = -144.49440002441406f;
};
