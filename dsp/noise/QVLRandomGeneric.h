#pragma once

#include <cstdint>

/** A seeded source of uniform doubles (lives on the thread of its owner). */
class QVLRandomGeneric
{
public:
    virtual ~QVLRandomGeneric() = default;

    /** A value in [a, b); b itself with a probability of about 2^−53. */
    virtual double uniform(double a, double b) noexcept = 0;

    /** out[i] = uniform(a, b) for i < n, in order. */
    virtual void fill(double* out, unsigned int n, double a, double b) noexcept = 0;

    /** Restarts the sequence from s. */
    virtual void seed(uint32_t s) noexcept = 0;
};
