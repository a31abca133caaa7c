#pragma once

#include <cstdint>

/**
    What the audio side currently looks like, as the editor sees it: block sizes,
    rates, channel counts, latency and bus layouts (a plain value, written by the
    thread that publishes it and copied by each reader).

    The empty description has every number 0 and both layout indexes -1.
*/
struct WMSketchAudioParams
{
    /** Processing block size of the active product DSP: the host's times its oversampling factor. */
    std::int32_t blockSize = 0;
    /** The host's maximum block size. */
    std::int32_t hostBlockSize = 0;
    /** Processing rate of the active product DSP: the host rate times its oversampling factor. */
    double sampleRate = 0.0;
    /** The host's sample rate. */
    double hostSampleRate = 0.0;
    std::int32_t numInputChannels = 0;
    std::int32_t numOutputChannels = 0;
    /** Latency in host samples, as reported to the host. */
    std::int32_t latencySamples = 0;
    /** Index into the channel-layout table; -1 when there is no input bus layout. */
    std::int32_t inputLayoutIndex = -1;
    /** Index into the channel-layout table; -1 when there is no output bus layout. */
    std::int32_t outputLayoutIndex = -1;
};
