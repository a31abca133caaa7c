// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vConv(float const*, int, float const*, int, float*, int, unsigned int, unsigned int) const {}
void QVLSSE41::vConv(double const*, int, double const*, int, double*, int, unsigned int, unsigned int) const {}
void QVLSSE41::vDownsample(float const*, int, float const*, unsigned int, float*, unsigned int) const {}
void QVLSSE41::vDownsample(double const*, int, double const*, unsigned int, double*, unsigned int) const {}
void QVLSSE41::vDownsample2(float const*, float const*, int, float const*, unsigned int, float*, float*, unsigned int) const {}
void QVLSSE41::vDownsample2(double const*, double const*, int, double const*, unsigned int, double*, double*, unsigned int) const {}
