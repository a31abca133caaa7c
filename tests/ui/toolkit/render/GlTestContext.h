#pragma once

// An OpenGL 3.2+ core context current on the calling thread, for the tests
// that drive the toolkit's GL side directly: Mesa's software rasteriser
// through EGL's surfaceless platform, drawing into a pbuffer that serves as
// framebuffer 0. No display is needed. JUCE's GL function table is loaded
// once it is current, so code under test calls GL through juce::gl.

#include <juce_opengl/juce_opengl.h>

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace gl_test
{

/** Rows of RGBA bytes read back from a framebuffer, first row at the top. */
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    /** The four bytes of pixel (x, y), y counted from the top. */
    uint8_t const* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4; }
};

/**
    Keeps llvmpipe from starting rasteriser threads of its own (the
    ThreadSanitizer runs cannot see into Mesa). Call before the first GL call
    of the process; the fixture does.
*/
inline void singleThreadedMesa()
{
    setenv("LP_NUM_THREADS", "0", 1);
}

/**
    A GL 3.2 core context with a width x height pbuffer as its default
    framebuffer, made current on the constructing thread and released by the
    destructor. `valid()` says whether it could be made (check it with
    ASSERT_TRUE). One per test: made in SetUp, gone in TearDown.
*/
class GlTestContext
{
public:
    explicit GlTestContext(int width = 256, int height = 256) : width(width), height(height)
    {
        singleThreadedMesa();
        auto const getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return;
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || ! eglInitialize(display, nullptr, nullptr))
            return;
        EGLint const configAttributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                            EGL_NONE };
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (! eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
            return;
        if (! eglBindAPI(EGL_OPENGL_API))
            return;
        EGLint const contextAttributes[] = { EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_NONE };
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        EGLint const surfaceAttributes[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
        surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE)
            return;
        if (! eglMakeCurrent(display, surface, surface, context))
            return;
        juce::gl::loadFunctions();
        // A core context draws only with a vertex array bound, as JUCE's own
        // contexts keep one bound between frames.
        juce::gl::glGenVertexArrays(1, &hostVertexArray);
        juce::gl::glBindVertexArray(hostVertexArray);
        juce::gl::glViewport(0, 0, width, height);
        current = true;
    }

    ~GlTestContext()
    {
        if (display == EGL_NO_DISPLAY)
            return;
        if (current)
        {
            juce::gl::glBindVertexArray(0);
            juce::gl::glDeleteVertexArrays(1, &hostVertexArray);
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        // The display stays initialised: EGL shares it across the process,
        // and terminating it would pull it from under another test's context.
    }

    GlTestContext(GlTestContext const&) = delete;
    GlTestContext& operator=(GlTestContext const&) = delete;

    bool valid() const noexcept { return current; }

    /** Whether any GL context is current on the calling thread. */
    static bool anyCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

    int const width;
    int const height;
    /** The vertex array bound while no toolkit code runs (as a host keeps one). */
    GLuint hostVertexArray = 0;

private:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    bool current = false;
};

/** One integer GL state value (a binding, a blend factor...). */
inline GLint integer(GLenum query)
{
    GLint value = -1;
    juce::gl::glGetIntegerv(query, &value);
    return value;
}

/**
    Reads a w x h rectangle whose bottom-left corner is (x, y) in GL's
    coordinates from the framebuffer bound for reading, as RGBA bytes with the
    top row first (the way an image is looked at).
*/
inline Pixels readPixels(int x, int y, int w, int h)
{
    Pixels result;
    result.width = w;
    result.height = h;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    juce::gl::glPixelStorei(juce::gl::GL_PACK_ALIGNMENT, 1);
    juce::gl::glReadPixels(x, y, w, h, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE, bottomUp.data());
    result.rgba.resize(bottomUp.size());
    auto const rowBytes = static_cast<size_t>(w) * 4;
    for (int row = 0; row < h; ++row)
        std::copy_n(bottomUp.data() + static_cast<size_t>(h - 1 - row) * rowBytes, rowBytes,
                    result.rgba.data() + static_cast<size_t>(row) * rowBytes);
    return result;
}

#ifdef VARN_TEST_IMAGES_DIR
/**
    Writes the pixels (RGBA, premultiplied or not as read) as
    VARN_TEST_IMAGES_DIR/<name>.png, to be looked at. Returns the file.
*/
/** Saves an image as test-images/<name>.png under the build folder. */
inline juce::File saveImagePng(std::string const& name, juce::Image const& image)
{
    auto const folder = juce::File(VARN_TEST_IMAGES_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return file;
}

inline juce::File savePng(std::string const& name, Pixels const& pixels)
{
    juce::Image image(juce::Image::ARGB, pixels.width, pixels.height, true);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                auto const* p = pixels.at(x, y);
                data.setPixelColour(x, y, juce::Colour(p[0], p[1], p[2], p[3]));
            }
    }
    return saveImagePng(name, image);
}
#endif

} // namespace gl_test
