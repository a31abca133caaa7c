#pragma once

#include <juce_opengl/juce_opengl.h>

#include <cstdint>

namespace juce
{

/**
    The toolkit's OpenGL context: JUCE's, plus three operations the editor
    uses around each frame on the render thread.

    - loadExtensions resolves the two entry points multisampling needs from
      JUCE's loaded function table (juce::gl). An entry point the driver lacks
      stays null, and then createMultisampleTarget makes nothing and returns
      false, so the editor draws straight into the window's framebuffer: no
      caller calls through a null pointer.
    - createMultisampleTarget makes a multisampled framebuffer for the editor.
    - copyTextureOffset draws the bound texture over a rectangle of the
      current framebuffer, its rows taken bottom-up, shifted by an offset in
      texture sizes.
*/
class WMKOpenGLContext : public OpenGLContext
{
public:
    using TexImage2DMultisampleFunction = void(KHRONOS_APIENTRY*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean);
    using BlitFramebufferFunction = void(KHRONOS_APIENTRY*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                                            GLbitfield, GLenum);

    /** Finds an entry point by its GL name; null when it is missing. */
    using EntryPointLookup = void* (*)(char const* name);
    /** The largest sample count a multisampled texture may have. */
    using MaxSamplesQuery = GLint (*)();

    /** A multisampled framebuffer the editor renders into. */
    struct MultisampleTarget
    {
        int32_t samples = 4;
        uint32_t width = 0;
        uint32_t height = 0;
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };

    /** Sets each of the two entry points that is still null from
        `entryPointLookup`; pointers already set are left alone. Render
        thread, after JUCE has loaded its functions. */
    void loadExtensions();

    /** True when both entry points are resolved. */
    bool hasMultisampling() const noexcept { return texImage2DMultisample != nullptr && blitFramebuffer != nullptr; }

    /** Deletes the target's old framebuffer and texture when a GL context is
        current (otherwise forgets them), then makes a framebuffer with a
        multisampled colour texture of width x height and
        min(target.samples, the maximum) samples, and stores the size.
        When an entry point is missing it makes nothing, leaves the names and
        the size 0 and returns false. Framebuffer 0 is bound afterwards. */
    static bool createMultisampleTarget(MultisampleTarget& target, WMKOpenGLContext& context, uint32_t width,
                                        uint32_t height);

    /** Deletes the target's texture and framebuffer when a context is
        current (without one they went with the context that owned them),
        then sets its names and size to 0. */
    static void releaseMultisampleTarget(MultisampleTarget& target);

    /** Draws the texture bound to GL_TEXTURE_2D on unit 0 into `clipArea`
        (window pixels, y down) of the current framebuffer: a window pixel p
        samples s = (p.x - textureArea.x) / textureArea.width - offsetX and
        t = 1 - (p.y - textureArea.y) / textureArea.height + offsetY.
        Leaves blending on with GL_ONE, GL_ONE_MINUS_SRC_ALPHA; the depth
        test is as before. Does nothing at all when the context size is 0,
        and draws nothing unless the context is attached to a component and
        has shaders. The program is built once per GL context. */
    void copyTextureOffset(Rectangle<int> const& clipArea, Rectangle<int> const& textureArea, int contextWidth,
                           int contextHeight, float offsetX, float offsetY);

    TexImage2DMultisampleFunction texImage2DMultisample = nullptr;
    BlitFramebufferFunction blitFramebuffer = nullptr;

    /** Where loadExtensions looks the entry points up: JUCE's function table
        by default. Tests replace it to force a missing entry point. */
    EntryPointLookup entryPointLookup = &loadedEntryPoint;
    /** Reads GL_MAX_SAMPLES by default. Tests replace it to force a limit. */
    MaxSamplesQuery maxSamplesQuery = &queriedMaxSamples;

    /** The entry point of that name from JUCE's loaded table (the two names
        above only; others give null). */
    static void* loadedEntryPoint(char const* name);
    /** GL_MAX_SAMPLES of the current context. */
    static GLint queriedMaxSamples();
};

} // namespace juce
