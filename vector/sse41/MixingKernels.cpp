// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vCrossfade(float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vCrossfade(double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMidSide(float const*, float const*, float*, float*, unsigned int, bool) const {}
void QVLSSE41::vMidSide(double const*, double const*, double*, double*, unsigned int, bool) const {}
