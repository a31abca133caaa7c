/*
 * Resolves two multisampling entry points, builds and deletes a multisampled framebuffer, and
 * draws an already bound texture over part of the current framebuffer. loadExtensions has to run
 * first: createMultisampleTarget calls through the stored pointer and makes nothing while either
 * pointer is null. The drawing half does not depend on that and keeps its shader program with the
 * GL context, so the program lives as long as the context holds it.
 */
#include "ui/toolkit/render/WMKOpenGLContext.h"

#include <algorithm>
#include <cstring>

// GLX's current-context query, declared here rather than through <GL/glx.h>
// so that X11's macros stay out of the toolkit's unity build. JUCE's Linux
// contexts are GLX contexts.
extern "C" void* glXGetCurrentContext();

using namespace juce::gl;

namespace juce
{

// Hands out the pointer values JUCE holds at the time of the call, so a lookup made before JUCE
// has filled its table yields null.
void* WMKOpenGLContext::loadedEntryPoint(char const* name)
{
    if (std::strcmp(name, "glTexImage2DMultisample") == 0)
        return reinterpret_cast<void*>(juce::gl::glTexImage2DMultisample);
    if (std::strcmp(name, "glBlitFramebuffer") == 0)
        return reinterpret_cast<void*>(juce::gl::glBlitFramebuffer);
    return nullptr;
}

GLint WMKOpenGLContext::queriedMaxSamples()
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return maxSamples;
}

void WMKOpenGLContext::loadExtensions()
{
    // Only a null pointer is looked up, so a second call retries what was missing and leaves a
    // pointer set beforehand in place.
    if (texImage2DMultisample == nullptr)
        texImage2DMultisample = reinterpret_cast<TexImage2DMultisampleFunction>(entryPointLookup("glTexImage2DMultisample"));
    if (blitFramebuffer == nullptr)
        blitFramebuffer = reinterpret_cast<BlitFramebufferFunction>(entryPointLookup("glBlitFramebuffer"));
}

void WMKOpenGLContext::releaseMultisampleTarget(MultisampleTarget& target)
{
    // GL calls need a current context, so without one only the fields are reset.
    if (glXGetCurrentContext() != nullptr)
    {
        if (target.texture != 0)
            glDeleteTextures(1, &target.texture);
        if (target.framebuffer != 0)
            glDeleteFramebuffers(1, &target.framebuffer);
    }
    // Without a current context the old names went with their context.
    target.texture = 0;
    // With the names at 0 a second release deletes nothing, and a createMultisampleTarget that
    // returns false leaves an empty target.
    target.framebuffer = 0;
    target.width = 0;
    target.height = 0;
}

bool WMKOpenGLContext::createMultisampleTarget(MultisampleTarget& target, WMKOpenGLContext& context, uint32_t width,
                                               uint32_t height)
{
    // The old target goes first, even when nothing replaces it, because the glGen calls below
    // overwrite the names and would leak the old objects.
    releaseMultisampleTarget(target);

    // Without both entry points there is nothing to render into or resolve
    // from: the caller draws straight into the window's framebuffer.
    if (! context.hasMultisampling())
        return false;

    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, target.texture);

    // The driver's limit caps the request: 4 samples stay 4 under a limit of 8 and become 2 under
    // a limit of 2.
    auto const samples = std::min<GLint>(target.samples, context.maxSamplesQuery());
    context.texImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA, static_cast<GLsizei>(width),
                                  static_cast<GLsizei>(height), GL_TRUE);

    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    // Attaches by name to the framebuffer bound above, so the texture no longer has to be bound; a
    // multisample texture has only level 0.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, target.texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    target.width = width;
    target.height = height;
    return true;
}

namespace
{

/** The program of copyTextureOffset, one per GL context, kept among the
    context's associated objects (the context releases it). */
struct OverlayOffsetShaderProgram : public ReferenceCountedObject
{
    static constexpr char const* kName = "juceGLComponentOverlayOffsetShader";

    static String const& vertexSource()
    {
        // The function-local static translates the source once, on first use. Positions arrive in
        // window pixels with y down: on a 200 x 100 screen (50, 25) scales to (0.5, 0.5) and lands
        // at (-0.5, 0.5). With texture bounds (0, 0, 200, 100) and no offset, that pixel samples
        // (0.25, 0.75).
        static String const source = OpenGLHelpers::translateVertexShaderToV3(R"(
            attribute vec2 position;
            uniform vec2 screenSize;
            uniform float textureBounds[4];
            uniform vec2 vOffset;
            varying vec2 texturePos;

            void main()
            {
                vec2 scaled = position / (0.5 * screenSize.xy);
                gl_Position = vec4 (scaled.x - 1.0, 1.0 - scaled.y, 0, 1.0);
                texturePos = (position - vec2 (textureBounds[0], textureBounds[1])) / vec2 (textureBounds[2], textureBounds[3]);
                texturePos = vec2 (texturePos.x - vOffset.x, (1.0f - texturePos.y) + vOffset.y);
            }
)");
        return source;
    }

