// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vInterpQuad(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vInterpQuad(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vPoly(float const*, float const*, unsigned int, float*, unsigned int) const {}
void QVLSSE41::vPoly(double const*, double const*, unsigned int, double*, unsigned int) const {}
void QVLSSE41::vTabi(float const*, float, float, float const*, unsigned int, float*, unsigned int) const {}
void QVLSSE41::vTabi(double const*, double, double, double const*, unsigned int, double*, unsigned int) const {}
void QVLSSE41::vTabiExtrp(float const*, float, float, float const*, unsigned int, float*, unsigned int) const {}
void QVLSSE41::vTabiExtrp(double const*, double, double, double const*, unsigned int, double*, unsigned int) const {}
