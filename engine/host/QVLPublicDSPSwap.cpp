// The engine swap of QVLPublicDSP: "HQ Mode" requests, the build and release
// jobs, and the swap step that runs at the start of every block.

#include "engine/host/QVLPublicDSP.h"
#include "engine/host/QVLPublicDSPIndices.h"
#include "dsp/core/QVLGuarded.h"
#include "engine/host/QVLBackgroundPriority.h"

#include <algorithm>
#include <exception>

using namespace qvlpublicdsp;

namespace
{

/** The build error kept for a failure that is not a std::exception. */
constexpr char const* kUnknownBuildError = "unknown exception";

} // namespace

void QVLPublicDSP::handleHqRequest()
{
    bool const want = mActiveDSP->parameterStates[hqMode].value == 1.0f;
    // A state whose engine could not be built is tried again only after the parameter has left it.
    if (mFailedHqRequest)
    {
        if (*mFailedHqRequest == want)
            return;
        mFailedHqRequest.reset();
    }

    bool const requested = mHqRequested.load(std::memory_order_acquire);
    bool const inProgress = mSwapInProgress.load(std::memory_order_acquire);
    if (want != requested && !inProgress)
    {
        mHqRequested.store(want, std::memory_order_release);
        mSwapInProgress.store(true, std::memory_order_release);
        if (mUpcomingReady.load(std::memory_order_acquire))
        {
            if (mHasProcessed)
                mSwapFade->setTarget(0.0f, rampTime);
            else
                swapInUpcomingDSP(false, true);
            return;
        }
        mSwapFade->setTarget(0.0f, rampTime);
        // Only offline may a request before the first block build here: in
        // real time this is the audio thread.
        if (mHasProcessed || !mActiveDSP->nonRealtime)
        {
            initUpcomingDSP();
            return;
        }
        bool const built = QVLGuarded::run([this] { buildUpcomingDSP(); }, [this](char const* what) {
            keepBuildError(what != nullptr ? what : kUnknownBuildError);
            recoverFromFailedBuild(false);
        });
        if (built)
            swapInUpcomingDSP(false, true);
    }
    else if (want == requested && !inProgress && mUpcomingReady.load(std::memory_order_acquire))
    {
        // Confirmed while an engine for the other rate is prepared: that engine goes on the work thread.
        mSwapInProgress.store(true, std::memory_order_release);
        mUpcomingReady.store(false, std::memory_order_release);
        cleanupInactiveDSP(true);
    }
}

void QVLPublicDSP::prepareHqMode(bool hq)
{
    mWorker.waitUntilIdle();
    if (mHasProcessed || mSwapInProgress.load(std::memory_order_acquire))
        return;
    if (mHqRequested.load(std::memory_order_acquire) != hq)
    {
        mHqRequested.store(hq, std::memory_order_release);
        mSwapInProgress.store(true, std::memory_order_release);
        try
        {
            buildUpcomingDSP();
        }
        catch (...)
        {
            recoverFromFailedBuild(false);
            throw;
        }
        swapInUpcomingDSP(false, false);
    }
    // The engine has the state's values only now: a reset lets it prepare
    // what they need before its first block, as a freshly prepared one does.
    mActiveDSP->reset();
}

// The swap flags let at most one request wait at a time. Were both there, the
// release goes first: it drops the upcoming engine, which a build replaces.
void QVLPublicDSP::runWorkerRequests(uint32_t requests) noexcept
{
    if ((requests & kLowerPriorityRequest) != 0)
        QVLBackgroundPriority::lowerCallingThread();
    if ((requests & kReleaseRequest) != 0)
        release();
    if ((requests & kBuildRequest) != 0)
        QVLGuarded::run([this] { buildUpcomingDSP(); }, [this](char const* what) {
            keepBuildError(what != nullptr ? what : kUnknownBuildError);
            mBuildFailed.store(true, std::memory_order_release);
        });
}

