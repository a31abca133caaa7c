#include "engine/host/QVLPublicDSP.h"
#include "engine/host/QVLPublicDSPIndices.h"
#include "dsp/core/QVLGuarded.h"

#include "vector/vQVL.h"
#include "vector/vQVL_dazftzSentry.h"

#include <algorithm>
#include <exception>
#include <new>

using namespace qvlpublicdsp;

namespace
{


uint32_t count(int32_t n) { return static_cast<uint32_t>(std::max(n, 0)); }

/**
    Copies n samples from offset on of source's channels into destination.
    mainOnly copies the first mainChannels channels one to one; otherwise
    equal counts go one to one, a single channel into every channel, and
    otherwise only the common channels.
*/
void copyChannels(QVLAudioBuffer<float> const& source, uint32_t offset, QVLAudioBuffer<float>& destination, uint32_t n,
                  bool mainOnly, uint32_t mainChannels) noexcept
{
    uint32_t const from = std::min<uint32_t>(source.numChannels, static_cast<uint32_t>(source.channels.size()));
    uint32_t const to = destination.numChannels;
    bool const spread = !mainOnly && from == 1 && to != 1;
    uint32_t const channels = mainOnly ? std::min({mainChannels, from, to}) : (spread ? to : std::min(from, to));
    for (uint32_t c = 0; c < channels; ++c)
        vQVL_vCopy(source.channels[spread ? 0 : c] + offset, destination.channels[c], n);
}

/** Replaces NaNs and infinities in the first n samples of every channel with silence. */
void zeroNonFinite(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        if (!vQVL_isFinite(buffer.channels[c], n))
            vQVL_vZeroNonFinite(buffer.channels[c], buffer.channels[c], n);
}

bool isFinite(QVLAudioBuffer<float> const& buffer, uint32_t n) noexcept
{
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
        if (!vQVL_isFinite(buffer.channels[c], n))
            return false;
    return true;
}

} // namespace

