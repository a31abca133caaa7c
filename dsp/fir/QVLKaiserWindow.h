#pragma once

/**
    Kaiser window of n points for shape beta (any thread; design time only).

    Full (half false): out[i] = I0(beta·√(1 − (2i/m − 1)²)) / I0(beta) with
    m = n − 1, symmetric, 1 at the centre and 1 / I0(beta) at both ends.
    Half (half true): the right half of a symmetric window of 2n − 1 points,
    out[j] = I0(beta·√(1 − (j/m)²)) / I0(beta), falling from 1 at out[0] to
    1 / I0(beta) at out[n − 1]. beta = 0 gives all ones, n = 1 a single 1 and
    n = 0 writes nothing.
*/
void kaiserWindow(double* out, unsigned int n, bool half, double beta);

/**
    The modified Bessel function I0 as the window evaluates it: 33 terms of
    Σ ((x/2)^k / k!)² in extended precision. Accurate for the window's range of
    arguments (up to about 30).
*/
long double kaiserBesselI0(long double x);
