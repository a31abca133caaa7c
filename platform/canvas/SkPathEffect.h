#pragma once

// Changes a path's outline before it is stroked or filled: dashing
// (SkDashPathEffect) or roughening (SkDiscretePathEffect).

#include "platform/canvas/SkPath.h"
#include "platform/canvas/SkRefCnt.h"

class SkRasterAccess;

class SkPathEffect : public SkRefCnt {
protected:
    SkPathEffect() = default;

private:
    friend class SkRasterAccess;

    // Writes the changed outline of `src` into `dst`; resScale is how many
    // device pixels one local unit spans, for the precision of curves.
    virtual void filterPath(SkPath* dst, const SkPath& src, SkScalar resScale) const = 0;
};
