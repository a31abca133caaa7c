// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::svDiv(float, float const*, float*, unsigned int) const {}
void QVLSSE41::svDiv(double, double const*, double*, unsigned int) const {}
void QVLSSE41::vAbs(float const*, float*, unsigned int) const {}
void QVLSSE41::vAbs(double const*, double*, unsigned int) const {}
void QVLSSE41::vAdd(float const*, float*, unsigned int) const {}
void QVLSSE41::vAdd(double const*, double*, unsigned int) const {}
void QVLSSE41::vAdd(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vAdd(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vAddMul(float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vAddMul(double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vDiv(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vDiv(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vClr(float*, unsigned int) const {}
void QVLSSE41::vClr(double*, unsigned int) const {}
void QVLSSE41::vFill(float*, float, unsigned int) const {}
void QVLSSE41::vFill(double*, double, unsigned int) const {}
void QVLSSE41::vMul(float const*, float*, unsigned int) const {}
void QVLSSE41::vMul(double const*, double*, unsigned int) const {}
void QVLSSE41::vMul(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMul(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMul(int const*, float const*, int*, unsigned int) const {}
void QVLSSE41::vMul(int const*, double const*, int*, unsigned int) const {}
void QVLSSE41::vMulAdd(float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMulAdd(double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMulMul(float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMulMul(double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMulMulAdd(float const*, float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMulMulAdd(double const*, double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMulMulSub(float const*, float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMulMulSub(double const*, double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vMulSub(float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vMulSub(double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vNeg(float const*, float*, unsigned int) const {}
void QVLSSE41::vNeg(double const*, double*, unsigned int) const {}
void QVLSSE41::vRec(float const*, float*, unsigned int) const {}
void QVLSSE41::vRec(double const*, double*, unsigned int) const {}
void QVLSSE41::vsDiv(float const*, float, float*, unsigned int) const {}
void QVLSSE41::vsDiv(double const*, double, double*, unsigned int) const {}
void QVLSSE41::vSub(float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vSub(double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vsAdd(float const*, float, float*, unsigned int) const {}
void QVLSSE41::vsAdd(double const*, double, double*, unsigned int) const {}
void QVLSSE41::vsAdd(int const*, int, int*, unsigned int) const {}
void QVLSSE41::vsMul(float const*, float, float*, unsigned int) const {}
void QVLSSE41::vsMul(double const*, double, double*, unsigned int) const {}
void QVLSSE41::vsMul(int const*, int, int*, unsigned int) const {}
void QVLSSE41::vsMulAdd(float const*, float, float const*, float*, unsigned int) const {}
void QVLSSE41::vsMulAdd(double const*, double, double const*, double*, unsigned int) const {}
void QVLSSE41::vsMulsAdd(float const*, float, float, float*, unsigned int) const {}
void QVLSSE41::vsMulsAdd(double const*, double, double, double*, unsigned int) const {}
void QVLSSE41::vsMulsMulAdd(float const*, float, float const*, float, float*, unsigned int) const {}
void QVLSSE41::vsMulsMulAdd(double const*, double, double const*, double, double*, unsigned int) const {}
void QVLSSE41::vSubMul(float const*, float const*, float const*, float*, unsigned int) const {}
void QVLSSE41::vSubMul(double const*, double const*, double const*, double*, unsigned int) const {}
void QVLSSE41::vSubsMul(float const*, float const*, float, float*, unsigned int) const {}
void QVLSSE41::vSubsMul(double const*, double const*, double, double*, unsigned int) const {}
void QVLSSE41::vSq(float*, unsigned int) const {}
void QVLSSE41::vSq(double*, unsigned int) const {}
void QVLSSE41::vSq(float const*, float*, unsigned int) const {}
void QVLSSE41::vSq(double const*, double*, unsigned int) const {}
void QVLSSE41::vSwap(float*, float*, unsigned int) const {}
void QVLSSE41::vSwap(double*, double*, unsigned int) const {}
