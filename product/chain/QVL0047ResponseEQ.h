#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/fir/QVLFAMEQ.h"

#include <cstdint>
#include <memory>

/**
    A FIR equaliser driven by a broadband tilt at constant perceived loudness
    (built with the product DSP, processed on the audio thread; its tilt
    curves are computed where its equaliser designs: in place for the first
    kernel, on the design thread after that); the filter stage's tilt and the
    emphasis pair each own one.

    The kernel length doubles for every octave the rate lies above 48 kHz, so
    that the low end keeps the same resolution in hertz.
*/
class QVL0047ResponseEQ
{
public:
    /** Throws std::bad_alloc, or std::invalid_argument when the kernel length is not a power of two. */
    QVL0047ResponseEQ(QVLAudioConfigM const& config, uint32_t baseKernelLength, double windowParameter);
    /** Stops the equaliser's designs first: its source reads the arrays below. */
    ~QVL0047ResponseEQ();

    /**
        Writes the tilt curve for tiltDb (dB at the grid frequencies, before
        any trim) into response and returns the loudness trim in dB that
        keeps the weighted level unchanged. scratch holds count values.
    */
    static double computeTilt(double const* grid, double const* weighting, double* scratch, double* response,
                              uint32_t count, double tiltDb) noexcept;

    /** The tilt curve for tiltDb on this equaliser's grid, left in `response`; returns its loudness trim in dB. */
    double computeTilt(double tiltDb) noexcept;
    /** Hands `response` plus offsetDb at every point to the equaliser, which crossfades to it. */
    void applyResponse(double offsetDb) noexcept;
    /** Adds offsetDb to every point of `response`, as applyResponse does, and copies it into out (pointCount values). */
    void writeResponse(double offsetDb, double* out) noexcept;
    /**
        A response source of the tilt in args[0] plus its own loudness trim,
        which it also leaves in lastTrimDb; the equaliser runs it in place or
        on its design thread.
    */
    QVLResponseSource trimmedTiltSource() noexcept;

    /** Filters n samples of every channel in place (through a float copy). */
    void process(QVLAudioBuffer<double>& buffer, uint32_t n) noexcept;
    void reset() noexcept;

    uint32_t kernelLength;
    uint32_t pointCount;
    std::unique_ptr<QVLFAMEQ<float, double>> equaliser;
    QVLArray<double> grid;
    QVLArray<double> response;
    QVLArray<double> weighting;
    QVLArray<double> scratch;
    double weightingRms = 0.0;
    /** The loudness trim of the latest trimmedTiltSource() response (the thread that computes it). */
    double lastTrimDb = 0.0;

private:
    static double tiltCurve(double const* grid, double const* weighting, double weightingRms, double* scratch,
                            double* response, uint32_t count, double tiltDb) noexcept;
};