    static String const& fragmentSource()
    {
        static String const source = OpenGLHelpers::translateFragmentShaderToV3(R"(

            uniform sampler2D imageTexture;
            varying vec2 texturePos;
            void main()
            {
                gl_FragColor = texture2D (imageTexture, texturePos);
            }
)");
        return source;
    }

    struct BuiltProgram : public OpenGLShaderProgram
    {
        explicit BuiltProgram(OpenGLContext& context) : OpenGLShaderProgram(context)
        {
            addVertexShader(vertexSource());
            addFragmentShader(fragmentSource());
            link();
        }
    };

    explicit OverlayOffsetShaderProgram(OpenGLContext& context)
        : program(context),
          position(program, "position"),
          screenSize(program, "screenSize"),
          imageTexture(program, "imageTexture"),
          textureBounds(program, "textureBounds"),
          vOffset(program, "vOffset")
    {
    }

    // The context holds the reference-counted program under kName, so it is built on the first
    // draw and found again afterwards; the returned reference is valid only while the context
    // keeps the object.
    static OverlayOffsetShaderProgram& select(OpenGLContext& context)
    {
        auto* stored = static_cast<OverlayOffsetShaderProgram*>(context.getAssociatedObject(kName));
        if (stored == nullptr)
        {
            stored = new OverlayOffsetShaderProgram(context);
            context.setAssociatedObject(kName, stored);
        }
        return *stored;
    }

    // Declared first because members are built in declaration order: the attribute and uniforms
    // below look up their locations in a program that must already be linked.
    BuiltProgram program;
    OpenGLShaderProgram::Attribute position;
    OpenGLShaderProgram::Uniform screenSize, imageTexture, textureBounds, vOffset;
};

} // namespace

void WMKOpenGLContext::copyTextureOffset(Rectangle<int> const& clipArea, Rectangle<int> const& textureArea,
                                         int contextWidth, int contextHeight, float offsetX, float offsetY)
{
    if (contextWidth <= 0 || contextHeight <= 0)
        return;

    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    GLboolean depthTestWasOn = GL_FALSE;
    glGetBooleanv(GL_DEPTH_TEST, &depthTestWasOn);
    if (depthTestWasOn)
        glDisable(GL_DEPTH_TEST);

    // Blending is set before this test, so it changes even when nothing is drawn.
    if (getTargetComponent() != nullptr && areShadersAvailable())
    {
        auto const left = static_cast<GLshort>(clipArea.getX());
        auto const top = static_cast<GLshort>(clipArea.getY());
        auto const right = static_cast<GLshort>(clipArea.getRight());
        auto const bottom = static_cast<GLshort>(clipArea.getBottom());
        // Ordered as a triangle strip: bottom-left, bottom-right, top-left, top-right. GLshort
        // limits the coordinates to -32768..32767.
        GLshort const vertices[] = { left, bottom, right, bottom, left, top, right, top };

        auto& overlay = OverlayOffsetShaderProgram::select(*this);
        overlay.program.use();
        GLfloat const bounds[] = { static_cast<GLfloat>(textureArea.getX()), static_cast<GLfloat>(textureArea.getY()),
                                   static_cast<GLfloat>(textureArea.getWidth()),
                                   static_cast<GLfloat>(textureArea.getHeight()) };
        overlay.textureBounds.set(bounds, 4);
        overlay.imageTexture.set(0);
        overlay.screenSize.set(static_cast<GLfloat>(contextWidth), static_cast<GLfloat>(contextHeight));
        overlay.vOffset.set(offsetX, offsetY);

        // A program that failed to link has no attribute: nothing to draw.
        // (JUCE keeps the location -1 as an unsigned name.)
        if (auto const attribute = overlay.position.attributeID; attribute != static_cast<GLuint>(-1))
        {
            GLuint vertexBuffer = 0;
            glGenBuffers(1, &vertexBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
            // The stride of 4 bytes is one pair of GLshorts, and the null pointer means offset 0
            // in the buffer bound just above.
            glVertexAttribPointer(attribute, 2, GL_SHORT, GL_FALSE, 4, nullptr);
            glEnableVertexAttribArray(attribute);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glUseProgram(0);
            glDisableVertexAttribArray(attribute);
            // GL completes the draw already issued before the storage goes, so the buffer can be
            // deleted at once; each call makes a new one.
            glDeleteBuffers(1, &vertexBuffer);
        }
        else
        {
            glUseProgram(0);
        }
    }

    if (depthTestWasOn)
        glEnable(GL_DEPTH_TEST);
}

} // namespace juce
