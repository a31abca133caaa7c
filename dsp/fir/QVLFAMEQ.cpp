#include "dsp/fir/QVLFAMEQ.h"

#include "dsp/fir/QVLSharedKaiserWindow.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{

/** A full 0-to-1 crossfade at this many units per second lasts 75 ms. */
constexpr double kDefaultFadeRate = 13.333333333333334;

template <typename T>
void resize(QVLArray<T>& array, uint32_t n)
{
    array.allocateArray(n);
    array.clear();
}

} // namespace

QVLFAMEQ<float, double>::~QVLFAMEQ()
{
    // No design runs for this equaliser once its hand-over is gone.
    handover.reset();
    delete spareEngine.exchange(nullptr);
}

void QVLFAMEQ<float, double>::prepare(QVLAudioConfigM const& config, uint32_t L, bool linear, double windowFactor)
{
    // The designer's transform length and the H response points match L only for powers of two.
    if (L < 2 || (L & (L - 1)) != 0)
        throw std::invalid_argument("QVLFAMEQ: kernel length must be a power of two from 2 up");
    // The old hand-over reads the old window on the design thread: it goes first.
    handover.reset();
    delete spareEngine.exchange(nullptr);
    spareMade = false;
    follower = nullptr;
    adopted = nullptr;
    designerRetired = false;
    uint32_t const maxBlock = config.blockSize;
    linearPhase = linear;
    kernelLength = L;
    numPoints = L / 2;
    numChannels = config.numChannels;
    sampleRate = config.sampleRate;
    resize(newGains, maxBlock);

    crossfade = std::make_unique<QVLEasingFloat<float>>(QVLAudioConfig{maxBlock, sampleRate, nullptr});
    crossfade->setRange(1.0f);
    crossfade->setMaxStep(static_cast<float>(kDefaultFadeRate / sampleRate));
    crossfade->setClamps(0.0f, 1.0f);

    engineA = std::make_unique<QVLFAMEQConvolver>(numChannels, L);
    engineB = std::make_unique<QVLFAMEQConvolver>(numChannels, L);
    directMode = L <= 256;
    directA = directMode ? std::make_unique<QVLFAMEQDirectFIR>(numChannels, maxBlock, L) : nullptr;
    directB = directMode ? std::make_unique<QVLFAMEQDirectFIR>(numChannels, maxBlock, L) : nullptr;

    kernel = std::make_unique<QVLFAMEQKernel>(L);
    if (linearPhase)
    {
        kernel->taps[0] = 0.0f;
        kernel->taps[numPoints] = 1.0f;
    }
    identity = true;

    oldPath = std::make_unique<QVLAudioBuffer<float>>(numChannels, maxBlock);
    conversion = QVLAudioBuffer<float>(numChannels, maxBlock);
    sharedInPlace.reset();
    inPlace = std::make_unique<QVLFIRDesignQueue::Workspace>(L, linearPhase);
    resize(oldGains, maxBlock);
    double const beta = windowFactor * 61440.0 / L;
    window = sharedKaiserWindow(L, !linearPhase, linearPhase ? beta / 2.0 : beta);

    gainDelay.reset();
    if (linearPhase)
    {
        gainDelay = std::make_unique<QVLCircularBuffer<float>>(1, maxBlock + L, false);
        gainDelay->writeValue(0.0f, numPoints);
    }

    designPending = false;
    kernelReady = true;
    fading = false;
    activeIsA = true;
    firstBlock = true;
    fadeTail = 0;
}

void QVLFAMEQ<float, double>::reset() noexcept
{
    if (!crossfade)
        return;
    updateResponse(false);
    if (directMode)
        (activeIsA ? directA : directB)->history->storage.clear();
    for (auto* engine : {engineA.get(), engineB.get()})
        if (engine != nullptr)
            engine->reset();
}

void QVLFAMEQ<float, double>::setFadeTime(double milliseconds) noexcept
{
    if (!crossfade)
        return;
    crossfade->setMaxStep(milliseconds == 0.0 ? std::numeric_limits<float>::infinity()
                                              : static_cast<float>(1000.0 / milliseconds / sampleRate));
}

void QVLFAMEQ<float, double>::getPointFrequencies(double* out) const noexcept
{
    for (uint32_t i = 0; i < numPoints; ++i)
        out[i] = static_cast<double>(i) * sampleRate / static_cast<double>(kernelLength);
}

QVLSharedDesignWorkspace::Lease QVLFAMEQ<float, double>::inPlaceSpace() noexcept
{
    return {inPlace.get(), sharedInPlace.get()};
}

