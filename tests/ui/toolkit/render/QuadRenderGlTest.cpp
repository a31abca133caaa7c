// The quad renderer drawing textures into render targets: opacity, placement
// relative to the target, which way up CPU-uploaded and GL-rendered textures
// come out, and its uniform-location cache.

#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/render/SingleQuadRender.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quad_render_gl_test {

using namespace juce::gl;

namespace
{

using Rgba = std::array<int, 4>;

class QuadRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid()) << "no EGL surfaceless context";
        context = std::make_unique<juce::WMKRenderContext>();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override
    {
        if (context != nullptr)
            context->releaseGPUResources();
    }

    /** A w x h texture painted by `colour(x, y)` (RGBA, y from the top),
        uploaded as the 2-D layer lays pixels out: B, G, R, A, top row first. */
    template <typename Colour>
    std::shared_ptr<WMKTexture> painted(int w, int h, float x, float y, Colour colour)
    {
        auto texture = std::make_shared<WMKTexture>(w, h);
        std::vector<uint8_t> bgra;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
            {
                Rgba const c = colour(column, row);
                bgra.insert(bgra.end(), { static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[1]),
                                          static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[3]) });
            }
        texture->upload(bgra.data(), x, y);
        context->resources.push_back(texture);
        return texture;
    }

    std::shared_ptr<WMKRenderTarget> target(float w, float h, float x, float y)
    {
        auto made = WMKRenderTarget::create(w, h, { x, y });
        context->resources.push_back(made);
        return made;
    }

    static void clear(float r, float g, float b, float a)
    {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static Rgba rgba(gl_test::Pixels const& pixels, int x, int y)
    {
        auto const* p = pixels.at(x, y);
        return { p[0], p[1], p[2], p[3] };
    }

    static ::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance)
    {
        for (size_t i = 0; i < 4; ++i)
            if (std::abs(actual[i] - expected[i]) > tolerance)
                return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                     << ", " << actual[3] << ")";
        return ::testing::AssertionSuccess();
    }

    gl_test::GlTestContext gl;
    std::unique_ptr<juce::WMKRenderContext> context;
};

constexpr Rgba kRed { 255, 0, 0, 255 };
constexpr Rgba kGreen { 0, 255, 0, 255 };
constexpr Rgba kGrey { 160, 160, 160, 255 };
constexpr Rgba kClear { 0, 0, 0, 0 };

/** Red top rows, a green left column, grey elsewhere: shows up, down and
    mirroring at a glance. */
Rgba marker(int x, int y)
{
    if (y < 3)
        return kRed;
    if (x < 3)
        return kGreen;
    return kGrey;
}

} // namespace

TEST_F(QuadRenderTest, AlphaHalvesAllFourChannelsOfATexel)
{
    auto const into = target(16.0f, 16.0f, 0.0f, 0.0f);
    auto const texture = painted(16, 16, 0.0f, 0.0f, [](int, int) { return Rgba { 200, 100, 50, 255 }; });
    texture->alpha = 0.5f;
    context->pushRenderTarget(into.get());
    clear(0, 0, 0, 0);
    context->quadRenderer->draw(*texture);
    auto const read = gl_test::readPixels(0, 0, 16, 16);
    context->popRenderTarget();
    EXPECT_TRUE(near(rgba(read, 8, 8), { 100, 50, 25, 128 }, 1));
    EXPECT_TRUE(near(rgba(read, 0, 0), { 100, 50, 25, 128 }, 1));
}

TEST_F(QuadRenderTest, ATextureLandsRelativeToTheTargetsOffset)
{
    // The target covers surface pixels (100, 50) to (140, 80).
    auto const into = target(40.0f, 30.0f, 100.0f, 50.0f);
    auto const texture = painted(4, 4, 110.0f, 50.0f, [](int, int) { return kRed; });
    context->pushRenderTarget(into.get());
    clear(0, 0, 0, 0);
    context->quadRenderer->draw(*texture);
    auto const read = gl_test::readPixels(0, 0, 40, 30);
    context->popRenderTarget();
    struct Probe
    {
        int x, y;
        Rgba expected;
    };
    for (auto const& probe : { Probe { 10, 0, kRed }, Probe { 13, 3, kRed }, Probe { 9, 0, kClear },
                               Probe { 14, 0, kClear }, Probe { 10, 4, kClear } })
        EXPECT_EQ(rgba(read, probe.x, probe.y), probe.expected) << "at (" << probe.x << ", " << probe.y << ")";
}

TEST_F(QuadRenderTest, CpuUploadedAndRenderTargetTexturesBothShowUpright)
{
    WMKRenderTarget window(0, 256.0f, 256.0f);
    context->pushRenderTarget(&window);
    clear(0.2f, 0.2f, 0.2f, 1.0f);

    // Straight from CPU rows (top row first).
    auto const uploaded = painted(32, 24, 8.0f, 8.0f, marker);
    context->quadRenderer->draw(*uploaded);

    // Through a render target: the same picture drawn into it, then its
    // GL-rendered texture (first row at the bottom) drawn into the window.
    auto const into = target(32.0f, 24.0f, 56.0f, 8.0f);
    auto const inner = painted(32, 24, 56.0f, 8.0f, marker);
    context->pushRenderTarget(into.get());
    clear(0, 0, 0, 0);
    context->quadRenderer->draw(*inner);
    context->popRenderTarget();
    ASSERT_TRUE(into->texture->flipY);
    context->quadRenderer->draw(*into->texture);

    auto const frame = gl_test::readPixels(0, 256 - 40, 96, 40);
    context->popRenderTarget();
    gl_test::savePng("upright-cpu-and-target-textures", frame);

    for (int left : { 8, 56 })
    {
        SCOPED_TRACE(left == 8 ? "uploaded from CPU rows" : "render target's texture");
        EXPECT_EQ(rgba(frame, left + 16, 8), kRed) << "top row";
        EXPECT_EQ(rgba(frame, left + 16, 10), kRed);
        EXPECT_EQ(rgba(frame, left + 1, 20), kGreen) << "left column";
        EXPECT_EQ(rgba(frame, left + 30, 30), kGrey) << "bottom right";
        EXPECT_EQ(rgba(frame, left + 16, 7), (Rgba { 51, 51, 51, 255 })) << "above the texture";
    }
}

TEST_F(QuadRenderTest, ASecondUniformLookupOfANameIsServedFromTheCache)
{
    auto& shader = *context->quadRenderer->shader;
    auto const loc = glGetUniformLocation(shader.program, "Loc");
    EXPECT_EQ(shader.getUniformLocation("Loc"), loc);
    EXPECT_EQ(shader.uniformLocations[0], loc);
    EXPECT_EQ(shader.uniformLocations[4], glGetUniformLocation(shader.program, "ExtraAlpha"));

    // A name GL does not know is cached as -1 as well; a poisoned cache
    // entry shows that the second lookup never asks GL.
    EXPECT_EQ(shader.getUniformLocation("texSampler"), glGetUniformLocation(shader.program, "texSampler"));
    EXPECT_EQ(shader.getUniformLocation("NoSuchUniform"), -1);
    ASSERT_EQ(shader.uniformCache.count("NoSuchUniform"), 1u);
    shader.uniformCache["NoSuchUniform"] = 77;
    shader.uniformCache["Loc"] = 78;
    EXPECT_EQ(shader.getUniformLocation("NoSuchUniform"), 77);
    EXPECT_EQ(shader.getUniformLocation("Loc"), 78);
}

} // namespace quad_render_gl_test
