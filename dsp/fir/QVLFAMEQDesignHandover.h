#pragma once

#include "dsp/buffers/QVLLatestSlot.h"
#include "dsp/fir/QVLFIRDesignQueue.h"
#include "vector/QVLArray.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/**
    Turns the arguments of a response (a tilt, an amount and a mix …) into
    numPoints response values in dB. Runs on the design thread, or in place
    for the first kernel; it may use its owner's scratch, which nothing else
    touches while a design can run.
*/
using QVLResponseSource = std::function<void(double const* args, uint32_t count, double* responseDb)>;

/**
    The request and result slots of one FIR equaliser that designs on the
    design thread (built and destroyed on the preparing thread; post and take
    on the audio thread; serveDesign on the design thread).

    The audio thread posts the arguments of the latest response and wakes the
    design thread; that computes the response with the owner's source,
    designs and windows the kernel exactly as the equaliser does in place,
    and publishes it; the audio thread takes the latest finished kernel when
    it can start a crossfade. Both hand-overs are QVLLatestSlot (lock-free,
    the latest wins), so a quick series of requests costs one design each
    time the design thread comes round, and nothing on the audio thread
    waits, allocates or locks. A follower (the de-emphasis of a pair) is
    designed from the same arguments in the same job and published in the
    same result, so both kernels are always taken in the same block. The
    result slots get their kernel memory on the design thread the first time
    they are written.
*/
class QVLFAMEQDesignHandover final : public QVLFIRDesignQueue::Client
{
public:
    static constexpr uint32_t kMaxArgs = 4;

    struct Request
    {
        std::array<double, kMaxArgs> args {};
        uint32_t count = 0;
        /** The number of the post that made the request. */
        uint32_t ticket = 0;
    };

    struct Kernel
    {
        QVLArray<float> taps;
        bool identity = true;
    };

    struct Result
    {
        Kernel own;
        Kernel follower;
    };

    /**
        Sized for kernels of length taps (a power of two); window stays
        owned by the caller and must outlive this. Adds itself to the queue.
        Throws std::bad_alloc.
    */
    QVLFAMEQDesignHandover(uint32_t length, bool linearPhase, double const* window, QVLResponseSource source,
                           QVLFIRDesignQueue& queue);
    ~QVLFAMEQDesignHandover() override;

    QVLFAMEQDesignHandover(QVLFAMEQDesignHandover const&) = delete;
    QVLFAMEQDesignHandover& operator=(QVLFAMEQDesignHandover const&) = delete;

    /** Preparing thread, before any post: a second kernel of the same length and phase from the same arguments. */
    void setFollower(double const* window, QVLResponseSource source);

    /**
        Preparing thread, before any post: prepare runs on the design thread
        before each result is published and makes what taking a result needs
        (an equaliser's second engine, made when a crossfade first needs it);
        when it returns false the result is not published. It allocates only
        where nothing is made yet and throws nothing.
    */
    void prepareResultsWith(std::function<bool()> prepare);

    /**
        Preparing thread: the designer and scratch that served in-place
        designs, to be released on the design thread once retireDesigners()
        was called. Nothing else may touch them after that call.
    */
    void retireWith(std::unique_ptr<QVLFIRDesignQueue::Workspace>& inPlace);
    /** Audio thread: the designers given to retireWith() are no longer used there. */
    void retireDesigners() noexcept;

    /** Audio thread: the arguments (at most kMaxArgs) of the latest response. */
    void post(double const* args, uint32_t count) noexcept;

    /**
        Audio thread, rendering offline: returns once the design thread has
        served the latest post (designed or failed), or after a second at
        most, should no design thread be there to serve it. Sleeps between
        looks; allocates and locks nothing.
    */
    void awaitLatest() noexcept;

    /** Audio thread: the latest finished design, null when none came since the last take. Valid until the next take. */
    Result const* take() noexcept;

    void serveDesign(QVLFIRDesignQueue& queue) noexcept override;

    /**
        The equaliser's design of a response in dB (responseDb is the
        designer's input and is left clipped to ±300 dB in the designer):
        a flat response (every value below 1e-6 dB in magnitude) gives the
        unit impulse at tap length / 2 (linear phase) or 0; any other is
        designed, multiplied by the window and rounded to float. Returns
        true for the unit impulse. Allocates nothing.
    */
    static bool designInto(QVLFIRDesigner& designer, double const* responseDb, double* designTaps, double const* window,
                           float* out, uint32_t length, bool linearPhase) noexcept;

private:
    /** Design thread: designs the request into the back result and publishes it. */
    void serveRequest(QVLFIRDesignQueue& queue, Request const& request) noexcept;
    /** Design thread: gives the slot's kernels their length on its first use; false when memory runs out. */
    bool sizeResult(Result& result) noexcept;
    bool designKernel(QVLFIRDesignQueue::Workspace& space, QVLResponseSource const& source, double const* window,
                      Request const& request, Kernel& into) noexcept;

    uint32_t mLength;
    bool mLinearPhase;
    double const* mWindow;
    QVLResponseSource mSource;
    double const* mFollowerWindow = nullptr;
    QVLResponseSource mFollowerSource;
    std::function<bool()> mPrepareResult;
    std::array<std::unique_ptr<QVLFIRDesignQueue::Workspace>*, 2> mRetiring {};
    std::atomic<bool> mRetire {false};
    QVLLatestSlot<Request> mRequests;
    /** Audio thread: the number of posts so far. */
    uint32_t mPosted = 0;
    /** The ticket of the latest request the design thread has served. */
    std::atomic<uint32_t> mServed {0};
    QVLLatestSlot<Result> mResults;
    QVLFIRDesignQueue& mQueue;
};