QVLPublicDSP::QVLPublicDSP(QVLAbstractDSP::HostConfig const& config, bool hqOn, EngineFactory makeEngineFunction)
    : mConfig(config), mMakeEngine(std::move(makeEngineFunction)), mDesignThread(QVLDesignThread::acquire())
{
    // Engine builds and releases never compete with an audio thread for a core.
    mWorker.raise(kLowerPriorityRequest);

    double const rate = mConfig.sampleRate;
    mHqFactor = rate > 48000.0 ? 1u : 2u;
    uint32_t const block = count(mConfig.maxBlockSize);
    uint32_t const inputs = count(mConfig.numInputChannels);
    uint32_t const outputs = count(mConfig.numOutputChannels);
    uint32_t const auxInputs = count(mConfig.numAuxInputChannels);
    double const highRate = rate * static_cast<double>(mHqFactor);

    mConverters = std::make_unique<Converters>();
    uint32_t upLength = block;
    mConverters->up.setup(&upLength, nullptr, inputs, 0, 0, rate, highRate);
    if (auxInputs > 0)
    {
        uint32_t auxLength = block;
        mConverters->aux.setup(&auxLength, auxInputs, 0, rate, highRate);
    }
    mResamplerLatency = mConverters->up.getLatency() / static_cast<double>(mHqFactor);
    uint32_t downLength = block * mHqFactor;
    mConverters->down.setup(&downLength, nullptr, outputs, 0, 0, highRate, rate);
    mResamplerLatency += mConverters->down.getLatency();

    // An engine holds far more before its first block than after it, so an
    // instance that a host has prepared but not run keeps only the engine of
    // its state, and a switch builds the other one. With HQ off only the HQ
    // engine's latency is needed, which sizes the dry delay. The engine kept
    // gives it when an engine of its kind was built for this configuration
    // before, so no HQ engine leaves its peak behind. Otherwise the HQ engine
    // is built for it alone, and the engine kept is built again after it, so
    // that it takes the memory the HQ engine gives back.
    mActiveDSP = makeEngine(0);
    uint32_t hqLatencyWhenOff = 0;
    if (!hqOn)
    {
        if (auto const known = mActiveDSP->latencyWithFactor(mHqFactor))
        {
            hqLatencyWhenOff = engineLatency(*known);
        }
        else
        {
            mActiveDSP.reset();
            hqLatencyWhenOff = engineLatency(makeEngine(mHqFactor)->latency());
            mActiveDSP = makeEngine(0);
        }
    }
    mActiveDSP->reset();
    mUpcomingDSP = mActiveDSP;
    if (hqOn)
    {
        mUpcomingDSP = makeEngine(mHqFactor);
        mUpcomingDSP->reset();
    }
    uint32_t const maxDelay = std::max(engineLatency(*mActiveDSP),
                                       hqOn ? engineLatency(*mUpcomingDSP) : hqLatencyWhenOff);

    mHiInput = std::make_unique<QVLAudioBuffer<float>>(inputs + auxInputs, block * mHqFactor);
    mHiOutput = std::make_unique<QVLAudioBuffer<float>>(outputs, block * mHqFactor);
    mHiInputMain = std::make_unique<QVLAudioBuffer<float>>(*mHiInput, QVLRange<uint32_t>{0, inputs});
    if (auxInputs > 0)
        mHiInputAux = std::make_unique<QVLAudioBuffer<float>>(*mHiInput, QVLRange<uint32_t>{inputs, inputs + auxInputs});

    mSwapFade = std::make_unique<QVLEasingFloat<float>>(QVLAudioConfig{block, rate, nullptr});
    mSwapFade->setRange(1.0f);
    mSwapFade->setMaxStep(static_cast<float>(20.0 / rate));
    mSwapFade->setClamps(0.0f, 1.0f);
    mSwapFade->jumpTo(1.0f);

    mUpcomingReady.store(hqOn, std::memory_order_release);
    mHqActive.store(false, std::memory_order_release);
    mHqRequested.store(hqOn, std::memory_order_release);
    mSwapInProgress.store(hqOn, std::memory_order_release);
    // With HQ on, the host-rate engine goes inside this call.
    swapInUpcomingDSP(false, false);

    uint32_t const latency = engineLatency(*mActiveDSP);
    mUpcomingLatency.store(latency, std::memory_order_release);
    mActiveLatency.store(latency, std::memory_order_release);

    mInput = std::make_unique<QVLAudioBuffer<float>>(inputs + auxInputs, block);
    mOutput = std::make_unique<QVLAudioBuffer<float>>(outputs);
    mInputMain = std::make_unique<QVLAudioBuffer<float>>(*mInput, QVLRange<uint32_t>{0, inputs});
    if (auxInputs > 0)
        mInputAux = std::make_unique<QVLAudioBuffer<float>>(*mInput, QVLRange<uint32_t>{inputs, inputs + auxInputs});

    mDryWet = std::make_unique<QVLDryWetCrossfader>(outputs, block, rate, maxDelay);

    for (auto* gain : {&mInputGain, &mOutputGain})
    {
        *gain = std::make_unique<QVLEasingFloat<float>>(QVLAudioConfig{block, rate, nullptr});
        (*gain)->setRange(12.0f);
        (*gain)->setMaxStep(static_cast<float>(240.0 / rate));
        (*gain)->addTransform(0);
    }
}

// mWorker is the last member: it goes first, finishing a running job.
QVLPublicDSP::~QVLPublicDSP() = default;

std::shared_ptr<QVLAbstractDSP> QVLPublicDSP::makeEngine(uint32_t factor)
{
    auto engine = mMakeEngine(mConfig, factor);
    if (!engine)
        throw std::bad_alloc();
    return engine;
}

uint32_t QVLPublicDSP::engineLatency(QVLAbstractDSP const& engine) const noexcept
{
    return engineLatency(engine.latency());
}

uint32_t QVLPublicDSP::engineLatency(QVLAbstractDSP::Latency latency) const noexcept
{
    double const own = static_cast<double>(std::max(latency.samples, 0));
    if (!latency.oversampled)
        return static_cast<uint32_t>(own);
    return static_cast<uint32_t>(own / static_cast<double>(mHqFactor) + mResamplerLatency);
}

