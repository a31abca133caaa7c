#pragma once

#include "QVLFilterType.h"

#include <cstdint>

/**
    One filter of a design request, a plain record (any thread). `order` is
    read by the Butterworth and Linkwitz-Riley types and truncated towards
    zero; `invert` flips the designed filter's polarity.
*/
struct QVLFilterSpec
{
    double frequency = 0.0;
    double gainDb = 0.0;
    double q = 0.0;
    double order = 0.0;
    QVLFilterType type = 0;
    bool invert = false;
};
