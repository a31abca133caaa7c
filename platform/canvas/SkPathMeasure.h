#pragma once

// Measures the length of a path's first contour with a length.

#include "platform/canvas/SkPath.h"

class SkPathMeasure {
public:
    // forceClosed measures an open contour as if closed; resScale is how
    // many device pixels one local unit spans.
    SkPathMeasure(const SkPath& path, bool forceClosed, SkScalar resScale = 1);

    // The length along the curves of the first contour that has one, 0 when none has.
    SkScalar getLength() const { return fLength; }

private:
    SkScalar fLength = 0;
};
