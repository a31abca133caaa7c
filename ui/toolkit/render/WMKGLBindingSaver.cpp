#include "ui/toolkit/render/WMKGLBindingSaver.h"

using namespace juce::gl;

WMKGLBindingSaver::WMKGLBindingSaver(std::vector<GLenum> const& queries) : active(true)
{
    capture(queries);
}

WMKGLBindingSaver::~WMKGLBindingSaver()
{
    if (active)
        restore();
}

void WMKGLBindingSaver::capture(std::vector<GLenum> const& queries)
{
    values.clear();
    for (auto const query : queries)
    {
        GLint value = 0;
        glGetIntegerv(query, &value);
        values[query] = value;
    }
}

void WMKGLBindingSaver::restore() const
{
    // The map is ordered by enum: the texture binding (0x8069) comes back
    // first, then the vertex array (0x85B5), the array and element buffers
    // (0x8894, 0x8895; the element buffer after the vertex array it belongs
    // to) and the framebuffer (0x8CA6).
    for (auto const& [query, saved] : values)
    {
        auto const name = static_cast<GLuint>(saved < 0 ? 0 : saved);
        switch (query)
        {
        case GL_TEXTURE_BINDING_2D:
            glBindTexture(GL_TEXTURE_2D, name);
            break;
        case GL_VERTEX_ARRAY_BINDING:
            glBindVertexArray(name);
            break;
        case GL_ARRAY_BUFFER_BINDING:
            glBindBuffer(GL_ARRAY_BUFFER, name);
            break;
        case GL_ELEMENT_ARRAY_BUFFER_BINDING:
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            break;
        case GL_FRAMEBUFFER_BINDING:
            glBindFramebuffer(GL_FRAMEBUFFER, name);
            break;
        default:
            break;
        }
    }
}
