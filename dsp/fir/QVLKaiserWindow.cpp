#include "dsp/fir/QVLKaiserWindow.h"

#include <cmath>

namespace
{

constexpr int kBesselTerms = 33;

// k! for k = 0 to 32, written out exactly; from 21! on the long double holds
// the nearest value.
constexpr long double kFactorials[kBesselTerms] = {
    1.0L,
    1.0L,
    2.0L,
    6.0L,
    24.0L,
    120.0L,
    720.0L,
    5040.0L,
    40320.0L,
    362880.0L,
    3628800.0L,
    39916800.0L,
    479001600.0L,
    6227020800.0L,
    87178291200.0L,
    1307674368000.0L,
    20922789888000.0L,
    355687428096000.0L,
    6402373705728000.0L,
    121645100408832000.0L,
    2432902008176640000.0L,
    51090942171709440000.0L,
    1124000727777607680000.0L,
    25852016738884976640000.0L,
    620448401733239439360000.0L,
    15511210043330985984000000.0L,
    403291461126605635584000000.0L,
    10888869450418352160768000000.0L,
    304888344611713860501504000000.0L,
    8841761993739701954543616000000.0L,
    265252859812191058636308480000000.0L,
    8222838654177922817725562880000000.0L,
    263130836933693530167218012160000000.0L,
};

/** Window value for argument a: I0(a) / I0(beta), rounded to double. */
double windowValue(double a, long double besselOfBeta)
{
    return static_cast<double>(kaiserBesselI0(a) / besselOfBeta);
}

} // namespace

long double kaiserBesselI0(long double x)
{
    long double halfX = x / 2.0L;
    long double power = 1.0L;
    long double sum = 0.0L;
    for (int k = 0; k < kBesselTerms; ++k)
    {
        long double term = power / kFactorials[k];
        sum += term * term;
        power *= halfX;
    }
    return sum;
}

void kaiserWindow(double* out, unsigned int n, bool half, double beta)
{
    if (n == 0)
        return;
    // A single point is the window's peak; the formula would divide by m = 0.
    if (n == 1)
    {
        out[0] = 1.0;
        return;
    }
    double m = static_cast<double>(n - 1);
    double o = (2.0 / m) * beta;
    double s = half ? 0.5 : 1.0;
    long double besselOfBeta = kaiserBesselI0(beta);
    for (unsigned int i = 0; i < n; ++i)
    {
        double u = i * s;
        double a = std::sqrt(m * u - u * u) * o;
        out[half ? n - 1 - i : i] = windowValue(a, besselOfBeta);
    }
}
