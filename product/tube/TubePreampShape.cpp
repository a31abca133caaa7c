/*
 * Replaces a block by its curve values, in double for the base rate and in float for the
 * oversampled path; x = -4 reads position 0 and x = 0 position 4095.
 */
#include "product/tube/TubePreampShape.h"

#include "vector/QVLSIMD.h"
#include "product/tube/TubeCurves.h"

namespace QVL0047AnalogTube
{

void lookUpPreampCurve(double const* curve, uint32_t curveLength, double* x, uint32_t n) noexcept
{
    vQVL_currentSIMD->vTabi(x, kTubeCurveScale, kTubeCurveCentre, curve, curveLength, x, n);
}

void lookUpPreampCurve(float const* curve, uint32_t curveLength, float* x, uint32_t n) noexcept
{
    vQVL_currentSIMD->vTabi(x, static_cast<float>(kTubeCurveScale), static_cast<float>(kTubeCurveCentre), curve,
                            curveLength, x, n);
}

} // namespace QVL0047AnalogTube
