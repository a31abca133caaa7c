// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vCopySign(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vCopySign(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vClip(float const*, float, float, float*, unsigned int) const {}
void QVLSSE41::vClip(double const*, double, double, double*, unsigned int) const {}
void QVLSSE41::vFloor(float const*, float*, unsigned int) const {}
void QVLSSE41::vFloor(double const*, double*, unsigned int) const {}
void QVLSSE41::vFrac(float const*, float*, unsigned int) const {}
void QVLSSE41::vFrac(double const*, double*, unsigned int) const {}
void QVLSSE41::vMax(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMax(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMaxMag(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMaxMag(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vSignSplit(float const*, float*, float*, unsigned int, bool) const {}
void QVLSSE41::vSignSplit(double const*, double*, double*, unsigned int, bool) const {}
void QVLSSE41::vThreshold(float const*, float, float*, unsigned int) const {}
void QVLSSE41::vThreshold(double const*, double, double*, unsigned int) const {}
