// The render context's stack of render targets, its sweep of orphaned
// resources, the binding saver and the GL objects of textures and render
// targets, on a real (software) GL context.

#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/render/WMKGLBindingSaver.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace render_target_stack_gl_test {

using namespace juce::gl;
using gl_test::integer;

namespace
{

// Runs the render context, its targets, textures and the binding saver on a live GL context and
// judges them mostly by asking GL: bindings, viewport, object names and, in one case, pixels. A
// push binds a target and a pop rebinds the one below, unless that entry is null; the pop that
// empties the stack gives the host's bindings back and deletes orphaned resources. A target on
// framebuffer 0, 256 by 256, plays the window. GL objects need a current context to be deleted, so
// the cases release theirs before the fixture's context goes away.
class RenderTargetStackTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the cases can call GL without
    // checking the context again.
    void SetUp() override { ASSERT_TRUE(gl.valid()) << "no EGL surfaceless context"; }

    static std::array<GLint, 4> viewport()
    {
        // GL writes four integers here: x, y, width and height.
        std::array<GLint, 4> v {};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }

    /** A texture of one colour given as B, G, R, A bytes (the 2-D layer's layout). */
    static std::shared_ptr<WMKTexture> solid(int w, int h, std::array<uint8_t, 4> bgra, float x, float y)
    {
        auto texture = std::make_shared<WMKTexture>(w, h);
        // Four bytes per pixel, so 8 by 8 gives 256 bytes; the loop below steps by whole pixels
        // and ends exactly at the end.
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::copy(bgra.begin(), bgra.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i));
        texture->upload(pixels.data(), x, y);
        // No render context knows this texture yet: a case has to put it into resources for a
        // sweep or release to reach it.
        return texture;
    }

    // A member, so it is built before SetUp and outlives the locals of each test body.
    gl_test::GlTestContext gl;
};

} // namespace

TEST_F(RenderTargetStackTest, PushesBindTheTargetAndTheLastPopGivesTheHostsBindingsBack)
{
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    // A name other than 0, so that giving the binding back can be told from merely resetting it.
    // The render context and the target are created after this, and neither may end up as the
    // texture given back.
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    {
        juce::WMKRenderContext context;
        auto const target = WMKRenderTarget::create(40.0f, 30.0f, { 100.0f, 50.0f });
        WMKRenderTarget window(0, 256.0f, 256.0f);
        context.pushRenderTarget(&window);
        context.pushRenderTarget(target.get());
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target->framebuffer));
        EXPECT_EQ(viewport(), (std::array<GLint, 4> { 0, 0, 40, 30 }));
        // The quad renderer follows the stack too. With the offset at (100, 50), a quad at surface
        // position (110, 50) lands at (10, 0) in the target.
        EXPECT_EQ(context.quadRenderer->viewportWidth, 40u);
        EXPECT_EQ(context.quadRenderer->viewportHeight, 30u);
        EXPECT_FLOAT_EQ(context.quadRenderer->offset.x, 100.0f);
        EXPECT_FLOAT_EQ(context.quadRenderer->offset.y, 50.0f);

        // Drawing binds other textures and vertex arrays.
        context.quadRenderer->draw(*target->texture);
        context.popRenderTarget();
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(viewport(), (std::array<GLint, 4> { 0, 0, 256, 256 }));
        EXPECT_EQ(context.quadRenderer->viewportWidth, 256u);
        EXPECT_FLOAT_EQ(context.quadRenderer->offset.x, 0.0f);
        // Disturbs the texture and vertex array bindings just before the last pop; without a
        // restore, the checks below would find these two instead of the host's.
        glBindTexture(GL_TEXTURE_2D, target->texture->textureId);
        glBindVertexArray(context.quadRenderer->vertexArray);
        context.popRenderTarget();
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(hostTexture));
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(gl.hostVertexArray));
        // The saved values are used up, so a later frame cannot give back outdated ones.
        EXPECT_TRUE(context.savedBindings.values.empty());
        // This target was never added to the context's resources, so the context's own release
        // would not reach it.
        target->releaseGPUResources();
        context.releaseGPUResources();
    }
    glDeleteTextures(1, &hostTexture);
}

