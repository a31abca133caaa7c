#pragma once

// Changes a drawing's coverage before it is coloured: a Gaussian blur.

#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkTypes.h"

class SkRasterAccess;

enum SkBlurStyle {
    kNormal_SkBlurStyle,   // blurs inside and outside
};

class SkMaskFilter final : public SkRefCnt {
public:
    // A blur of standard deviation `sigma`. With respectCTM the sigma is in
    // local units and scales with the canvas transform; otherwise it is in
    // device pixels. Null for a sigma that is not positive and finite.
    static sk_sp<SkMaskFilter> MakeBlur(SkBlurStyle style, SkScalar sigma, bool respectCTM = true);

private:
    friend class SkRasterAccess;

    SkMaskFilter(SkScalar sigma, bool respectCTM) : fSigma(sigma), fRespectCTM(respectCTM) {}

    SkScalar fSigma;
    bool fRespectCTM;
};
