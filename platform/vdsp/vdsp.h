#pragma once

/**
    Our vector-routine layer: the element-wise, reduction, conversion, table
    and mathematical routines that the vector library calls, each in the shape
    the callers expect (strides in elements, scalars by address, D suffix for
    double, vv prefix for the element-wise mathematical functions).
*/

#include "Arithmetic.h"
#include "Clipping.h"
#include "Complex.h"
#include "ComplexLayout.h"
#include "Conversions.h"
#include "Fft.h"
#include "Reductions.h"
#include "Sequences.h"
#include "Tables.h"
#include "Transcendental.h"
#include "VdspTypes.h"