TEST_F(RenderTargetStackTest, APopThatLeavesANullEntryOnTopChangesNeitherFramebufferNorViewport)
{
    juce::WMKRenderContext context;
    auto const outer = WMKRenderTarget::create(64.0f, 32.0f, {});
    auto const inner = WMKRenderTarget::create(20.0f, 10.0f, { 5.0f, 6.0f });
    WMKRenderTarget window(0, 256.0f, 256.0f);
    context.pushRenderTarget(&window);
    context.pushRenderTarget(outer.get());
    context.pushRenderTarget(nullptr);
    // A null push keeps what was bound.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(outer->framebuffer));
    context.pushRenderTarget(inner.get());
    // The stack was window, outer, null, inner; taking inner off leaves the null on top, so inner
    // stays bound although it is no longer on the stack.
    context.popRenderTarget();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(inner->framebuffer));
    EXPECT_EQ(viewport(), (std::array<GLint, 4> { 0, 0, 20, 10 }));
    EXPECT_EQ(context.quadRenderer->viewportWidth, 20u);
    EXPECT_FLOAT_EQ(context.quadRenderer->offset.x, 5.0f);
    // This pop removes the null entry, which brings outer to the top and binds it again.
    context.popRenderTarget();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(outer->framebuffer));
    EXPECT_EQ(viewport(), (std::array<GLint, 4> { 0, 0, 64, 32 }));
    // The null counted as an entry, so four pushes need four pops.
    context.popRenderTarget();
    context.popRenderTarget();
    EXPECT_TRUE(context.targetStack.empty());
    outer->releaseGPUResources();
    inner->releaseGPUResources();
    context.releaseGPUResources();
}

TEST_F(RenderTargetStackTest, AResourceOrphanedDuringAFrameIsDrawnInItAndDeletedAtItsLastPop)
{
    juce::WMKRenderContext context;
    // Bytes are B, G, R, A: this one is green and the next one red. It is never orphaned and shows
    // that the sweep leaves others alone.
    auto const kept = solid(8, 8, { 0, 255, 0, 255 }, 0.0f, 0.0f);
    auto const orphan = solid(8, 8, { 0, 0, 255, 255 }, 16.0f, 0.0f);
    auto const orphanTarget = WMKRenderTarget::create(8.0f, 8.0f, {});
    // The locals keep their references as well, so the GL names disappear through the sweep and
    // not through a destructor.
    context.resources = { kept, orphan, orphanTarget };
    // Names are copied now, because releasing sets textureId to 0 and drops a target's texture,
    // leaving nothing to ask GL about.
    GLuint const orphanName = orphan->textureId;
    GLuint const targetFramebuffer = orphanTarget->framebuffer;
    GLuint const targetTexture = orphanTarget->texture->textureId;

    WMKRenderTarget window(0, 256.0f, 256.0f);
    context.pushRenderTarget(&window);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    context.pushRenderTarget(orphanTarget.get());
    // Orphaned two levels deep: the pop that follows still leaves the window on the stack, so it
    // must not delete anything yet.
    orphan->orphan();
    orphanTarget->orphan();
    context.popRenderTarget();
    // Still drawable in this frame.
    context.quadRenderer->draw(*orphan);
    EXPECT_TRUE(glIsTexture(orphanName));
    // This pop empties the stack, which is when the sweep runs.
    context.popRenderTarget();

    EXPECT_FALSE(glIsTexture(orphanName));
    EXPECT_FALSE(glIsFramebuffer(targetFramebuffer));
    EXPECT_FALSE(glIsTexture(targetTexture));
    EXPECT_EQ(orphan->textureId, 0u);
    // Fatal, because the next check reads the first element.
    ASSERT_EQ(context.resources.size(), 1u);
    EXPECT_EQ(context.resources[0], kept);
    EXPECT_TRUE(glIsTexture(kept->textureId));

    // What the frame drew with the orphan is on the window: red at (16, 0).
    auto const frame = gl_test::readPixels(0, 256 - 8, 32, 8);
    // The read covers GL rows 248 to 255, the window's top eight, and x 20 lies inside the
    // orphan's columns 16 to 23. Blue at 0 rules out swapped red and blue channels.
    EXPECT_EQ(frame.at(20, 4)[0], 255);
    EXPECT_EQ(frame.at(20, 4)[2], 0);
    context.releaseGPUResources();
}

TEST_F(RenderTargetStackTest, TheContextsReleaseDeletesEveryResourceAndTheQuadsBuffers)
{
    juce::WMKRenderContext context;
    auto const texture = solid(4, 4, { 1, 2, 3, 4 }, 0.0f, 0.0f);
    auto const target = WMKRenderTarget::create(4.0f, 4.0f, {});
    context.resources = { texture, target };
    auto const quad = context.quadRenderer;
    // Copied before the release clears the owners' fields. The order is the texture, the target's
    // framebuffer and texture, then the quad's vertex array and its two buffers, as the indices
    // below expect.
    GLuint const names[] = { texture->textureId, target->framebuffer, target->texture->textureId, quad->vertexArray,
                             quad->vertexBuffer, quad->indexBuffer };
    // Nothing here was orphaned: unlike the sweep at the last pop, this release takes every
    // resource.
    context.releaseGPUResources();
    EXPECT_TRUE(context.resources.empty());
    EXPECT_FALSE(glIsTexture(names[0]));
    EXPECT_FALSE(glIsFramebuffer(names[1]));
    EXPECT_FALSE(glIsTexture(names[2]));
    EXPECT_FALSE(glIsVertexArray(names[3]));
    EXPECT_FALSE(glIsBuffer(names[4]));
    EXPECT_FALSE(glIsBuffer(names[5]));
    EXPECT_EQ(target->texture, nullptr);
}