void QVLPublicDSP::resetConverters() noexcept
{
    mConverters->up.reset(0.0f);
    if (mConfig.numAuxInputChannels > 0)
        mConverters->aux.reset(0.0f);
    mConverters->down.reset(0.0f);
}

uint32_t QVLPublicDSP::getLatencySamples() const noexcept
{
    if (mSwapInProgress.load(std::memory_order_acquire) && mUpcomingReady.load(std::memory_order_acquire))
        return mUpcomingLatency.load(std::memory_order_acquire);
    return mActiveLatency.load(std::memory_order_acquire);
}

QVLPublicDSP::Ramps QVLPublicDSP::ramps() const noexcept
{
    return {mDryWet->mCrossfade.position.isEasing(), mInputGain->isEasing(), mOutputGain->isEasing(),
            mSwapFade->isEasing(), mSwapFade->current};
}

void QVLPublicDSP::setPlaying(bool playing) noexcept
{
    mPlaying = playing;
    mActiveDSP->setPlaying(playing);
}

void QVLPublicDSP::setParameter(uint32_t index, float value, bool useMapping) noexcept
{
    // On failure the engine keeps its previous value.
    QVLGuarded::run([&] {
        mActiveDSP->setParameter(index, value, useMapping);
        if (index == hqMode)
            handleHqRequest();
    });
}

void QVLPublicDSP::reset()
{
    mWorker.waitUntilIdle();
    mHasProcessed = false;
    resetConverters();
    swapInUpcomingDSP(false, true);
    mDryWet->mCrossfade.position.reset();
    if (mDryWet->mDelay)
        mDryWet->mDelay->clear();
    mInputGain->reset();
    mOutputGain->reset();
    mActiveDSP->reset();
}

void QVLPublicDSP::process(QVLAudioBuffer<float> const& input, QVLAudioBuffer<float>& output, uint32_t numSamples,
                           bool auxFlag) noexcept
{
    uint32_t const outputs = mOutput->numChannels;
    if (output.numChannels < outputs || output.channels.size() < outputs)
        return;
    uint32_t const block = count(mConfig.maxBlockSize);
    bool const mainOnly = mConfig.numAuxInputChannels > 0 && !auxFlag;
    // Only broken converter invariants throw here; the block is lost, the host goes on.
    QVLGuarded::run([&] {
        // Longer calls run as several blocks that the buffers can hold.
        for (uint32_t offset = 0; offset < numSamples;)
        {
            uint32_t const n = std::min(numSamples - offset, block);
            copyChannels(input, offset, *mInput, n, mainOnly, count(mConfig.numInputChannels));
            // A NaN or an infinity from the host would stay in every filter and
            // delay it reached; the engine and the dry path hear silence instead.
            zeroNonFinite(*mInput, n);
            for (uint32_t c = 0; c < outputs; ++c)
                mOutput->channels[c] = output.channels[c] + offset;
            mOutput->stride = n;
            processCore(n, auxFlag);
            if (!isFinite(*mOutput, n))
                restartAfterNonFiniteOutput(n);
            offset += n;
        }
    });
}

void QVLPublicDSP::restartAfterNonFiniteOutput(uint32_t n) noexcept
{
    for (uint32_t c = 0; c < mOutput->numChannels; ++c)
        vQVL_vClr(mOutput->channels[c], n);
    // What produced it may hold it in its state: the engine and the converters
    // start clean, the dry delay and the fades and gains carry on. Nothing is
    // built here: a part the engine still waits for arrives as in playback.
    resetConverters();
    mActiveDSP->resetInPlace();
}

void QVLPublicDSP::applyGain(QVLEasingFloat<float>& gain, QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    gain.process(n);
    if (gain.isEasing())
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_currentSIMD->vMul(gain.block.data(), buffer.channels[c], n);
    }
    else if (gain.output != 1.0f)
    {
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vQVL_currentSIMD->vsMul(buffer.channels[c], gain.output, buffer.channels[c], n);
    }
}

