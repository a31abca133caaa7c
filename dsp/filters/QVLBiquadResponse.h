#pragma once

#include "vector/QVLArray.h"
#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/filters/QVLBiquadDesign.h"

#include <cstdint>

/**
    Magnitude of a cascade of biquad design rows over a fixed frequency grid
    (runs on its owner's thread: the audio thread inside the composite filter,
    the drawing thread inside a response curve).

    Construction takes the grid's sines and cosines once; evaluate() then
    costs a fixed number of vector passes per row and allocates nothing.
*/
class QVLBiquadResponse
{
public:
    /**
        frequencies holds n grid points in Hz; points below 0.1 Hz are taken
        at 0.1 Hz. Starts with one pass-through row in `rows`. Throws
        std::bad_alloc.
    */
    QVLBiquadResponse(const double* frequencies, unsigned int n, double sampleRate);

    /**
        out[k] = Π over the first count rows of |H_r(e^{jω_k})|. count must be
        at least 1 and rows must hold that many rows.
    */
    void evaluate(double* out, QVLDesignRows const& rows, unsigned int count) noexcept;

    uint32_t numPoints;
    double sampleRate;
    QVLArray<double> cosW;
    QVLArray<double> cos2W;
    QVLArray<double> sinW;
    QVLArray<double> sin2W;
    QVLArray<double> gridHz;
    QVLAudioBuffer<double> work;
    uint32_t numSections = 1;
    QVLDesignRows rows;

private:
    /** |c0 + c1·e^{−jω} + c2·e^{−2jω}| at every grid point, into out; uses work channels 0 and 1. */
    void polynomialMagnitude(double c0, double c1, double c2, double* out) noexcept;
};