TEST_F(RenderTargetStackTest, ReleasingATextureTwiceDeletesItOnce)
{
    WMKTexture first(4, 4);
    auto const firstName = first.textureId;
    first.releaseGPUResources();
    EXPECT_EQ(first.textureId, 0u);
    EXPECT_FALSE(glIsTexture(firstName));
    // GL hands the freed name out again: a second delete would hit this one.
    WMKTexture second(4, 4);
    // The id is 0 since the first release, and GL ignores a delete of 0, so no live name can be
    // hit.
    first.releaseGPUResources();
    EXPECT_TRUE(glIsTexture(second.textureId));
    second.releaseGPUResources();
}

TEST_F(RenderTargetStackTest, AttachReplacesTheTargetsTextureByAnUpsideDownOneOfItsSize)
{
    auto const target = WMKRenderTarget::create(30.9f, 20.0f, { 7.0f, 3.0f });
    ASSERT_NE(target->texture, nullptr);
    // This reference keeps the old texture object alive past attach, so the zeroed id below shows
    // an explicit release and not just a last reference going away.
    auto const oldTexture = target->texture;
    auto const oldName = oldTexture->textureId;
    // Plain field writes: the texture takes the new width and offset only when attach builds
    // another one.
    target->width = 12.0f;
    target->offset = { 1.0f, 2.0f };
    GLuint otherFramebuffer = 0;
    glGenFramebuffers(1, &otherFramebuffer);
    // Binding an unrelated framebuffer first shows that attach puts the previous binding back and
    // does not leave its own or 0.
    glBindFramebuffer(GL_FRAMEBUFFER, otherFramebuffer);
    target->attach();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(otherFramebuffer));
    EXPECT_FALSE(glIsTexture(oldName));
    EXPECT_EQ(oldTexture->textureId, 0u);
    auto const& texture = *target->texture;
    EXPECT_EQ(texture.width, 12);
    EXPECT_EQ(texture.height, 20);
    EXPECT_TRUE(texture.flipY);
    EXPECT_FLOAT_EQ(texture.offset.x, 1.0f);
    EXPECT_FLOAT_EQ(texture.offset.y, 2.0f);
    // Completeness can only be asked of the bound framebuffer. A complete status means the new
    // texture really is attached in place of the deleted one.
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &otherFramebuffer);
    target->releaseGPUResources();
    EXPECT_EQ(target->framebuffer, 0u);
    EXPECT_EQ(target->texture, nullptr);
}

TEST_F(RenderTargetStackTest, TheBindingSaverGivesBackTheSavedBindingsAndSkipsOthers)
{
    GLuint textures[2] = {};
    GLuint arrays[2] = {};
    GLuint buffers[4] = {};
    GLuint framebuffers[2] = {};
    glGenTextures(2, textures);
    glGenVertexArrays(2, arrays);
    glGenBuffers(4, buffers);
    glGenFramebuffers(2, framebuffers);
    // Set i uses buffers[i] as array buffer and buffers[2 + i] as element buffer, so set 1 takes
    // buffers 1 and 3. The vertex array is bound first because it stores the element buffer
    // binding.
    auto const bindAll = [&](int i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glBindVertexArray(arrays[i]);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2 + i]);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    };
    bindAll(0);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    {
        // Captured in an order unlike the restore order; the renderbuffer
        // binding is saved but not one of the bindings given back.
        WMKGLBindingSaver const saver({ GL_FRAMEBUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_RENDERBUFFER_BINDING,
                                        GL_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING, GL_TEXTURE_BINDING_2D });
        EXPECT_TRUE(saver.active);
        EXPECT_EQ(saver.values.size(), 6u);
        // Changes every binding that should be given back, so a skipped restore would show up as
        // an object of set 1.
        bindAll(1);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    }
    // The saver's destructor has run by now. This binding was captured too, yet it keeps the value
    // set inside the block.
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), static_cast<GLint>(renderbuffer));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(arrays[0]));
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    // The element buffer belongs to the vertex array: given back after it.
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[2]));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffers[0]));

    // Binds the fixture's vertex array again, so that neither array about to be deleted is still
    // current.
    glBindVertexArray(gl.hostVertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(2, textures);
    glDeleteVertexArrays(2, arrays);
    glDeleteBuffers(4, buffers);
    glDeleteFramebuffers(2, framebuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
}

} // namespace render_target_stack_gl_test
