#pragma once

// Probes of a read-back frame: a pixel as a colour, and whether it lies near
// an expected one, channel by channel.

#include "tests/ui/toolkit/render/GlTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace gl_test
{

inline int channelOf(std::uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xffu);
}

/** The pixel as 0xffRRGGBB (the framebuffer is opaque). */
inline std::uint32_t argbAt(Pixels const& pixels, int x, int y)
{
    auto const* p = pixels.at(x, y);
    return 0xff000000u | (std::uint32_t{ p[0] } << 16) | (std::uint32_t{ p[1] } << 8) | std::uint32_t{ p[2] };
}

/** Whether red, green and blue are each within tolerance. */
inline bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : { 16, 8, 0 })
        if (std::abs(channelOf(a, shift) - channelOf(b, shift)) > tolerance)
            return false;
    return true;
}

inline ::testing::AssertionResult colourNear(Pixels const& pixels, juce::Point<int> at, std::uint32_t expected,
                                             int tolerance = 3)
{
    auto const actual = argbAt(pixels, at.x, at.y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << at.x << ", " << at.y << ") is 0x" << std::hex << actual
                                         << ", expected 0x" << expected;
}

} // namespace gl_test