void QVLFAMEQ<float, double>::setResponse(double const* gainsDb) noexcept
{
    if (!kernel || designerRetired)
        return;
    auto const space = inPlaceSpace();
    if (!space)
        return;
    if (gainsDb != nullptr)
        vQVL_vCopy(gainsDb, space->response.data(), numPoints);
    else
        space->response.clear();
    takeResponse(*space);
}

// A pending design keeps its response in the workspace until the fade ends,
// which only an own workspace can do; the shared one serves designs before
// the first block, when no fade runs.
void QVLFAMEQ<float, double>::takeResponse(QVLFIRDesignQueue::Workspace& space) noexcept
{
    if (fading)
        designPending = inPlace != nullptr;
    else
        designKernel(space);
}

void QVLFAMEQ<float, double>::setResponseSource(QVLResponseSource source)
{
    if (!kernel)
        return;
    handover.reset();
    responseSource = source;
    handover = std::make_unique<QVLFAMEQDesignHandover>(kernelLength, linearPhase, window->data(), std::move(source),
                                                        QVLFIRDesignQueue::process());
    if (QVLFIRDesignQueue::process().hasRunner())
    {
        sharedInPlace = QVLSharedDesignWorkspace::forLength(kernelLength, linearPhase);
        inPlace.reset();
        dropSecondEngine();
    }
    else
        handover->retireWith(inPlace);
    handover->prepareResultsWith([this] { return makeSpareEngine() && (follower == nullptr || follower->makeSpareEngine()); });
}

// Until a crossfade comes, one engine plays every kernel: the first kernels
// start without one, in place or from the design thread.
void QVLFAMEQ<float, double>::dropSecondEngine() noexcept
{
    if (directMode || fading)
        return;
    (activeIsA ? engineB : engineA).reset();
}

bool QVLFAMEQ<float, double>::makeSpareEngine() noexcept
{
    if (directMode || spareMade)
        return true;
    try
    {
        spareEngine.store(new QVLFAMEQConvolver(numChannels, kernelLength), std::memory_order_release);
    }
    catch (...)
    {
        return false;
    }
    spareMade = true;
    return true;
}

void QVLFAMEQ<float, double>::adoptSpareEngine() noexcept
{
    auto& empty = engineA ? engineB : engineA;
    if (!empty)
        empty.reset(spareEngine.exchange(nullptr, std::memory_order_acquire));
}

// From the first block on, the kernels come from the design thread, which
// also releases the designers that served the first ones in place.
void QVLFAMEQ<float, double>::retireDesigners() noexcept
{
    if (designerRetired || !handover || !QVLFIRDesignQueue::process().hasRunner())
        return;
    designerRetired = true;
    if (follower)
        follower->designerRetired = true;
    handover->retireDesigners();
    QVLFIRDesignQueue::process().wake();
}

void QVLFAMEQ<float, double>::dropResponseSource() noexcept
{
    handover.reset();
}

void QVLFAMEQ<float, double>::leadFollower(QVLFAMEQ& other, QVLResponseSource otherSource)
{
    if (!handover)
        return;
    handover->setFollower(other.window->data(), otherSource);
    if (sharedInPlace)
    {
        other.sharedInPlace = sharedInPlace;
        other.inPlace.reset();
        other.dropSecondEngine();
    }
    else
        handover->retireWith(other.inPlace);
    follower = &other;
    followerSource = std::move(otherSource);
}

// The sources write into the response arrays that setResponse() fills, and
// the in-place path then goes on exactly as setResponse() does.
void QVLFAMEQ<float, double>::requestResponse(double const* args, uint32_t count) noexcept
{
    if (!handover)
        return;
    bool const runner = QVLFIRDesignQueue::process().hasRunner();
    if ((firstBlock && !designerRetired) || !runner)
    {
        // A design thread that has gone left nothing to design with here.
        if (designerRetired)
            return;
        if (auto const space = inPlaceSpace())
        {
            designInPlace(*space, args, count);
            return;
        }
        if (!runner)
            return;
        // Another thread designs with the shared workspace now: this kernel comes from the design thread.
    }
    retireDesigners();
    handover->post(args, count);
    if (designsAwaited != nullptr && *designsAwaited)
        handover->awaitLatest();
}

// The follower designs after this equaliser, with its own workspace or with
// the shared one this design holds: the follower's source may read what this
// one's left behind, and a shared workspace holds one response at a time.
void QVLFAMEQ<float, double>::designInPlace(QVLFIRDesignQueue::Workspace& space, double const* args,
                                           uint32_t count) noexcept
{
    try
    {
        responseSource(args, count, space.response.data());
        takeResponse(space);
        if (follower == nullptr)
            return;
        QVLFIRDesignQueue::Workspace& followerSpace = follower->inPlace ? *follower->inPlace : space;
        followerSource(args, count, followerSpace.response.data());
        follower->takeResponse(followerSpace);
    }
    catch (...)
    {
    }
}

