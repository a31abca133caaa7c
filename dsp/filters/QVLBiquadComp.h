#pragma once

#include "vector/QVLArray.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadResponse.h"
#include "dsp/smoothing/QVLEasingFloat.h"
#include "dsp/fir/QVLFIRDesigner.h"

#include <cstdint>
#include <memory>
#include <type_traits>

/**
    Magnitude-correction filter (built where the DSP is built; designs and
    processes on the audio thread).

    The owner loads one filter design into both response sides, evaluates
    them into their `magnitude` arrays and calls design(); the ratio
    reference / actual becomes a short minimum-phase FIR, faded in over the
    running correction by the next process() calls. The correction is faded
    out below about 2 % of the sample rate and held constant above
    min(0.46 × sample rate, 21 kHz). Only the double instance exists.
*/
template <typename T>
class QVLBiquadComp : public QVLAudioBaseM
{
    static_assert(std::is_same_v<T, double>, "QVLBiquadComp exists for double only");

public:
    /** One response evaluator over the module's grid with its result and scratch arrays. */
    struct ResponseSide
    {
        std::unique_ptr<QVLBiquadResponse> response;
        QVLArray<double> magnitude;
        QVLArray<double> scratch;
    };

    /** FIR taps with the leading part actually convolved. */
    struct FIRKernel
    {
        /** A unit impulse of `length` taps; not trimmed. */
        explicit FIRKernel(uint32_t length);
        FIRKernel(FIRKernel const&) = delete;
        /** Copies everything but the length (both kernels have the same one); allocates nothing. */
        FIRKernel& operator=(FIRKernel const& other) noexcept;

        void makeUnitImpulse() noexcept;
        /** Drops the negligible tail: sets `activeLength` and `offset`. */
        void trimTail() noexcept;

        uint32_t length;
        bool identity = true;
        QVLArray<double> taps;
        uint32_t activeLength;
        uint32_t offset = 0;
        double trimThreshold = 0.0;
        bool trim = false;
    };

    /** Direct-form FIR over every channel, with the input history that keeps blocks continuous. */
    struct DirectFIR
    {
        DirectFIR(uint32_t kernelLength, uint32_t channelCount, uint32_t maxBlockSize);

        /** Filters n samples of in into out (they may be the same buffer). */
        void filter(QVLAudioBuffer<double> const& in, QVLAudioBuffer<double>& out, uint32_t n) noexcept;
        void clearHistory() noexcept;

        std::unique_ptr<FIRKernel> kernel;
        uint32_t numChannels;
        uint32_t blockSize;
        std::unique_ptr<QVLAudioBuffer<double>> history;

    private:
        void appendInput(QVLAudioBuffer<double> const& in, uint32_t n) noexcept;
        void dropOldest(uint32_t n) noexcept;
    };

    /** Throws std::bad_alloc. */
    QVLBiquadComp(QVLAudioConfigM config, double referenceRate);
    ~QVLBiquadComp() override = default;

    /** Completes a running fade at once, clears the filter memory, then resets the children. */
    void reset() noexcept override;

    /**
        Computes a new correction from numPoints magnitudes per side; it is
        faded in by the next process(). Overwrites `actual.magnitude` with the
        actual magnitudes floored at −80 dB.
    */
    void design(const double* actualMagnitude, const double* referenceMagnitude) noexcept;

    /** Filters every channel of buffer in place; n ≤ blockSize, at most numChannels channels. */
    void process(QVLAudioBuffer<double>& buffer, unsigned int n) noexcept;

    ResponseSide actual;
    ResponseSide reference;
    double referenceRate;
    uint32_t numPoints;
    uint32_t cutoffIndex = 0;
    bool hasCutoff = false;
    QVLArray<double> designKernel;
    QVLArray<double> newKernel;
    QVLArray<double> differenceDb;
    QVLArray<double> window;
    QVLArray<double> weight;
    double windowSum = 0.0;
    QVLFIRDesigner designer;
    bool designPending = false;
    bool crossfading = false;
    bool identity = false;
    DirectFIR engineA;
    DirectFIR engineB;
    QVLEasingFloat<double> crossfade;
    QVLAudioBuffer<double> outA;
    QVLAudioBuffer<double> outB;

private:
    void buildSides();
    void buildWindow();
    void buildWeightAndCutoff(double const* grid);
    /** The limited correction in dB, as a windowed minimum-phase kernel summing to 1, into `newKernel`. */
    void designKernelFromDifference() noexcept;
    void startCrossfade() noexcept;
    void finishCrossfade() noexcept;
    void mixEngines(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
};

extern template class QVLBiquadComp<double>;
