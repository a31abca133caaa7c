#pragma once

#include "ui/toolkit/render/WMKTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

/**
    Draws one WMKTexture as an axis-aligned rectangle into the current render
    target (render thread only; one renderer per render context).

    It owns a GLSL 330 program and the vertex array, vertex buffer and index
    buffer of a unit quad whose y axis points down: vertex (0, 0) is the
    top-left corner, (1, -1) the bottom-right. A texture whose `offset` equals
    the target's `offset` lands with its top-left corner on the target's
    top-left pixel. The output is the texel times the texture's `alpha` on all
    four channels (premultiplied colour, blended with GL_ONE,
    GL_ONE_MINUS_SRC_ALPHA by the compositor).

    No GL error is checked; a failed compile or link leaves a program that
    draws nothing.
*/
class SingleQuadRender
{
public:
    /** The quad's program and its uniform-location cache. */
    class Shader
    {
    public:
        /** Compiles and links the vertex and fragment sources (GL current). */
        Shader();

        /** The location of a uniform, looked up once per name and then served
            from the cache (also when GL reports -1). */
        GLint getUniformLocation(char const* name);

        GLuint program = 0;
        uint32_t nextUniform = 0;
        std::array<GLint, 5> uniformLocations {};
        std::unordered_map<std::string, GLint> uniformCache;
    };

    /** Makes the shader and the quad's buffers; the vertex-array and buffer
        bindings are given back. GL context current. */
    SingleQuadRender();

    /** Draws `texture` into the current target (see the class comment). */
    void draw(WMKTexture const& texture);

    /** Deletes the vertex array and both buffers (context closing); the
        program goes with the GL context. */
    void releaseBuffers();

    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    uint32_t viewportWidth = 0;
    uint32_t viewportHeight = 0;
    std::shared_ptr<Shader> shader;
    float scale = 1.0f;
    WMKTexture::Point offset;

    /** The shader sources. */
    static char const* vertexShaderSource() noexcept;
    static char const* fragmentShaderSource() noexcept;
};
