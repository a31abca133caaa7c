#pragma once

#include <cstdint>

/**
    The granularity of a user change: fine, standard or coarse. A value
    outside the three counts as standard wherever a mode is read.
*/
enum class StepGranularity : int32_t
{
    fine = 0,
    standard = 1,
    coarse = 2,
};

/**
    A step size in plain units, numerator / denominator. Returned by value
    in one 64-bit word, the numerator in the low half.
*/
struct StepFraction
{
    int32_t numerator;
    int32_t denominator;

    friend bool operator==(StepFraction, StepFraction) = default;
};
