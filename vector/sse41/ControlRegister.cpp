// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

long QVLSSE41::getDAZFTZMask() const { return 0; }
long QVLSSE41::getCSR() const { return 0; }
void QVLSSE41::setCSR(long) const {}
void QVLSSE41::setDAZFTZ(bool) const {}
