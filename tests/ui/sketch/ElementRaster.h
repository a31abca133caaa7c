#pragma once

// Renders one visual element into a raster image at a window scale, probes
// its pixels in the element's own points and saves the picture under
// VARN_TEST_IMAGES_DIR/elements/ to be looked at.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/sketch/QVLSketch.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace element_raster
{

/** The panel's backgrounds behind the elements in the saved pictures: light and dark scheme. */
constexpr SkColor kLightBackground = 0xFFF2F2F2;
constexpr SkColor kDarkBackground = 0xFF1E1E1E;

/**
    A raster image of width x height points at `scale` device pixels per
    point, cleared to `background` (transparent unless given).
*/
class ElementRaster
{
public:
    ElementRaster(float widthPoints, float heightPoints, float scale, SkColor background = SK_ColorTRANSPARENT)
        : mScale(scale), mWidth(static_cast<int>(std::ceil(widthPoints * scale))),
          mHeight(static_cast<int>(std::ceil(heightPoints * scale))),
          mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight)),
          mSurface(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(mWidth, mHeight), mPixels.data(),
                                               static_cast<std::size_t>(mWidth) * 4))
    {
        canvas()->drawColor(background, SkBlendMode::kSrc);
    }

    SkCanvas* canvas() { return mSurface->getCanvas(); }
    float scale() const { return mScale; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

    /**
        Renders every layer of the element afresh at this raster's scale (as
        the host does after a scale change: new surfaces, all layers redrawn)
        and composites them over the background.
    */
    void draw(QVLSketch& element)
    {
        element.releaseSurfaces();
        element.mLayersDirty = true;
        canvas()->save();
        canvas()->scale(mScale, mScale);
        element.render(canvas(), false);
        canvas()->restore();
        element.mLayersDirty = false;
    }

    /** Premultiplied red, green, blue and alpha of one device pixel; zeros outside the image. */
    std::array<int, 4> pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return {0, 0, 0, 0};
        auto const p = mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth)
                               + static_cast<std::size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff),
                static_cast<int>(p >> 24)};
    }

    /** The device pixel that covers the point (x, y) of the element. */
    std::array<int, 4> at(float x, float y) const
    {
        return pixel(static_cast<int>(std::floor(x * mScale)), static_cast<int>(std::floor(y * mScale)));
    }

    /** Alpha of the pixel covering (x, y): 0 where nothing was drawn on a transparent raster. */
    int alphaAt(float x, float y) const { return at(x, y)[3]; }

    /** The pixel covering (x, y) with its alpha divided out (0..255 per channel); alpha kept. */
    std::array<int, 4> unpremultipliedAt(float x, float y) const
    {
        auto p = at(x, y);
        if (p[3] == 0 || p[3] == 255)
            return p;
        for (int c = 0; c < 3; ++c)
            p[c] = std::min(255, static_cast<int>(std::lround(p[c] * 255.0 / p[3])));
        return p;
    }

    /** Writes VARN_TEST_IMAGES_DIR/elements/<name>@<scale>x.png. */
    void save(std::string const& name) const
    {
        juce::Image image(juce::Image::ARGB, mWidth, mHeight, false);
        {
            juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < mHeight; ++y)
                std::memcpy(data.getLinePointer(y), &mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth)],
                            static_cast<std::size_t>(mWidth) * 4);
        }
        std::filesystem::path const folder = std::filesystem::path(VARN_TEST_IMAGES_DIR) / "elements";
        std::filesystem::create_directories(folder);
        auto const file = folder / (name + "@" + std::to_string(static_cast<int>(mScale)) + "x.png");
        juce::File out(file.string());
        out.deleteFile();
        juce::FileOutputStream stream(out);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream)) << file;
    }

private:
    float mScale;
    int mWidth;
    int mHeight;
    std::vector<std::uint32_t> mPixels;
    sk_sp<SkSurface> mSurface;
};

/** The two window scales every drawing test renders at. */
constexpr std::array<float, 2> kWindowScales{1.0f, 2.0f};

} // namespace element_raster