void QVLFAMEQ<float, double>::setResponseFromPoints(double* f, double const* g, uint32_t count) noexcept
{
    if (!kernel || designerRetired)
        return;
    if (count == 0)
    {
        setResponse(nullptr);
        return;
    }
    double const nyquist = sampleRate / 2.0;
    vQVL_vClip(f, 1.0, nyquist, f, count);

    // Unlike getPointFrequencies(), this grid runs from 0 to exactly fs/2.
    double const last = numPoints > 1 ? static_cast<double>(numPoints - 1) : 1.0;
    auto const space = inPlaceSpace();
    if (!space)
        return;
    double* values = space->taps.data();
    uint32_t j = 1;
    for (uint32_t i = 0; i < numPoints; ++i)
    {
        double const p = std::max(static_cast<double>(i) / last * sampleRate / 2.0, 1.0);
        if (f[0] >= p)
        {
            values[i] = g[0];
            continue;
        }
        if (p > f[count - 1])
        {
            values[i] = g[count - 1];
            continue;
        }
        while (f[j] < p)
            ++j;
        double const t = (std::log(p) - std::log(f[j - 1])) / (std::log(f[j]) - std::log(f[j - 1]));
        values[i] = (1.0 - t) * g[j - 1] + t * g[j];
    }
    vQVL_vCopy(values, space->response.data(), numPoints);
    takeResponse(*space);
}

bool QVLFAMEQ<float, double>::process(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    // Filtered in place when every prepared channel is there.
    if (buffer.numChannels >= numChannels)
        return processBlock(buffer, n);
    return processThroughConversion(buffer, n);
}

bool QVLFAMEQ<float, double>::process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept
{
    return processThroughConversion(buffer, n);
}

template <typename Sample>
bool QVLFAMEQ<float, double>::processThroughConversion(QVLAudioBuffer<Sample>& buffer, uint32_t n) noexcept
{
    if (!crossfade)
        return false;
    convertChannels(buffer, conversion, n);
    bool const changed = processBlock(conversion, n);
    if (changed)
        convertChannels(conversion, buffer, n);
    return changed;
}

bool QVLFAMEQ<float, double>::processBlock(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    if (!crossfade || n == 0)
        return false;
    updateResponse(!firstBlock);
    // Only a processed block ends the first one: a reset before it keeps the
    // first kernel free of a crossfade.
    firstBlock = false;
    retireDesigners();
    bool const changesAudio = identity ? linearPhase : true;
    if (fading)
        return processCrossfade(buffer, n);
    runSide(activeIsA, buffer, n);
    return changesAudio;
}

// The design thread designs with the same function, so a kernel has the same
// bits wherever it was made.
void QVLFAMEQ<float, double>::designKernel(QVLFIRDesignQueue::Workspace& space) noexcept
{
    if (designerRetired)
    {
        designPending = false;
        return;
    }
    kernel->identity = QVLFAMEQDesignHandover::designInto(space.designer, space.response.data(), space.taps.data(),
                                                          window->data(), kernel->taps.data(), kernelLength, linearPhase);
    designPending = false;
    kernelReady = true;
}

void QVLFAMEQ<float, double>::updateResponse(bool crossfaded) noexcept
{
    if (designPending && !fading)
        if (auto const space = inPlaceSpace())
            designKernel(*space);
    if (fading)
        return;
    if (kernelReady)
    {
        // Before the first block, a kernel from the design thread (asked for
        // once the designers went) replaces the prepared one once it is there.
        QVLFAMEQDesignHandover::Kernel const* designed = firstBlock && designerRetired ? takeDesigned() : nullptr;
        if (designed != nullptr)
            startKernel(designed->taps.data(), designed->identity, crossfaded);
        else
            startKernel(kernel->taps.data(), kernel->identity, crossfaded);
        return;
    }
    if (QVLFAMEQDesignHandover::Kernel const* designed = takeDesigned())
        startKernel(designed->taps.data(), designed->identity, crossfaded);
}

QVLFAMEQDesignHandover::Kernel const* QVLFAMEQ<float, double>::takeDesigned() noexcept
{
    if (adopted != nullptr)
    {
        auto const* taken = adopted;
        adopted = nullptr;
        return taken;
    }
    if (!handover || (follower != nullptr && follower->fading))
        return nullptr;
    auto const* result = handover->take();
    if (result == nullptr)
        return nullptr;
    if (follower != nullptr)
        follower->adopted = &result->follower;
    return &result->own;
}

