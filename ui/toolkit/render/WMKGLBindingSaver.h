#pragma once

#include <juce_opengl/juce_opengl.h>

#include <map>
#include <vector>

/**
    Saves GL bindings and gives them back (render thread, context current).

    `capture` reads each queried binding with glGetIntegerv. `restore` binds
    the saved values again in ascending enum order, whatever order they were
    captured in: GL_TEXTURE_BINDING_2D, GL_ARRAY_BUFFER_BINDING,
    GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING and
    GL_FRAMEBUFFER_BINDING (the draw framebuffer) are known; any other enum is
    kept but not restored. A negative saved value is restored as 0.

    Made with a list of queries it captures at once and restores when it goes
    out of scope; default-made it is inactive and only the owner's explicit
    capture and restore calls touch GL.
*/
class WMKGLBindingSaver
{
public:
    WMKGLBindingSaver() = default;
    explicit WMKGLBindingSaver(std::vector<GLenum> const& queries);
    ~WMKGLBindingSaver();

    WMKGLBindingSaver(WMKGLBindingSaver const&) = delete;
    WMKGLBindingSaver& operator=(WMKGLBindingSaver const&) = delete;

    /** Forgets what was saved, then saves each queried binding in order. */
    void capture(std::vector<GLenum> const& queries);

    /** Binds the saved values again (ascending enum order). */
    void restore() const;

    bool active = false;
    std::map<GLenum, GLint> values;
};
