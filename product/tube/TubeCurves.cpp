/*
 * Builds four of the nine shaping curves from cubic coefficients at compile time and lists them
 * after the five data curves in one pointer table. A voicing's curve is picked by its index there,
 * so the order of the entries matters.
 */
#include "product/tube/TubeCurves.h"

#include "product/tables/TubeCurveData.h"

#include <cstddef>

namespace
{

struct Cubic
{
    double a;
    double b;
};

// Coefficients of curves 5 to 8.
constexpr std::array<Cubic, 4> kFormulaCurves{{
    {0.041787987529139, -0.014664464250884},
    {-0.0425003477332914, -0.0200093969726332},
    {0.02, -0.00314610864856264},
    {-0.15, 0.0},
}};

// Beyond |x| = 1 the curve goes on as a straight line, which keeps value and slope continuous.
// With a = -0.15, b = 0 and x = 2 this gives -0.15 - 0.3 = -0.45, where the parabola would reach
// -0.6.
constexpr double formula(double a, double b, double x)
{
    auto inner = [a, b](double t) { return a * t * t + b * t * t * t; };
    auto slope = [a, b](double t) { return 2.0 * a * t + 3.0 * b * t * t; };
    if (x > 1.0)
        return inner(1.0) + slope(1.0) * (x - 1.0);
    if (x < -1.0)
        return inner(-1.0) + slope(-1.0) * (x + 1.0);
    return inner(x);
}

using Curve = std::array<double, kTubeCurveLength>;

constexpr std::array<Curve, 4> buildFormulaCurves()
{
    std::array<Curve, 4> curves{};
    for (std::size_t c = 0; c < curves.size(); ++c)
    {
        for (uint32_t i = 0; i < kTubeCurveUsedPoints; ++i)
        {
            double const x = (static_cast<double>(i) - kTubeCurveCentre) / kTubeCurveScale;
            curves[c][i] = formula(kFormulaCurves[c].a, kFormulaCurves[c].b, x);
        }
        curves[c][kTubeCurveUsedPoints] = 0.0;
    }
    return curves;
}

// Computed by the compiler, so the curves are constants like the data curves
// and nothing depends on the order of static initialisation.
constexpr std::array<Curve, 4> kFormulaCurveTables = buildFormulaCurves();

} // namespace

// constinit rejects any entry that would need run-time initialisation, so static constructors
// elsewhere can already read the table.
constinit const std::array<double const*, 9> tubeCurves{
    tubeCurveData[0].data(),        tubeCurveData[1].data(),        tubeCurveData[2].data(),
    tubeCurveData[3].data(),        tubeCurveData[4].data(),        kFormulaCurveTables[0].data(),
    kFormulaCurveTables[1].data(),  kFormulaCurveTables[2].data(),  kFormulaCurveTables[3].data(),
};
