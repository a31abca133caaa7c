#pragma once

/**
    e^x in single precision from the toolkit's own Taylor series (any thread).
    The animation records take their easing ratio e^-5 from it, and so do the
    editor's own smoothers, so all of them share these exact bits.

    Every operation is a rounded float32 step, e being the float32 constant
    2.7182817 and eps 2^-23:
      x < 0:  seriesExp(x) = seriesExp(x + 1) / e, one unit at a time;
      x >= 0: s = 1 + x; when |1 - s| <= eps the result is 1. Otherwise the
              partial sums 1 + x + x^2/2! + ... are formed term by term, and the
              first sum whose next term changes it by no more than eps is the
              result.
    seriesExp(-5) is 0.006737948 (bits 0x3bdcca01); seriesExp(1) is 2.718282,
    one unit in the last place above e.

    Arguments no caller passes: NaN gives NaN; below -200 (and -infinity) the
    result is 0, as the divisions would reach long before; where the series'
    terms overflow (arguments above about 12) the result is +infinity.
*/
float seriesExp(float x) noexcept;
