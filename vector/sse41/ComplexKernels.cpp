// Not yet written: empty bodies keep the kernel set linkable.
#include "QVLSSE41.h"

void QVLSSE41::vComplexToReal(float const*, float*, float*, unsigned int) const {}
void QVLSSE41::vComplexToReal(double const*, double*, double*, unsigned int) const {}
void QVLSSE41::vComplexToReal(QVLComplex<float> const*, float*, float*, unsigned int) const {}
void QVLSSE41::vComplexToReal(QVLComplex<double> const*, double*, double*, unsigned int) const {}
void QVLSSE41::zvAdd(float const*, float const*, float const*, float const*, float*, float*, unsigned int) const {}
void QVLSSE41::zvAdd(double const*, double const*, double const*, double const*, double*, double*, unsigned int) const {}
void QVLSSE41::zvMul(QVLComplex<float> const*, QVLComplex<float> const*, QVLComplex<float>*, unsigned int) const {}
void QVLSSE41::zvMul(QVLComplex<double> const*, QVLComplex<double> const*, QVLComplex<double>*, unsigned int) const {}
void QVLSSE41::zvMul(QVLSplitComplex<float> const*, QVLSplitComplex<float> const*, QVLSplitComplex<float> const*, unsigned int) const {}
void QVLSSE41::zvMul(QVLSplitComplex<double> const*, QVLSplitComplex<double> const*, QVLSplitComplex<double> const*, unsigned int) const {}
void QVLSSE41::zvMul(QVLSplitComplex<float>*, QVLSplitComplex<float> const*, unsigned int) const {}
void QVLSSE41::zvMul(QVLSplitComplex<double>*, QVLSplitComplex<double> const*, unsigned int) const {}
void QVLSSE41::zvMulAdd(QVLComplex<float> const*, QVLComplex<float> const*, QVLComplex<float>*, unsigned int) const {}
void QVLSSE41::zvMulAdd(QVLComplex<double> const*, QVLComplex<double> const*, QVLComplex<double>*, unsigned int) const {}
void QVLSSE41::zvMulAdd(float const*, float const*, float const*, float const*, float*, float*, unsigned int) const {}
void QVLSSE41::zvMulAdd(double const*, double const*, double const*, double const*, double*, double*, unsigned int) const {}
void QVLSSE41::zvMulAdd2(float const*, float const*, float const*, float const*, float const*, float const*, float*, float*, float*, float*, unsigned int) const {}
void QVLSSE41::zvMulAdd2(double const*, double const*, double const*, double const*, double const*, double const*, double*, double*, double*, double*, unsigned int) const {}
