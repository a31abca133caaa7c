// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vSortIndex(float const*, int*, unsigned int, bool) const {}
void QVLSSE41::vSortIndex(double const*, int*, unsigned int, bool) const {}
void QVLSSE41::vThreshSignedConst(float const*, float, float, float*, unsigned int) const {}
void QVLSSE41::vThreshSignedConst(double const*, double, double, double*, unsigned int) const {}
void QVLSSE41::vSignedThreshold(float const*, float, float*, unsigned int) const {}
void QVLSSE41::vSignedThreshold(double const*, double, double*, unsigned int) const {}
void QVLSSE41::vTri(float const*, float, float, float*, unsigned int) const {}
void QVLSSE41::vTri(double const*, double, double, double*, unsigned int) const {}
void QVLSSE41::vTriNorm(float const*, float*, unsigned int) const {}
void QVLSSE41::vTriNorm(double const*, double*, unsigned int) const {}
