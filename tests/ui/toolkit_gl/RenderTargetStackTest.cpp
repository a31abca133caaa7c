// The render context's stack of render targets, its resource sweep and the
// GL objects of textures and render targets, on a real (software) context.

#include "tests/ui/toolkit_gl/GlTestContext.h"
#include "ui/toolkit/WMKGLBindingSaver.h"
#include "ui/toolkit/WMKRenderContext.h"
#include "ui/toolkit/WMKRenderTarget.h"
#include "ui/toolkit/WMKTexture.h"

#include <gtest/gtest.h>

#include <memory>

namespace render_target_stack_test {

using namespace juce::gl;

namespace
{

class RenderTargetStackTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(gl.valid()) << "no EGL surfaceless context"; }

    static GLint integer(GLenum query)
    {
        // A failed query leaves the value alone, and -1 cannot be mistaken for framebuffer 0.
        GLint value = -1;
        glGetIntegerv(query, &value);
        return value;
    }

    gl_test::GlTestContext gl;
};

} // namespace

// The window target, with framebuffer 0, goes on the stack first, so that popping the 40 x 30
// target has something to bind again. The second pop takes off the window target too.
TEST_F(RenderTargetStackTest, PushBindsTheTargetsFramebufferAndViewport)
{
    juce::WMKRenderContext context;
    auto const target = WMKRenderTarget::create(40.0f, 30.0f, { 100.0f, 50.0f });
    WMKRenderTarget window(0, 256.0f, 256.0f);
    context.pushRenderTarget(&window);
    context.pushRenderTarget(target.get());
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target->framebuffer));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
    EXPECT_EQ(context.quadRenderer->viewportWidth, 40u);
    EXPECT_FLOAT_EQ(context.quadRenderer->offset.x, 100.0f);
    context.popRenderTarget();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    context.popRenderTarget();
    // The target's GL objects are released while the context still exists: gl is a member of the
    // fixture and outlives the test body.
    target->releaseGPUResources();
}

} // namespace render_target_stack_test
