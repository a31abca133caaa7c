#pragma once

// A sound card's stand-in for tests and benchmarks: a 1 kHz sine (or
// silence) played into a processor on a thread of its own, one block per
// block period, so that the editor sees its meters move at the real rate.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

class PacedSinePlayer
{
public:
    /** Wraps one block's processing (runs `process` itself), on the player's thread. */
    using BlockWrapper = std::function<void(std::function<void()> const& process)>;

    /** Starts playing a 1 kHz sine of `amplitude` (0: silence) in stereo blocks of blockSize at sampleRate. */
    PacedSinePlayer(juce::AudioProcessor& processor, float amplitude, double sampleRate, int blockSize,
                    BlockWrapper wrap = {})
        : mProcessor(processor), mAmplitude(amplitude), mSampleRate(sampleRate), mBlockSize(blockSize),
          mWrap(std::move(wrap))
    {
        mThread = std::thread([this] { run(); });
    }

    ~PacedSinePlayer()
    {
        mStop.store(true);
        mThread.join();
    }

    PacedSinePlayer(PacedSinePlayer const&) = delete;
    PacedSinePlayer& operator=(PacedSinePlayer const&) = delete;

    /** Blocks played so far. */
    int blocks() const { return mBlocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, mBlockSize);
        juce::MidiBuffer midi;
        midi.ensureSize(64);
        double phase = 0.0;
        double const step = 2.0 * std::numbers::pi * 1000.0 / mSampleRate;
        auto const period = std::chrono::microseconds(static_cast<long>(1.0e6 * mBlockSize / mSampleRate));
        auto next = std::chrono::steady_clock::now();
        auto const process = [&] { mProcessor.processBlock(buffer, midi); };
        while (!mStop.load())
        {
            for (int i = 0; i < mBlockSize; ++i)
            {
                auto const sample = mAmplitude * static_cast<float>(std::sin(phase));
                buffer.setSample(0, i, sample);
                buffer.setSample(1, i, sample);
                phase = std::fmod(phase + step, 2.0 * std::numbers::pi);
            }
            if (mWrap)
                mWrap(process);
            else
                process();
            midi.clear();
            ++mBlocks;
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioProcessor& mProcessor;
    float const mAmplitude;
    double const mSampleRate;
    int const mBlockSize;
    BlockWrapper const mWrap;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<int> mBlocks{0};
};