void QVLFAMEQ<float, double>::startKernel(float const* taps, bool kernelIdentity, bool crossfaded) noexcept
{
    if (!directMode && inactiveEngine() == nullptr)
    {
        adoptSpareEngine();
        // With one engine the kernel replaces the playing one at once.
        if (inactiveEngine() == nullptr)
        {
            crossfaded = false;
            activeIsA = !activeIsA;
        }
    }
    identity = kernelIdentity;
    loadIntoInactiveSide(taps, kernelIdentity);
    if (crossfaded)
    {
        crossfade->jumpTo(0.0f);
        crossfade->setTarget(1.0f, 0.25f);
        fading = true;
    }
    else
    {
        crossfade->jumpTo(1.0f);
        activeIsA = !activeIsA;
        fading = false;
    }
    if (linearPhase)
    {
        gainDelay->clear();
        gainDelay->writeValue(0.0f, numPoints);
        fadeTail = 0;
    }
    kernelReady = false;
}

void QVLFAMEQ<float, double>::loadIntoInactiveSide(float const* taps, bool kernelIdentity) noexcept
{
    bool const intoB = activeIsA;
    if (directMode)
    {
        QVLFAMEQDirectFIR& direct = intoB ? *directB : *directA;
        direct.history->storage.clear();
        vQVL_vCopy(taps, direct.kernel->taps.data(), kernelLength);
        direct.kernel->identity = kernelIdentity;
        return;
    }
    QVLFAMEQConvolver& engine = intoB ? *engineB : *engineA;
    engine.reset();
    if (kernelIdentity && !linearPhase)
        engine.bypass = true;
    else
        engine.loadKernel(taps, kernelLength, partitionLimitDb);
}

void QVLFAMEQ<float, double>::runSide(bool sideA, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    if (directMode)
    {
        (sideA ? directA : directB)->process(buffer, buffer, n);
        return;
    }
    QVLFAMEQConvolver* engine = (sideA ? engineA : engineB).get();
    if (engine != nullptr && !engine->bypass)
        runEngine(*engine, buffer, n);
}

// Engines take at most one grid block per call: a longer block is cut so that
// the first piece completes the engine's current input block and the others
// fall on the grid, where the engine can use its transform head.
void QVLFAMEQ<float, double>::runEngine(QVLFAMEQConvolver& engine, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    uint32_t const B = engine.blockSize;
    if (n <= B)
    {
        engine.process(buffer, buffer, n, 0);
        return;
    }
    uint32_t piece = B - engine.inputRing.fill;
    for (uint32_t done = 0; done < n; done += piece, piece = B)
    {
        piece = std::min(piece, n - done);
        engine.process(buffer, buffer, piece, done);
    }
}

// The weights (1 − x) for the old kernel and x for the new one are split as
// square roots before and after each filter, so that each filter's own
// history fades with its weight.
bool QVLFAMEQ<float, double>::processCrossfade(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    crossfade->process(n);
    float const* x = crossfade->block.data();
    if (linearPhase)
        gainDelay->write(&x, 0, n);
    splitGains(x, n);
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        vQVL_vMul(oldGains.data(), buffer.channels[c], oldPath->channels[c], n);
        vQVL_vMul(newGains.data(), buffer.channels[c], n);
    }

    runSide(activeIsA, *oldPath, n);
    runSide(!activeIsA, buffer, n);

    // Linear phase: the kernels delay by H, so the output gains follow x delayed by H.
    if (linearPhase)
        splitGains(gainDelay->channels[0].data() + gainDelay->readIndex, n);
    for (uint32_t c = 0; c < numChannels; ++c)
        vQVL_vMulMulAdd(newGains.data(), buffer.channels[c], oldGains.data(), oldPath->channels[c], buffer.channels[c], n);

    if (!crossfade->isEasing())
    {
        if (linearPhase && fadeTail < numPoints)
            fadeTail += n;
        else
        {
            activeIsA = !activeIsA;
            fading = false;
        }
    }
    if (linearPhase)
        gainDelay->consume(n);
    return true;
}

void QVLFAMEQ<float, double>::splitGains(float const* x, uint32_t n) noexcept
{
    vQVL_vOneMinus(x, oldGains.data(), n);
    vQVL_vSqrt(oldGains.data(), oldGains.data(), n);
    vQVL_vSqrt(x, newGains.data(), n);
}
