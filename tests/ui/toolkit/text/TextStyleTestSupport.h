#pragma once

// What the text style, shaped text and paragraph tests share: the installed
// fonts copied into a temporary support folder (with temporary cache and
// configuration folders) before the first typeface is asked for, styles by
// font id, and a raster to draw into and probe.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkTextBlob.h"
#include "platform/canvas/text/FaceInstance.h"
#include "tests/platform/canvas/TextPixels.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/toolkit/text/WMKShapedText.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <string>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace text_style_test_support
{

using canvas_test_support::Raster;
using textsupport::centroidX;
using textsupport::ink;

using installed_fonts::installFonts;
using installed_fonts::useFolders;

/** A style of the font id, black on nothing, left-justified, no outline. */
inline juce::WMKTextStyle styleOf(int fontId, float size, int justification = 0)
{
    installFonts();
    return juce::WMKTextStyle(fontId, 0xff000000, justification, 0xff111111, 0, size);
}

inline juce::WMKShapedText shaped(std::string const& text, juce::WMKTextStyle const& style,
                                  SkPoint origin = SkPoint{ 0.0f, 0.0f })
{
    juce::WMKShapedText line;
    line.shape(text, style, origin);
    return line;
}

inline float advanceOf(std::string const& text, int fontId, float size)
{
    juce::WMKShapedText const line = shaped(text, styleOf(fontId, size));
    return line.bounds.width();
}

/** The runs of a line's blob, in order. */
inline std::vector<SkTextBlob::Iter::Run> runsOf(juce::WMKShapedText const& line)
{
    std::vector<SkTextBlob::Iter::Run> runs;
    if (line.blob == nullptr)
        return runs;
    SkTextBlob::Iter it(*line.blob);
    SkTextBlob::Iter::Run run;
    while (it.next(&run))
        runs.push_back(run);
    return runs;
}

/** Writes the raster as build/test-images/<name>.png. */
inline void savePng(Raster const& raster, std::string const& name)
{
    std::filesystem::path const folder(VARN_TEST_IMAGES_DIR);
    std::filesystem::create_directories(folder);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(raster.memory().data()),
                                                                   CAIRO_FORMAT_ARGB32, raster.width(), raster.height(),
                                                                   static_cast<int>(raster.rowBytes()));
    cairo_surface_write_to_png(surface, (folder / (name + ".png")).c_str());
    cairo_surface_destroy(surface);
}

/** The smallest box of pixels with any alpha in columns [x0, x1) (x1 < 0: to the right edge): left, top, right, bottom (exclusive); any false when none. */
struct InkBox
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
};

/** The smallest box around the pixels of `area` (x, y, width, height) for which isInk(x, y) holds. */
template <typename IsInk>
InkBox inkBoxWhere(int x0, int y0, int width, int height, IsInk const& isInk)
{
    InkBox box;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            if (isInk(x, y))
            {
                if (!box.any)
                    box = { x, y, x + 1, y + 1, true };
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

inline InkBox inkBox(Raster const& raster, int x0 = 0, int x1 = -1)
{
    if (x1 < 0)
        x1 = raster.width();
    return inkBoxWhere(x0, 0, x1 - x0, raster.height(), [&](int x, int y) { return raster.alpha(x, y) > 0; });
}

} // namespace text_style_test_support
