#pragma once

#include "dsp/resampling/QVLSRC.h"

#include <cstdint>

/**
    The two float converters of an oversampled stage, base rate up to
    factor × base rate and back, with the round trip's delay in whole base-rate
    samples (set up on the thread that builds its owner; the owner runs both
    converters on the audio thread).

    Per block of n base-rate samples the owner checks each converter's
    mSetupSuccess and maxSourceLength, converts up (receiving factor·n
    samples), processes them and converts down, receiving n samples again.
*/
class QVLSRCPair
{
public:
    /**
        Sets both converters up for blocks of up to blockSize base-rate samples
        and computes `latency`. A second call rebuilds them. Passes on the
        converters' exceptions, leaving both empty.
    */
    void setup(uint32_t blockSize, uint32_t numChannels, uint32_t factor, int32_t quality, double rate);

    /** Primes the up-converter's history with upPrime and the down-converter's with downPrime. */
    void reset(float upPrime, float downPrime) noexcept;

    QVLSRC<float> upConverter;
    QVLSRC<float> downConverter;
    /** Round-trip delay in base-rate samples. */
    uint32_t latency = 0;
};
