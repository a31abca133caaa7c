#pragma once

#include "vector/QVLArray.h"
#include "dsp/filters/QVLBiquadResponse.h"

#include <cstdint>
#include <memory>

/**
    The magnitude curve drawn for a ladder filter or for the tilt emphasis
    that mirrors one (drawing thread of the panel that owns it).

    A drawing approximation in single precision: the slope or shelf comes from
    analogue first-order magnitudes and phases at the ladder's corner, the
    resonance from the exact digital magnitude of the peaking section; both use
    the ladder's fitted curves of the resonance. The owner sets `frequency`,
    `slope`, `resonance`, `highpass` and `tiltMode`, calls update() and reads
    `magnitude`. Nothing is allocated after construction.
*/
class QVLFilterResponse
{
public:
    /** frequencies (n points in Hz) is not copied and must outlive the object. Throws std::bad_alloc. */
    QVLFilterResponse(const float* frequencies, unsigned int n, float sampleRate);

    /** Recomputes `magnitude` from the settings. */
    void update() noexcept;

    const float* frequencies;
    uint32_t numPoints;
    /** Cutoff in Hz. */
    float frequency = 0.0f;
    /** Ladder slope −1 … 1, or the tilt weight in tilt mode. */
    float slope = 0.0f;
    /** Ladder resonance, or the tilt in dB in tilt mode. */
    float resonance = 0.0f;
    /** Linear magnitude per grid point. */
    QVLArray<float> magnitude;
    bool highpass = false;
    QVLArray<float> slopeMagnitude;
    std::unique_ptr<QVLBiquadResponse> peak;
    QVLArray<double> peakMagnitude;
    QVLArray<float> work1;
    QVLArray<float> work2;
    bool tiltMode = false;

private:
    /** Fills `work1` with cos θ and `work2` with sin θ, θ the phase angle of the first-order section. */
    void firstOrderAngles(float corner, bool firstOrderHighPass) noexcept;
    /** slopeMagnitude = |direct + weight·H1| from |H1| in slopeMagnitude, H1 = |H1|·(sin θ + j·cos θ). */
    void combineWithFirstOrder(float direct, float weight) noexcept;
    void applyPeak(float gainDb, float q) noexcept;
};
