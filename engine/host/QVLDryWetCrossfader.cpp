/*
 * Mixes the dry signal into the processed output in place, one block at a time. The caller first
 * stores the block's dry input and advances the crossfade; process then acts on the resulting fade
 * state and leaves the output untouched when only the processed signal is due. With a delay line,
 * dry samples are read from it and a fade overwrites mDry; without one, mDry supplies them
 * directly.
 */
#include "engine/host/QVLDryWetCrossfader.h"

#include "vector/vQVL.h"
#include "platform/vdsp/Arithmetic.h"

QVLDryWetCrossfader::QVLDryWetCrossfader(uint32_t numChannels, uint32_t maxBlockSize, double sampleRate,
                                         uint32_t maxDelay)
    : mNumChannels(numChannels),
      mMaxDelay(maxDelay),
      mDry(numChannels, maxBlockSize),
      mCrossfade(QVLAudioConfig{maxBlockSize, sampleRate, nullptr}, 0)
{
    mCrossfade.setFadeTime(100.0f);
    mCrossfade.fadeTime = 50.0f;
    // A full ramp from 0 to 1 takes sampleRate / 20 samples: 2400 at 48000 Hz, which is the 50 ms
    // of fadeTime.
    mCrossfade.position.setMaxStep(static_cast<float>(20.0 / sampleRate));
    mCrossfade.position.setRange(1.0f);
    mCrossfade.position.setClamps(0.0f, 1.0f);
    mCrossfade.position.jumpTo(0.0f);
    mCrossfade.law = 0;
    // All three flags agree, so process passes the output through until another state is
    // requested.
    mCrossfade.current = true;
    mCrossfade.requested = true;
    mCrossfade.fadeTo = true;
    if (mMaxDelay > 0)
    {
        mDelay = std::make_unique<QVLDelay<float>>();
        mDelay->prepare(mNumChannels, maxBlockSize, mMaxDelay);
    }
}

void QVLDryWetCrossfader::readDry(QVLAudioBuffer<float>& destination, uint32_t n, uint32_t delay) noexcept
{
    if (mDelay)
        mDelay->read(delay, destination, n);
    else
        destination.copyFrom(mDry, n);
}

void QVLDryWetCrossfader::process(QVLAudioBuffer<float>& output, uint32_t n, uint32_t delay) noexcept
{
    auto& fade = mCrossfade;
    // A fade whose target is the state already in effect (a request that
    // returned to it while waiting) has the same signal at both ends.
    bool const fading = fade.fading && fade.fadeTo != fade.current;
    if (!fading)
    {
        if (!fade.current)
            readDry(output, n, delay);
        return;
    }

    // Without a delay line mDry already holds this block's dry input.
    if (mDelay)
        mDelay->read(delay, mDry, n);

    auto& w = fade.position;
    bool const moving = w.isEasing();
    float const settled = w.output;
    // toward processed: O·w + dry·(1 − w); toward dry: dry·w + O·(1 − w).
    bool const towardProcessed = !fade.current;
    uint32_t const channels = towardProcessed ? output.numChannels : mDry.numChannels;
    for (uint32_t c = 0; c < channels; ++c)
    {
        float* o = output.channels[c];
        float const* d = mDry.channels[c];
        if (moving)
        {
            if (towardProcessed)
                vQVL_currentSIMD->vCrossfade(o, d, w.block.data(), o, n);
            else
                vQVL_currentSIMD->vCrossfade(d, o, w.block.data(), o, n);
        }
        else if (settled == (towardProcessed ? 0.0f : 1.0f))
        {
            // Weight 0 toward processed and weight 1 toward dry both leave dry alone.
            vQVL_vCopy(d, o, n);
        }
        else if (settled != (towardProcessed ? 1.0f : 0.0f))
        {
            // A weight resting between the ends applies to the whole block: 0.25 toward processed
            // gives 0.25·O + 0.75·dry. At the opposite end o already holds the result.
            if (towardProcessed)
                vdsp::vintb(d, 1, o, 1, &settled, o, 1, n);
            else
                vdsp::vintb(o, 1, d, 1, &settled, o, 1, n);
        }
    }
}
