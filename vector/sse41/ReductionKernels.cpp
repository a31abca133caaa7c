// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::mean(float const*, float*, unsigned int) const {}
void QVLSSE41::mean(double const*, double*, unsigned int) const {}
void QVLSSE41::meanSq(float const*, float*, unsigned int) const {}
void QVLSSE41::meanSq(double const*, double*, unsigned int) const {}
void QVLSSE41::sumSq(float const*, float*, unsigned int) const {}
void QVLSSE41::sumSq(double const*, double*, unsigned int) const {}
void QVLSSE41::dotProduct(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::dotProduct(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::dotProduct2(float const*, float const*, float const*, float*, float*, unsigned int) const {}
void QVLSSE41::dotProduct2(double const*, double const*, double const*, double*, double*, unsigned int) const {}
