#pragma once

#include "vector/QVLArray.h"
#include "vector/vQVL_FFTData.h"

#include <memory>

/**
    Turns a sampled magnitude response into an FIR impulse response of N taps,
    linear or minimum phase (the thread that prepares the DSP; never while the
    audio thread runs the owning module).

    Linear phase: the inverse transform of the real, even (zero-phase)
    spectrum, centred on tap N/2. Minimum phase: the real-cepstrum method, the
    cepstrum of the log magnitude folded onto positive quefrencies,
    transformed back and exponentiated.

    N is the smallest power of two not below the requested length. Before each
    design the owner writes N / 2 magnitudes into response[0 … N/2 − 1] (bin k
    at k·fs/N), as linear amplitudes or in decibels; the Nyquist bin repeats
    the last one. Minimum-phase designs take logarithms, so amplitudes must be
    positive: owners clip them. Construction allocates everything; design
    allocates nothing and costs one N-point transform (linear phase) or three.
*/
class QVLFIRDesigner
{
    // Set first: the arrays below are sized from them.
    bool mLinearPhase;
    unsigned int mFFTSize;
    unsigned int mHalfSize;
    double mSampleRate;

public:
    /**
        sampleRate may be null; its value is only kept for the owner. Throws
        std::invalid_argument for a length below 2 or above 2^31.
    */
    QVLFIRDesigner(const double* sampleRate, unsigned int length, bool linearPhase);
    QVLFIRDesigner(QVLFIRDesigner const&) = delete;
    QVLFIRDesigner& operator=(QVLFIRDesigner const&) = delete;
    QVLFIRDesigner(QVLFIRDesigner&&) = default;

    /**
        Writes N taps to out. Linear phase: symmetric about tap N/2, a delay of
        N/2 samples. Minimum phase: starting at tap 0. Overwrites response.
    */
    void design(double* out, bool decibels);

    unsigned int getFFTSize() const { return mFFTSize; }
    unsigned int getHalfSize() const { return mHalfSize; }
    bool isLinearPhase() const { return mLinearPhase; }
    /** The value behind the pointer given at construction, 0 without one. */
    double getSampleRate() const { return mSampleRate; }

    /** N values: the owner's N / 2 magnitudes first; the design's working buffer. */
    QVLArray<double> response;

private:
    void mirrorSpectrum();
    void inverseInPlace();
    void designLinearPhase(double* out, bool decibels);
    void designMinimumPhase(double* out, bool decibels);
    void foldCepstrum();
    void exponentiate();

    QVLArray<double> mImag;
    // Minimum phase only: the spectrum of the folded cepstrum, real and imaginary.
    QVLArray<double> mMinRe;
    QVLArray<double> mMinIm;
    /** Complex transform of N points between split arrays; unnormalised both ways. */
    void complexTransform(QVLArray<double> const& inRe, QVLArray<double> const& inIm, QVLArray<double>& outRe,
                          QVLArray<double>& outIm, bool inverse) noexcept;

    // One set-up of N points serves the complex transforms and the real
    // inverse: a set-up covers every transform up to its size, and each one
    // kept its own work buffers, which a designer never needs twice at once.
    std::unique_ptr<vQVL_FFT::FFTData<vQVL_FFT::kReal, double>> mTransforms;
};
