#pragma once

// Read access to a path's stored verbs, points and conic weights, for the
// layer's own rasterising, measuring and effect code.

#include "platform/canvas/SkPath.h"

#include <vector>

class SkPathPriv {
public:
    static const std::vector<uint8_t>& Verbs(const SkPath& path) { return path.fVerbs; }
    static const std::vector<SkPoint>& Points(const SkPath& path) { return path.fPoints; }
    static const std::vector<SkScalar>& Weights(const SkPath& path) { return path.fWeights; }

    // Number of points a verb adds (the close verb adds none).
    static int PointsForVerb(SkPathVerb verb)
    {
        switch (verb) {
        case SkPathVerb::kMove:
        case SkPathVerb::kLine: return 1;
        case SkPathVerb::kQuad:
        case SkPathVerb::kConic: return 2;
        case SkPathVerb::kCubic: return 3;
        case SkPathVerb::kClose: return 0;
        }
        return 0;
    }
};
