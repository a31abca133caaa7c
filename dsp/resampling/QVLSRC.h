#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/buffers/QVLCompactingFifo.h"
#include "dsp/fir/QVLFFTConvolver.h"

#include <cstdint>
#include <memory>
#include <type_traits>

/**
    Sample-rate converter for blocks of multichannel float audio (set up on the
    thread that builds its owner, then used on the audio thread only).

    Set-up designs a Kaiser-windowed sinc low-pass from a quality preset and
    the two rates. Whole ratios run as zero-stuffing through an FFT convolver
    (up) or as strided dot products (down); other rational ratios P/Q run as a
    polyphase filter. Input waits in a FIFO that always keeps the filter's
    history in front of the new samples, so blocks of any length up to
    maxSourceLength may be passed. T is the internal precision: the double
    form converts float input and output on the way in and out.

    Set-up allocates everything; processSrc, reset and getLatency allocate
    nothing. Owners check mSetupSuccess and maxSourceLength before each
    processSrc call; the exceptions it throws mark broken invariants.
*/
template <typename T>
class QVLSRC
{
public:
    QVLSRC();
    ~QVLSRC();
    QVLSRC(QVLSRC const&) = delete;
    QVLSRC& operator=(QVLSRC const&) = delete;
    QVLSRC(QVLSRC&&);
    QVLSRC& operator=(QVLSRC&&);

    /**
        Exactly one of sourceLength and destLength is given: the largest block
        on that side, from which the other side is sized. Returns 0 on success,
        1 (allocating nothing) when both or neither are given. phaseMode 1 makes
        the filter minimum phase. Throws std::runtime_error for a second set-up
        or a rate below 8000 Hz, std::bad_alloc when memory runs out.
    */
    int16_t setup(uint32_t* sourceLength, uint32_t* destLength, uint32_t channels, int32_t quality, int32_t phaseMode,
                  double sourceRate, double destRate)
        requires std::is_same_v<T, double>;

    /** Linear phase, sized from the largest source block; otherwise as the double form. */
    int16_t setup(uint32_t* sourceLength, uint32_t channels, int32_t quality, double sourceRate, double destRate)
        requires std::is_same_v<T, float>;

    /**
        Converts sourceLength samples of every channel and stores the number of
        outputs written in *destLength (0 while the input does not reach the
        next output). input and output may be the same buffer. Returns 0.
    */
    int32_t processSrc(QVLAudioBuffer<float> const& input, uint32_t sourceLength, QVLAudioBuffer<float>& output,
                       uint32_t* destLength);

    /** Empties the ring and fills its history with primeValue; counters restart. */
    void reset(float primeValue) noexcept;

    /** Nominal delay of the linear-phase filter in destination samples; 0 for minimum phase or equal rates. */
    double getLatency() const noexcept;

    /** A design that replaces the quality preset while useCustomDesign is set: attenuation in dB, edges as fractions of the lower Nyquist frequency. */
    double customAttenuation = 0.0;
    double customPassbandEdge = 0.0;
    double customStopbandEdge = 0.0;
    bool useCustomDesign = false;

    /** Silence skip: once the zero run covers every held sample, up and down blocks output zeros without filtering. */
    bool silent = false;
    bool skipSilence = false;
    uint32_t zeroRun = 0;

    uint32_t numChannels = 0;
    bool mSetupSuccess = false;
    uint32_t maxSourceLength = 0;
    uint32_t maxDestLength = 0;

private:
    friend struct QVLSRCTestAccess;

    enum Direction : int32_t
    {
        sameRate = 0,
        upward = 1,
        downward = 2
    };

    int16_t setupConverter(uint32_t* sourceLength, uint32_t* destLength, uint32_t channels, int32_t quality, int32_t phase,
                           double sourceSr, double destSr);
    void chooseFilter(int32_t quality);
    void designKernel();
    void sizeBuffers(uint32_t* sourceLength, uint32_t* destLength);
    uint32_t wholeRatio() const noexcept { return static_cast<uint32_t>(ratio); }

    /** Writes the source block to the ring; returns its channels as the ring took them. */
    T const* const* stageAndWrite(QVLAudioBuffer<float> const& input, uint32_t sourceLength);
    void updateSilence(T const* const* staged, uint32_t sourceLength) noexcept;
    uint32_t processUp(QVLAudioBuffer<float>& output);
    uint32_t processDown(QVLAudioBuffer<float>& output) noexcept;
    uint32_t processPolyphase(QVLAudioBuffer<float>& output) noexcept;
    void writeZeros(QVLAudioBuffer<float>& output, uint32_t count) noexcept;

    std::unique_ptr<QVLCompactingFifo<T>> mSourceCirc;
    std::unique_ptr<QVLAudioBuffer<T>> stagingSource;
    std::unique_ptr<QVLAudioBuffer<T>> stagingOutput;
    QVLArray<T> polyphaseScratch;
    uint32_t outputCapacity = 0;
    double sourceRate = 0.0;
    double destRate = 0.0;
    int32_t direction = sameRate;
    /** destRate / sourceRate up, sourceRate / destRate down: above 1 either way. */
    double ratio = 1.0;
    bool fractional = false;
    uint32_t P = 0;
    uint32_t Q = 0;
    double attenuation = 0.0;
    double passbandEdge = 0.0;
    double stopbandEdge = 0.0;
    double cutoff = 0.0;
    double beta = 0.0;
    uint32_t kernelLength = 0;
    int32_t phaseMode = 0;
    /** Correlation order (last tap first), DC gain 1 down and ratio (or P) up. */
    QVLArray<T> kernel;
    /** Source samples the ring keeps between calls. */
    uint32_t history = 0;
    uint32_t sourceCount = 0;
    uint32_t outputCount = 0;
    std::unique_ptr<QVLFFTConvolver<T>> convolver;
    /** Zero-stuffed source for whole-ratio up-conversion: zero except at multiples of the ratio. */
    QVLArray<T> stuffing;
};

extern template class QVLSRC<float>;
extern template class QVLSRC<double>;
