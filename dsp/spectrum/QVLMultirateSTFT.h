#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/spectrum/QVLSpectrumCartesian.h"
#include "vector/vQVL_FFT.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    Short-time Fourier analysis of one time position at several resolutions
    (built on the thread that builds its user, then analysed and read on one
    thread: the editor's render thread in the product).

    Every band has its own power-of-two frame length n, and its frame is the
    centred n samples of a block of mMaxFrameLength samples. transform()
    windows each band's frame, runs its real FFT and leaves the band's complex
    half spectrum, bins 0 to n/2, in row `channel` of mSpectra[band]. Bin k
    holds X[k] / (n/2), X being the DFT of the windowed frame, and bins 0 and
    n/2 are real. The windows have mean 1, so a sinusoid of amplitude A on
    bin k reads A there and a constant c reads 2c in bin 0.

    Construction allocates everything; transform() allocates, locks and throws
    nothing.
*/
template <typename T>
class QVLMultirateSTFT
{
public:
    /** How the analysis is laid out. */
    struct Config
    {
        uint32_t numBands = 0;
        /** The analysis block: every band's frame lies centred in it. */
        uint32_t maxFrameLength = 0;
        /** Samples between analyses as the producer plans them; the analysis itself does not read it. */
        uint32_t hopSize = 0;
        /** numBands powers of two from 2 up to maxFrameLength. */
        std::vector<uint32_t> frameLengths;
        /** 0 or 1: frames are windowed; 2 or 3: frames are transformed as they are. */
        uint32_t windowMode = 0;
        /** 0: periodic Hann window; any other value: Kaiser window with beta 8.168141. */
        uint32_t windowKind = 0;
    };

    /**
        Builds windows, transforms and zeroed spectra for every band.
        maxBlockSize, the largest block the producer hands over, plays no part
        in the analysis. Throws std::runtime_error "vQVL_FFT: FFT length is not
        a power of two" for such a frame length (0 included),
        std::invalid_argument when frameLengths does not hold numBands entries
        or a frame length is 1 or longer than the block, and std::bad_alloc.
    */
    QVLMultirateSTFT(unsigned int numChannels, unsigned int maxBlockSize, Config const& config);
    virtual ~QVLMultirateSTFT() = default;

    // The analysis owns one scratch frame and one FFT set-up per band; copies would share them.
    QVLMultirateSTFT(QVLMultirateSTFT const&) = delete;
    QVLMultirateSTFT& operator=(QVLMultirateSTFT const&) = delete;

    /**
        Analyses the mMaxFrameLength samples at input into row `channel`
        (below the channel count) of every band's spectrum.
    */
    void transform(T const* input, unsigned int channel) noexcept;

private:
    uint32_t mNumBands;

public:
    uint32_t mMaxFrameLength;

private:
    uint32_t mHopSize;
    std::vector<uint32_t> mFrameLengths;
    uint32_t mWindowMode;
    uint32_t mWindowKind;
    uint32_t mNumChannels;
    /** Start of each band's frame within the analysis block. */
    QVLArray<unsigned int> mOffsets;

public:
    /** One spectrum per band: mNumChannels rows of frame length / 2 + 1 bins. */
    std::vector<std::shared_ptr<QVLSpectrum::Cartesian<T>>> mSpectra;

private:
    /** Scratch for the windowed frame; its first channel serves every channel. */
    QVLAudioBuffer<T> mFrame;
    std::vector<std::shared_ptr<QVLArray<T>>> mWindows;
    std::vector<std::shared_ptr<vQVL_FFT::Fwd_RtoC<T>>> mForward;

    void validate(Config const& config) const;
    void buildBand(uint32_t band);
    void analyseBand(uint32_t band, T const* input, unsigned int channel) noexcept;
};

extern template class QVLMultirateSTFT<float>;