void QVLPublicDSP::applySwapFade(QVLAudioBuffer<float>& buffer, uint32_t n) noexcept
{
    auto const& fade = *mSwapFade;
    bool const moving = fade.isEasing();
    for (uint32_t c = 0; c < buffer.numChannels; ++c)
    {
        if (moving)
            vQVL_currentSIMD->vMul(fade.block.data(), buffer.channels[c], n);
        else
            vQVL_currentSIMD->vsMul(buffer.channels[c], fade.output, buffer.channels[c], n);
    }
}

void QVLPublicDSP::processCore(uint32_t n, bool auxFlag)
{
    vQVL_dazftzSentry const modeGuard;

    {
        auto const& p = mActiveDSP->parameterStates;
        bool const masterChanged = p[masterOnOff].changed;
        float const master = p[masterOnOff].value;
        if (masterChanged)
        {
            mDryWet->mCrossfade.setState(master != 0.0f);
            mInputGain->setTarget(master * p[preprocessInputGain].value, rampTime);
        }
        else if (p[preprocessInputGain].changed)
        {
            mInputGain->setTarget(master * p[preprocessInputGain].value, rampTime);
        }
        if (p[postprocessOutputGain].changed || masterChanged)
            mOutputGain->setTarget(p[postprocessOutputGain].value * master, rampTime);
    }

    mHasProcessed = true;

    auto& dryWet = *mDryWet;
    if (!dryWet.mDelay)
    {
        dryWet.mDry.copyFrom(*mInputMain, n);
    }
    else if (mInputMain->numChannels == dryWet.mNumChannels)
    {
        dryWet.mDelay->write(*mInputMain, n);
    }
    else
    {
        dryWet.mDry.copyFrom(*mInputMain, n);
        dryWet.mDelay->write(dryWet.mDry, n);
    }
    dryWet.mCrossfade.advance(n);

    swapInUpcomingDSP(true, true);
    QVLAbstractDSP& engine = *mActiveDSP;
    engine.updateUiAttached();

    mSwapFade->process(n);
    bool const steady = !mSwapFade->isEasing() && mSwapFade->output == 1.0f;
    uint32_t const latency = mActiveLatency.load(std::memory_order_acquire);

    if (!mHqActive.load(std::memory_order_acquire))
    {
        if (!steady)
            applySwapFade(*mInput, n);
        applyGain(*mInputGain, *mInputMain, n);
        engine.process(mInputMain.get(), mOutput.get(), mInputAux.get(), n, auxFlag);
        engine.afterProcess(mOutput.get(), n);
        applyGain(*mOutputGain, *mOutput, n);
        dryWet.process(*mOutput, n, latency);
        if (!steady)
            applySwapFade(*mOutput, n);
    }
    else
    {
        auto& converters = *mConverters;
        uint32_t m = 0;
        uint32_t k = 0;
        if (!steady)
            applySwapFade(*mInput, n);
        applyGain(*mInputGain, *mInputMain, n);
        if (converters.up.mSetupSuccess && n <= converters.up.maxSourceLength)
            converters.up.processSrc(*mInputMain, n, *mHiInputMain, &m);
        if (mConfig.numAuxInputChannels > 0 && converters.aux.mSetupSuccess && n <= converters.aux.maxSourceLength)
            converters.aux.processSrc(*mInputAux, n, *mHiInputAux, &m);
        engine.process(mHiInputMain.get(), mHiOutput.get(), mHiInputAux.get(), m, auxFlag);
        if (engine.latencySanitizer)
            engine.latencySanitizer->process(*mHiOutput, m);
        if (converters.down.mSetupSuccess && m <= converters.down.maxSourceLength)
            converters.down.processSrc(*mHiOutput, m, *mOutput, &k);
        engine.afterProcess(mOutput.get(), k);
        applyGain(*mOutputGain, *mOutput, n);
        dryWet.process(*mOutput, n, latency);
        if (!steady)
            applySwapFade(*mOutput, k);
    }

    engine.endBlock();
}
