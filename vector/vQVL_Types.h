#pragma once

/** Option enumerations of the platform-backed vQVL_ functions. Each is 32 bits wide; any value other than 0 acts as 1. */

/** Which occurrence of a repeated extremum an index reduction reports. */
enum vQVL_Index_Location : int
{
    vQVL_Index_First = 0,
    vQVL_Index_Last = 1
};

/** How a conversion to integers treats the fraction. */
enum vQVL_RoundingMode : int
{
    vQVL_RoundingMode_Truncate = 0,
    vQVL_RoundingMode_Nearest = 1
};

/** Scaling of the periodic Hann window: mean 1 (peak 2), or peak 1. */
enum vQVL_vHann_Type : int
{
    vQVL_vHann_UnitMean = 0,
    vQVL_vHann_UnitPeak = 1
};
