#include "dsp/fir/QVLFAMEQDesignHandover.h"

#include "dsp/core/QVLAwaitOffline.h"
#include "vector/vQVL.h"

#include <algorithm>

namespace
{

constexpr double kFlatBelowDb = 1e-6;
constexpr double kResponseLimitDb = 300.0;

} // namespace

QVLFAMEQDesignHandover::QVLFAMEQDesignHandover(uint32_t length, bool linearPhase, double const* window,
                                               QVLResponseSource source, QVLFIRDesignQueue& queue)
    : mLength(length), mLinearPhase(linearPhase), mWindow(window), mSource(std::move(source)), mQueue(queue)
{
    mQueue.add(*this, length, linearPhase);
}

QVLFAMEQDesignHandover::~QVLFAMEQDesignHandover()
{
    mQueue.remove(*this);
}

void QVLFAMEQDesignHandover::setFollower(double const* window, QVLResponseSource source)
{
    mFollowerWindow = window;
    mFollowerSource = std::move(source);
}

void QVLFAMEQDesignHandover::prepareResultsWith(std::function<bool()> prepare)
{
    mPrepareResult = std::move(prepare);
}

void QVLFAMEQDesignHandover::retireWith(std::unique_ptr<QVLFIRDesignQueue::Workspace>& inPlace)
{
    for (auto& slot : mRetiring)
        if (slot == nullptr)
        {
            slot = &inPlace;
            return;
        }
}

// Release: the audio thread's last use of the designers comes before the
// design thread, acquiring the flag, frees them.
void QVLFAMEQDesignHandover::retireDesigners() noexcept
{
    mRetire.store(true, std::memory_order_release);
}

void QVLFAMEQDesignHandover::post(double const* args, uint32_t count) noexcept
{
    Request& request = mRequests.back();
    request.count = std::min(count, kMaxArgs);
    std::copy_n(args, request.count, request.args.begin());
    request.ticket = ++mPosted;
    mRequests.publish();
    mQueue.wake();
}

void QVLFAMEQDesignHandover::awaitLatest() noexcept
{
    awaitOffline([this] { return mServed.load(std::memory_order_acquire) == mPosted; });
}

QVLFAMEQDesignHandover::Result const* QVLFAMEQDesignHandover::take() noexcept
{
    return mResults.take() ? &mResults.front() : nullptr;
}

void QVLFAMEQDesignHandover::serveDesign(QVLFIRDesignQueue& queue) noexcept
{
    if (mRetire.load(std::memory_order_acquire))
        for (auto* inPlace : mRetiring)
            if (inPlace != nullptr)
                inPlace->reset();
    if (!mRequests.take())
        return;
    Request const& request = mRequests.front();
    serveRequest(queue, request);
    // Release: a waiter that sees the ticket also sees the published result.
    mServed.store(request.ticket, std::memory_order_release);
}

void QVLFAMEQDesignHandover::serveRequest(QVLFIRDesignQueue& queue, Request const& request) noexcept
{
    QVLFIRDesignQueue::Workspace* space = queue.workspace(mLength, mLinearPhase);
    if (space == nullptr)
        return; // no memory for a designer: the current kernels stay
    Result& result = mResults.back();
    if (!sizeResult(result))
        return; // no memory for the kernels: the current ones stay
    if (mPrepareResult && !mPrepareResult())
        return; // what taking the result needs could not be made: the current kernels stay
    bool designed = designKernel(*space, mSource, mWindow, request, result.own);
    if (mFollowerSource)
        designed = designed && designKernel(*space, mFollowerSource, mFollowerWindow, request, result.follower);
    if (designed)
        mResults.publish();
}

// A slot gets its kernels when the design thread first writes into it, so
// equalisers whose responses never change after their first block (most of
// a session's, and a tape machine that is not in use) hold none.
bool QVLFAMEQDesignHandover::sizeResult(Result& result) noexcept
{
    try
    {
        if (result.own.taps.size() != mLength)
            result.own.taps.allocateArray(mLength);
        if (mFollowerSource && result.follower.taps.size() != mLength)
            result.follower.taps.allocateArray(mLength);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool QVLFAMEQDesignHandover::designKernel(QVLFIRDesignQueue::Workspace& space, QVLResponseSource const& source,
                                          double const* window, Request const& request, Kernel& into) noexcept
{
    try
    {
        source(request.args.data(), request.count, space.response.data());
    }
    catch (...)
    {
        return false;
    }
    into.identity = designInto(space.designer, space.response.data(), space.taps.data(), window, into.taps.data(),
                               mLength, mLinearPhase);
    return true;
}

bool QVLFAMEQDesignHandover::designInto(QVLFIRDesigner& designer, double const* responseDb, double* designTaps,
                                        double const* window, float* out, uint32_t length, bool linearPhase) noexcept
{
    uint32_t const points = length / 2;
    double largest = 0.0;
    vQVL_maxMag(responseDb, &largest, points);
    if (largest < kFlatBelowDb)
    {
        vQVL_vClr(out, length);
        out[linearPhase ? points : 0] = 1.0f;
        return true;
    }
    vQVL_vClip(responseDb, -kResponseLimitDb, kResponseLimitDb, designer.response.data(), points);
    designer.design(designTaps, true);
    vQVL_vMul(window, designTaps, length);
    vQVL_vCopy(designTaps, out, length);
    return false;
}
