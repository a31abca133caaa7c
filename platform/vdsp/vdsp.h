#pragma once

/**
    Our vector-routine layer: the element-wise, reduction, conversion, table
    and mathematical routines that the vector library calls, each in the shape
    the callers expect (strides in elements, scalars by address, D suffix for
    double, vv prefix for the element-wise mathematical functions).
*/

#include "platform/vdsp/Arithmetic.h"
#include "platform/vdsp/Clipping.h"
#include "platform/vdsp/Complex.h"
#include "platform/vdsp/ComplexLayout.h"
#include "platform/vdsp/Conversions.h"
#include "platform/vdsp/Fft.h"
#include "platform/vdsp/Reductions.h"
#include "platform/vdsp/Sequences.h"
#include "platform/vdsp/Tables.h"
#include "platform/vdsp/Transcendental.h"
#include "platform/vdsp/VdspTypes.h"
