// Destroying textures, render targets, the quad renderer and render contexts,
// and handling a wrapping target, make no GL call: scaffolds die and
// orphan their resources on the message thread, where no GL context is
// current. GL names made on the render thread live until its sweep.
//
// The GL calls are observed by forwarding spies: the GL 1.x entry points JUCE
// links directly are defined here under their C names (the executable's
// definitions take precedence), and the later ones JUCE looks up through
// glXGetProcAddress are handed out wrapped. Each spy counts a call made on a
// watched thread while no context is current there, then forwards.

#include "tests/ui/toolkit/render/GlTestContext.h"
#include "ui/toolkit/render/SingleQuadRender.h"
#include "ui/toolkit/render/WMKGLBindingSaver.h"
#include "ui/toolkit/render/WMKRenderContext.h"
#include "ui/toolkit/render/WMKRenderTarget.h"
#include "ui/toolkit/render/WMKTexture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace no_context_calls_spy
{

std::atomic<int> callsWithoutContext { 0 };
thread_local bool watched = false;

extern "C" void* glXGetCurrentContext();

void note()
{
    if (watched && eglGetCurrentContext() == EGL_NO_CONTEXT && glXGetCurrentContext() == nullptr)
        callsWithoutContext.fetch_add(1);
}

template <typename F>
F real(char const* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using AnyFunction = void (*)();
using GetProcAddress = AnyFunction (*)(unsigned char const*);

// Entry points JUCE resolves at load time: real pointer and spy per name.
#define VARN_SPY_DYNAMIC(returns, name, params, args)                                                            \
    returns(KHRONOS_APIENTRY* real_##name) params = nullptr;                                                     \
    returns KHRONOS_APIENTRY spy_##name params                                                                   \
    {                                                                                                            \
        note();                                                                                                  \
        return real_##name args;                                                                                 \
    }
VARN_SPY_DYNAMIC(void, glDeleteFramebuffers, (GLsizei n, GLuint const* names), (n, names))
VARN_SPY_DYNAMIC(void, glDeleteBuffers, (GLsizei n, GLuint const* names), (n, names))
VARN_SPY_DYNAMIC(void, glDeleteVertexArrays, (GLsizei n, GLuint const* names), (n, names))
VARN_SPY_DYNAMIC(void, glDeleteProgram, (GLuint program), (program))
VARN_SPY_DYNAMIC(void, glBindFramebuffer, (GLenum target, GLuint name), (target, name))
VARN_SPY_DYNAMIC(void, glBindBuffer, (GLenum target, GLuint name), (target, name))
VARN_SPY_DYNAMIC(void, glBindVertexArray, (GLuint name), (name))
#undef VARN_SPY_DYNAMIC

template <typename F>
AnyFunction wrap(AnyFunction found, F& realSlot, F spy)
{
    if (found == nullptr)
        return nullptr;
    realSlot = reinterpret_cast<F>(found);
    return reinterpret_cast<AnyFunction>(spy);
}

} // namespace no_context_calls_spy

// The executable's own definitions of these C symbols (asm labels keep the
// C++ names apart from juce::gl's).
extern "C" void varnSpyDeleteTextures(GLsizei n, GLuint const* names) __asm__("glDeleteTextures");
extern "C" void varnSpyDeleteTextures(GLsizei n, GLuint const* names)
{
    no_context_calls_spy::note();
    static auto const forward = no_context_calls_spy::real<void (*)(GLsizei, GLuint const*)>("glDeleteTextures");
    forward(n, names);
}
extern "C" void varnSpyBindTexture(GLenum target, GLuint name) __asm__("glBindTexture");
extern "C" void varnSpyBindTexture(GLenum target, GLuint name)
{
    no_context_calls_spy::note();
    static auto const forward = no_context_calls_spy::real<void (*)(GLenum, GLuint)>("glBindTexture");
    forward(target, name);
}
extern "C" void varnSpyGetIntegerv(GLenum query, GLint* value) __asm__("glGetIntegerv");
extern "C" void varnSpyGetIntegerv(GLenum query, GLint* value)
{
    no_context_calls_spy::note();
    static auto const forward = no_context_calls_spy::real<void (*)(GLenum, GLint*)>("glGetIntegerv");
    forward(query, value);
}
extern "C" no_context_calls_spy::AnyFunction varnSpyGetProcAddress(unsigned char const* name) __asm__("glXGetProcAddress");
extern "C" no_context_calls_spy::AnyFunction varnSpyGetProcAddress(unsigned char const* name)
{
    using namespace no_context_calls_spy;
    static auto const forward = real<GetProcAddress>("glXGetProcAddress");
    auto const found = forward(name);
    auto const* text = reinterpret_cast<char const*>(name);
#define VARN_SPY_CASE(fn)                            \
    if (std::strcmp(text, #fn) == 0)                 \
        return wrap(found, real_##fn, &spy_##fn);
    VARN_SPY_CASE(glDeleteFramebuffers)
    VARN_SPY_CASE(glDeleteBuffers)
    VARN_SPY_CASE(glDeleteVertexArrays)
    VARN_SPY_CASE(glDeleteProgram)
    VARN_SPY_CASE(glBindFramebuffer)
    VARN_SPY_CASE(glBindBuffer)
    VARN_SPY_CASE(glBindVertexArray)
#undef VARN_SPY_CASE
    return found;
}

namespace no_context_calls_gl_test {

using namespace juce::gl;

namespace
{

/** Runs `work` on a new thread with no current GL context, and returns how
    many spied GL calls it made. */
template <typename Work>
int callsOnAThreadWithoutContext(Work&& work)
{
    no_context_calls_spy::callsWithoutContext = 0;
    std::thread thread([&] {
        no_context_calls_spy::watched = true;
        work();
        no_context_calls_spy::watched = false;
    });
    thread.join();
    return no_context_calls_spy::callsWithoutContext.load();
}

} // namespace

TEST(NoContextCallsTest, TheSpiesSeeACallWithoutContext)
{
    // The probe itself: without it the test below would prove nothing.
    gl_test::GlTestContext gl;
    ASSERT_TRUE(gl.valid());
    EXPECT_EQ(callsOnAThreadWithoutContext([] {
                  GLuint const name = 12345;
                  glDeleteTextures(1, &name);
                  glDeleteFramebuffers(1, &name);
              }),
              2);
}

TEST(NoContextCallsTest, AWrappingTargetAndEveryDestructorMakeNoGlCallAndTheNamesLiveUntilTheSweep)
{
    gl_test::GlTestContext gl;
    ASSERT_TRUE(gl.valid());

    // Made on the render thread: resources a render context owns, whose
    // owners orphan them elsewhere, and objects destroyed elsewhere.
    auto context = std::make_unique<juce::WMKRenderContext>();
    auto orphanTexture = std::make_shared<WMKTexture>(8, 8);
    auto orphanTarget = WMKRenderTarget::create(8.0f, 8.0f, {});
    context->resources = { orphanTexture, orphanTarget };
    GLuint const orphanNames[] = { orphanTexture->textureId, orphanTarget->texture->textureId };
    GLuint const orphanFramebuffer = orphanTarget->framebuffer;

    auto doomedContext = std::make_unique<juce::WMKRenderContext>();
    auto doomedTexture = std::make_shared<WMKTexture>(4, 4);
    auto doomedTarget = WMKRenderTarget::create(4.0f, 4.0f, {});
    doomedContext->resources = { std::make_shared<WMKTexture>(2, 2) };
    auto const& quad = *doomedContext->quadRenderer;
    GLuint const doomedTextures[] = { doomedTexture->textureId, doomedTarget->texture->textureId,
                                      static_cast<WMKTexture&>(*doomedContext->resources[0]).textureId };
    GLuint const doomedFramebuffer = doomedTarget->framebuffer;
    GLuint const doomedBuffers[] = { quad.vertexBuffer, quad.indexBuffer };
    GLuint const doomedArray = quad.vertexArray;
    GLuint const doomedProgram = quad.shader->program;

    auto const calls = callsOnAThreadWithoutContext([&] {
        WMKRenderTarget wrapping(0, 300.0f, 200.0f);
        wrapping.attach();
        wrapping.releaseGPUResources();
        WMKRenderTarget emptyOwnTarget;
        emptyOwnTarget.releaseGPUResources();
        orphanTexture->orphan();
        orphanTarget->orphan();
        orphanTexture.reset();
        orphanTarget.reset();
        doomedTexture.reset();
        doomedTarget.reset();
        doomedContext.reset();
        WMKGLBindingSaver idle;
    });
    EXPECT_EQ(calls, 0);

    for (auto const name : doomedTextures)
        EXPECT_TRUE(glIsTexture(name)) << name;
    EXPECT_TRUE(glIsFramebuffer(doomedFramebuffer));
    for (auto const name : doomedBuffers)
        EXPECT_TRUE(glIsBuffer(name)) << name;
    EXPECT_TRUE(glIsVertexArray(doomedArray));
    EXPECT_TRUE(glIsProgram(doomedProgram));
    for (auto const name : orphanNames)
        EXPECT_TRUE(glIsTexture(name)) << name;
    EXPECT_TRUE(glIsFramebuffer(orphanFramebuffer));

    // The sweep of the next frame deletes the orphans.
    WMKRenderTarget window(0, 256.0f, 256.0f);
    context->pushRenderTarget(&window);
    context->popRenderTarget();
    for (auto const name : orphanNames)
        EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_FALSE(glIsFramebuffer(orphanFramebuffer));
    EXPECT_TRUE(context->resources.empty());

    // What the destroyed objects forgot goes with the context; here it is
    // cleaned up by hand.
    glDeleteTextures(3, doomedTextures);
    glDeleteFramebuffers(1, &doomedFramebuffer);
    glDeleteBuffers(2, doomedBuffers);
    glDeleteVertexArrays(1, &doomedArray);
    glDeleteProgram(doomedProgram);
    context->releaseGPUResources();
}

} // namespace no_context_calls_gl_test
