#pragma once

// Changes a layer's pixels when the layer is restored: a drop shadow
// (SkImageFilters::DropShadow).

#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkRefCnt.h"

class SkRasterAccess;

class SkImageFilter final : public SkRefCnt {
private:
    friend class SkRasterAccess;
    friend class SkImageFilters;

    SkImageFilter(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY, SkColor color)
        : fDx(dx), fDy(dy), fSigmaX(sigmaX), fSigmaY(sigmaY), fColor(color)
    {
    }

    SkScalar fDx;
    SkScalar fDy;
    SkScalar fSigmaX;
    SkScalar fSigmaY;
    SkColor fColor;
};
