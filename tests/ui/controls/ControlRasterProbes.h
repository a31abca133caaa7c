#pragma once

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

/** Pixel probes of control painters' rasters: unpremultiplied colours compared per channel. */
namespace control_raster_probes
{

using text_style_test_support::Raster;

/** An unpremultiplied pixel as 0xAARRGGBB. */
inline std::uint32_t argb(Raster const& raster, int x, int y)
{
    auto const p = raster.at(x, y);
    if (p.a == 0)
        return 0;
    auto const channel = [&](int v) { return static_cast<std::uint32_t>(std::min(255, (v * 255 + p.a / 2) / p.a)); };
    return static_cast<std::uint32_t>(p.a) << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b);
}

/** Each channel within 3 of the expected one. */
inline ::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift : {24, 16, 8, 0})
        if (std::abs(static_cast<int>((actual >> shift) & 0xffu) - static_cast<int>((expected >> shift) & 0xffu)) > 3)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    return ::testing::AssertionSuccess();
}

/** A control painter's paint at a scale, into a transparent raster of its record's size times the scale. */
template <typename ControlPainter>
Raster paintScaled(ControlPainter& painter, int scale)
{
    auto const& bounds = painter.mDefinition->bounds;
    Raster raster(static_cast<int>(bounds.width) * scale, static_cast<int>(bounds.height) * scale);
    raster.canvas()->scale(static_cast<float>(scale), static_cast<float>(scale));
    painter.paint(raster.canvas());
    return raster;
}

} // namespace control_raster_probes
