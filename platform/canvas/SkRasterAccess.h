/*
 * Gives the canvas one place to read the private state of shaders, filters, path effects and
 * images. Scalars, points and colours come back as copies, while the vectors are references into
 * the object read.
 */
#pragma once

// What the canvas reads from the immutable effect and image objects.

#include "platform/canvas/SkImage.h"
#include "platform/canvas/SkImageFilter.h"
#include "platform/canvas/SkMaskFilter.h"
#include "platform/canvas/SkPathEffect.h"
#include "platform/canvas/SkShader.h"

class SkRasterAccess {
public:
    struct Gradient {
        SkPoint start;
        SkPoint end;
        // Refers to the shader's own vector, so a Gradient must not outlive its shader.
        const std::vector<SkColor4f>& colors;
        const std::vector<SkScalar>& positions;
    };
    static Gradient GradientOf(const SkShader& s) { return {s.fStart, s.fEnd, s.fColors, s.fPositions}; }

    // Reaches the private virtual through the base class's friendship, so each effect's override
    // runs without befriending this class itself.
    static void FilterPath(const SkPathEffect& e, SkPath* dst, const SkPath& src, SkScalar resScale)
    {
        e.filterPath(dst, src, resScale);
    }

    static SkScalar BlurSigma(const SkMaskFilter& f) { return f.fSigma; }
    static bool BlurRespectsTransform(const SkMaskFilter& f) { return f.fRespectCTM; }

    struct Shadow {
        SkScalar dx, dy, sigmaX, sigmaY;
        SkColor color;
    };
    static Shadow ShadowOf(const SkImageFilter& f) { return {f.fDx, f.fDy, f.fSigmaX, f.fSigmaY, f.fColor}; }

    static const std::vector<uint32_t>& Pixels(const SkImage& image) { return image.fPixels; }
};
