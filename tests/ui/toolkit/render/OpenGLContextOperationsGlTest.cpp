// The toolkit's OpenGL context on a JUCE window: resolving the multisampling
// entry points, making the multisampled framebuffer, and drawing the bound
// texture with an offset.

#include "tests/ui/toolkit/render/JuceGlWindow.h"
#include "ui/toolkit/render/SingleQuadRender.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace open_gl_context_operations_gl_test {

using namespace juce::gl;
using gl_test::integer;

namespace
{

// Every GL case follows one pattern: it sets hooks on window.context, hands its GL work to
// window.run as a lambda that writes into locals declared outside it, and asserts on those locals
// afterwards. The cases therefore rely on run having finished the lambda when it returns.
// Googletest builds a new fixture for each case, so a replaced hook never carries over into the
// next one.
class OpenGLContextOperationsTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no case runs against an
    // invalid window.
    void SetUp() override { ASSERT_TRUE(window.valid()) << "no GL context on a window of the test display"; }

    // The cases that draw into this window repeat its size as literals, 160 and 120; change them
    // together.
    gl_test::JuceGlWindow window { 160, 120 };
};

} // namespace

TEST_F(OpenGLContextOperationsTest, TheContextIsAttachedWithShaders)
{
    // A JUCE context has a target component only while it is attached to one.
    EXPECT_NE(window.context.getTargetComponent(), nullptr);
    EXPECT_TRUE(window.context.areShadersAvailable());
}


namespace
{

// Kept outside the function because countingLookup is a plain function and cannot capture. The
// case zeroes it before use.
int lookups = 0;
void* countingLookup(char const* name)
{
    ++lookups;
    return juce::WMKOpenGLContext::loadedEntryPoint(name);
}
// Only this one name fails to resolve, so the case can show that the blit entry point is still
// found on its own.
void* lookupWithoutMultisampleTextures(char const* name)
{
    return std::strcmp(name, "glTexImage2DMultisample") == 0 ? nullptr : juce::WMKOpenGLContext::loadedEntryPoint(name);
}
// Lies below the 4 samples a target asks for by default, so the limit visibly changes the count.
GLint twoSamplesAtMost()
{
    return 2;
}

// Records the sample count each multisampled allocation asks for, then
// forwards (llvmpipe rounds 2 up to its one multisample count, 4).
juce::WMKOpenGLContext::TexImage2DMultisampleFunction driverTexImage2DMultisample = nullptr;
// No allocation can ask for -1 samples, so this value means the recorder was not reached.
GLsizei askedSamples = -1;
// driverTexImage2DMultisample must be set before this function is installed, otherwise the
// forwarding call goes through a null pointer.
void KHRONOS_APIENTRY recordingTexImage2DMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                                     GLsizei height, GLboolean fixed)
{
    askedSamples = samples;
    driverTexImage2DMultisample(target, samples, format, width, height, fixed);
}

// Needs a current context. The result stays -1 if the query writes nothing, and the multisample
// binding is 0 afterwards.
GLint samplesOf(GLuint texture)
{
    GLint samples = -1;
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    return samples;
}

} // namespace

TEST_F(OpenGLContextOperationsTest, LoadExtensionsResolvesEachEntryPointOnce)
{
    auto& context = window.context;
    context.entryPointLookup = countingLookup;
    lookups = 0;
    window.run([&] {
        context.loadExtensions();
        context.loadExtensions();
    });
    // One lookup for each of the two entry points. Had the second loadExtensions looked them up
    // again, the count would be 4.
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(reinterpret_cast<void*>(context.texImage2DMultisample), reinterpret_cast<void*>(juce::gl::glTexImage2DMultisample));
    EXPECT_EQ(reinterpret_cast<void*>(context.blitFramebuffer), reinterpret_cast<void*>(juce::gl::glBlitFramebuffer));
    // Two null pointers would also pass the comparison above, so null is ruled out separately.
    EXPECT_NE(context.texImage2DMultisample, nullptr);
    EXPECT_TRUE(context.hasMultisampling());
}

