#include "TubeCurveData.h"

// Placeholder until the generated curves are committed.
const std::array<std::array<double, 8192>, 5> tubeCurveData{};
const std::array<double, 4752> preampCurve{};