void QVLPublicDSP::initUpcomingDSP()
{
    mWorker.raise(kBuildRequest);
}

void QVLPublicDSP::buildUpcomingDSP()
{
    bool const hq = mHqRequested.load(std::memory_order_acquire);
    auto engine = makeEngine(hq ? mHqFactor : 0);
    engine->reset();
    mUpcomingDSP = std::move(engine);
    // The host-rate engine is active, so the audio thread leaves the converters alone.
    if (hq)
        resetConverters();
    mUpcomingLatency.store(engineLatency(*mUpcomingDSP), std::memory_order_release);
    mUpcomingReady.store(true, std::memory_order_release);
}

void QVLPublicDSP::swapInUpcomingDSP(bool waitForSilence, bool releaseOnWorker)
{
    if (!mSwapInProgress.load(std::memory_order_acquire))
        return;
    if (mBuildFailed.exchange(false, std::memory_order_acq_rel))
    {
        recoverFromFailedBuild(mHasProcessed);
        return;
    }
    if (waitForSilence && mSwapFade->current != 0.0f)
        return;
    if (!mUpcomingReady.exchange(false, std::memory_order_acq_rel))
        return;

    mHqActive.store(mHqRequested.load(std::memory_order_acquire), std::memory_order_release);

    QVLAbstractDSP& upcoming = *mUpcomingDSP;
    QVLAbstractDSP const& active = *mActiveDSP;
    if (&upcoming != &active)
    {
        // Same engine type, same count: a copy in place that allocates nothing.
        std::copy_n(active.parameterStates.begin(),
                    std::min(active.parameterStates.size(), upcoming.parameterStates.size()),
                    upcoming.parameterStates.begin());
        upcoming.ppqPosition = active.ppqPosition;
        upcoming.bpm = active.bpm;
        upcoming.bpmChanged = active.bpmChanged;
        upcoming.playing = active.playing;
        upcoming.timeInSeconds = active.timeInSeconds;
        upcoming.frameRate = active.frameRate;
        upcoming.uiAttached = active.uiAttached;
        upcoming.nonRealtime = active.nonRealtime;
    }
    for (auto& state : upcoming.parameterStates)
        state.changed = true;

    mPreviousDSP = mActiveDSP;
    mActiveDSP = mUpcomingDSP;
    mActiveLatency.store(engineLatency(*mActiveDSP), std::memory_order_release);

    // A listener that throws misses this change; the swap goes on.
    QVLGuarded::run([this] { latencyChanged.emit(); });
    QVLGuarded::run([this] { dspChanged.emit(); });

    if (mHasProcessed)
        mSwapFade->setTarget(1.0f, rampTime);
    else
        mSwapFade->jumpTo(1.0f);
    cleanupInactiveDSP(releaseOnWorker);
}

void QVLPublicDSP::cleanupInactiveDSP(bool onWorker)
{
    if (onWorker)
        mWorker.raise(kReleaseRequest);
    else
        release();
}

void QVLPublicDSP::release() noexcept
{
    mUpcomingDSP.reset();
    mPreviousDSP.reset();
    mSwapInProgress.store(false, std::memory_order_release);
}

void QVLPublicDSP::keepBuildError(char const* message) noexcept
{
    QVLGuarded::run([&] { mBuildError = message; }, [this] { mBuildError.clear(); });
}

void QVLPublicDSP::recoverFromFailedBuild(bool fadeIn) noexcept
{
    // The old engine stays active and fades back in.
    bool const hqActive = mHqActive.load(std::memory_order_acquire);
    mFailedHqRequest = mHqRequested.load(std::memory_order_acquire);
    mHqRequested.store(hqActive, std::memory_order_release);
    if (fadeIn)
        mSwapFade->setTarget(1.0f, rampTime);
    else
        mSwapFade->jumpTo(1.0f);
    mSwapInProgress.store(false, std::memory_order_release);
}