TEST_F(OpenGLContextOperationsTest, TheMultisampleTargetTakesAtMostTheMaximumSamplesAndIsRemadeOnResize)
{
    auto& context = window.context;
    context.maxSamplesQuery = twoSamplesAtMost;
    juce::WMKOpenGLContext::MultisampleTarget target;
    askedSamples = -1;
    bool made = false, remade = false, oldTextureGone = false, oldFramebufferGone = false;
    GLint samples = 0, driverMaximum = 0;
    GLenum status = 0;
    window.run([&] {
        context.loadExtensions();
        // The order matters: loadExtensions fills the pointer, it is saved, and only then
        // replaced. Saving it after the replacement would make the recorder call itself without
        // end.
        driverTexImage2DMultisample = context.texImage2DMultisample;
        context.texImage2DMultisample = recordingTexImage2DMultisample;
        // Asks the driver directly, past the hook set on this context. With a driver maximum of at
        // least 4, an asked count of 2 can only come from the hook: the smaller of 4 and 2.
        driverMaximum = juce::WMKOpenGLContext::queriedMaxSamples();
        made = juce::WMKOpenGLContext::createMultisampleTarget(target, context, 64, 48);
        samples = samplesOf(target.texture);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The second call overwrites the names in target, so the old ones are copied first.
        auto const oldTexture = target.texture;
        auto const oldFramebuffer = target.framebuffer;
        remade = juce::WMKOpenGLContext::createMultisampleTarget(target, context, 32, 16);
        // The name must both differ from the new one and no longer exist, so a number that is
        // simply handed out again does not count as gone.
        oldTextureGone = oldTexture != target.texture && ! glIsTexture(oldTexture);
        oldFramebufferGone = oldFramebuffer != target.framebuffer && ! glIsFramebuffer(oldFramebuffer);
        // The names are deleted here, inside run; after it only the plain size and sample fields
        // of target are read.
        glDeleteTextures(1, &target.texture);
        glDeleteFramebuffers(1, &target.framebuffer);
    });
    EXPECT_EQ(target.samples, 4) << "the request stays as asked";
    ASSERT_GE(driverMaximum, 4) << "the driver itself would give 4";
    EXPECT_TRUE(made);
    EXPECT_EQ(askedSamples, 2);
    EXPECT_GE(samples, 2) << "the driver may round a count up";
    EXPECT_EQ(status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_TRUE(remade);
    EXPECT_TRUE(oldTextureGone);
    EXPECT_TRUE(oldFramebufferGone);
    EXPECT_EQ(target.width, 32u);
    EXPECT_EQ(target.height, 16u);
}

TEST_F(OpenGLContextOperationsTest, WithoutTheMultisampleEntryPointThereIsNoTargetAndFramesStillRender)
{
    auto& context = window.context;
    context.entryPointLookup = lookupWithoutMultisampleTextures;
    juce::WMKOpenGLContext::MultisampleTarget target;
    target.width = 7; // left from an earlier size
    // Starts as true, so the false expected below must come from the call.
    bool made = true;
    gl_test::Pixels frame;
    window.run([&] {
        context.loadExtensions();
        made = juce::WMKOpenGLContext::createMultisampleTarget(target, context, 64, 48);
        // The frame goes straight into the window's framebuffer.
        juce::WMKRenderContext render;
        WMKRenderTarget windowTarget(0, 160.0f, 120.0f);
        render.pushRenderTarget(&windowTarget);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        WMKTexture white(10, 10);
        std::vector<uint8_t> const pixels(10 * 10 * 4, 255);
        // The 10 x 10 quad covers x 20 to 29 and y 30 to 39, so (25, 35) lies inside it and (5, 5)
        // shows only the clear colour, 0.2 * 255 = 51.
        white.upload(pixels.data(), 20.0f, 30.0f);
        render.quadRenderer->draw(white);
        frame = gl_test::readPixels(0, 0, 160, 120);
        render.popRenderTarget();
        // Destroying these objects makes no GL call, so their GL names have to be released
        // explicitly while the context is current.
        white.releaseGPUResources();
        render.releaseGPUResources();
    });
    EXPECT_EQ(context.texImage2DMultisample, nullptr);
    EXPECT_NE(context.blitFramebuffer, nullptr);
    EXPECT_FALSE(context.hasMultisampling());
    EXPECT_FALSE(made);
    EXPECT_EQ(target.texture, 0u);
    EXPECT_EQ(target.framebuffer, 0u);
    EXPECT_EQ(target.width, 0u);
    EXPECT_EQ(target.height, 0u);
    EXPECT_EQ(frame.at(25, 35)[0], 255);
    EXPECT_EQ(frame.at(5, 5)[0], 51);
}

TEST_F(OpenGLContextOperationsTest, CopyTextureOffsetWithNoContextSizeChangesNoStateAndASecondCallReusesItsProgram)
{
    // The defaulted comparison covers every field, so a field added here is checked as soon as
    // read fills it.
    struct State
    {
        GLboolean blend, depth;
        GLint source, destination, program, arrayBuffer, vertexArray;
        bool operator==(State const&) const = default;
    };
    auto const read = [] {
        State s {};
        s.blend = glIsEnabled(GL_BLEND);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        s.source = integer(GL_BLEND_SRC_RGB);
        s.destination = integer(GL_BLEND_DST_RGB);
        s.program = integer(GL_CURRENT_PROGRAM);
        s.arrayBuffer = integer(GL_ARRAY_BUFFER_BINDING);
        s.vertexArray = integer(GL_VERTEX_ARRAY_BINDING);
        return s;
    };
    State before {}, afterNoWidth {}, afterNoHeight {}, afterDrawing {};
    juce::ReferenceCountedObject* firstProgram = nullptr;
    juce::ReferenceCountedObject* secondProgram = nullptr;
    window.run([&] {
        SingleQuadRender quad;
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The state set up here differs on purpose from what a draw leaves behind: a program and a
        // buffer are bound, blending is off and its function is another one. A call that touched
        // any of these would show up in the comparison.
        glUseProgram(quad.shader->program);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
        glEnable(GL_DEPTH_TEST);
        before = read();
        juce::Rectangle<int> const area(0, 0, 16, 16);
        // Width and height are zeroed in separate calls, so each must stop the draw by itself.
        window.context.copyTextureOffset(area, area, 0, 120, 0.0f, 0.0f);
        afterNoWidth = read();
        window.context.copyTextureOffset(area, area, 160, 0, 0.0f, 0.0f);
        afterNoHeight = read();
        window.context.copyTextureOffset(area, area, 160, 120, 0.0f, 0.0f);
        afterDrawing = read();
        // The context keeps the program as an associated object under this name. Getting the same
        // pointer after the second draw shows that it was not built again.
        firstProgram = window.context.getAssociatedObject("juceGLComponentOverlayOffsetShader");
        window.context.copyTextureOffset(area, area, 160, 120, 0.0f, 0.0f);
        secondProgram = window.context.getAssociatedObject("juceGLComponentOverlayOffsetShader");
        glDisable(GL_DEPTH_TEST);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        quad.releaseBuffers();
    });
    EXPECT_TRUE(before == afterNoWidth);
    EXPECT_TRUE(before == afterNoHeight);
    // The probe sees a real draw: blending on with the premultiplied
    // function, depth test as before, no program and no buffer left bound.
    EXPECT_TRUE(afterDrawing.blend);
    EXPECT_TRUE(afterDrawing.depth);
    EXPECT_EQ(afterDrawing.source, static_cast<GLint>(GL_ONE));
    EXPECT_EQ(afterDrawing.destination, static_cast<GLint>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(afterDrawing.program, 0);
    EXPECT_EQ(afterDrawing.arrayBuffer, 0);
    // Without this check, two failed lookups would compare equal below.
    EXPECT_NE(firstProgram, nullptr);
    EXPECT_EQ(secondProgram, firstProgram);
}

TEST_F(OpenGLContextOperationsTest, AnOffsetMovesTheImageByTextureSizesAndRowsAreTakenBottomUp)
{
    // 16 x 8 texels: left half red, right half blue, and the first two rows
    // (the bottom ones for GL) green.
    std::vector<uint8_t> bgra;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
        {
            // Bytes run blue, green, red, alpha, so { 0, 0, 255, 255 } is red. The row is tested
            // first, which makes the green band span both halves.
            std::array<uint8_t, 4> const pixel = row < 2 ? std::array<uint8_t, 4> { 0, 255, 0, 255 }
                                                 : column < 8 ? std::array<uint8_t, 4> { 0, 0, 255, 255 }
                                                              : std::array<uint8_t, 4> { 255, 0, 0, 255 };
            bgra.insert(bgra.end(), pixel.begin(), pixel.end());
        }
    gl_test::Pixels plain, shifted;
    window.run([&] {
        // Four times the texture's size each way, so a texel covers 4 x 4 pixels and the two green
        // rows fill the bottom 8 pixel rows, y 24 to 31.
        auto const into = WMKRenderTarget::create(64.0f, 32.0f, {});
        WMKTexture texture(16, 8);
        texture.upload(bgra.data(), 0.0f, 0.0f);
        glBindFramebuffer(GL_FRAMEBUFFER, into->framebuffer);
        glViewport(0, 0, 64, 32);
        glActiveTexture(GL_TEXTURE0);
        juce::Rectangle<int> const area(0, 0, 64, 32);
        for (auto* pixels : { &plain, &shifted })
        {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            // Bound again in each pass, so that the second draw does not depend on the binding the
            // first one left.
            glBindTexture(GL_TEXTURE_2D, texture.textureId);
            window.context.copyTextureOffset(area, area, 64, 32, pixels == &plain ? 0.0f : 0.25f, 0.0f);
            *pixels = gl_test::readPixels(0, 0, 64, 32);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        texture.releaseGPUResources();
        into->releaseGPUResources();
    });
    gl_test::Pixels both;
    both.width = 64;
    // 32 plain rows, a gap of 2 empty ones and 32 shifted rows; the resize to 34 rows adds the
    // gap.
    both.height = 66;
    both.rgba = plain.rgba;
    both.rgba.resize(64 * 34 * 4, 0);
    both.rgba.insert(both.rgba.end(), shifted.rgba.begin(), shifted.rgba.end());
    gl_test::savePng("copy-texture-offset-plain-then-quarter-right", both);

    // Pixels read back are in RGBA order, unlike the uploaded bytes, so index 0 is red and index 2
    // is blue.
    auto const red = [](gl_test::Pixels const& p, int x, int y) { return p.at(x, y)[0] == 255 && p.at(x, y)[2] == 0; };
    auto const blue = [](gl_test::Pixels const& p, int x, int y) { return p.at(x, y)[2] == 255 && p.at(x, y)[0] == 0; };
    auto const green = [](gl_test::Pixels const& p, int x, int y) { return p.at(x, y)[1] == 255; };
    // The probes sit 4 pixels, one texel, either side of the edge at x 32, far enough that
    // filtering between texels cannot mix the colours.
    EXPECT_TRUE(red(plain, 28, 4));
    EXPECT_TRUE(blue(plain, 36, 4));
    EXPECT_TRUE(green(plain, 20, 30)) << "the first row is at the bottom";
    EXPECT_FALSE(green(plain, 20, 2));
    // A quarter of 64 pixels: the edge moves from x 32 to x 48.
    EXPECT_TRUE(red(shifted, 44, 4));
    EXPECT_TRUE(blue(shifted, 52, 4));
    // This pixel samples 16 pixels further left, at x -12, outside the image. Clamping repeats the
    // red edge column; wrapping round would give blue from x 52.
    EXPECT_TRUE(red(shifted, 4, 4)) << "clamped at the left edge";
    EXPECT_TRUE(green(shifted, 52, 30));
}

} // namespace open_gl_context_operations_gl_test
