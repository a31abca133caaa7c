// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vBiquadProcess(double*, unsigned int, double const*, double*, unsigned int) const {}
void QVLSSE41::vBiquadProcess(float*, unsigned int, float const*, float*, unsigned int) const {}
