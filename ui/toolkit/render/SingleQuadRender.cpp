/*
 * Draws a texture as one rectangle with OpenGL. The constructor builds the program, looks up its
 * uniforms and records the quad's buffers in a vertex array; each draw then sets the uniforms,
 * binds the texture and issues six indices. Construction, drawing and releaseBuffers all need the
 * GL context current, and drawing must come before the release.
 */
#include "ui/toolkit/render/SingleQuadRender.h"

#include "ui/toolkit/render/WMKGLBindingSaver.h"

using namespace juce::gl;

namespace
{

// The unit quad: y points down in units of the drawn height.
constexpr float kPositions[12] = { 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f };
// Matches kPositions vertex by vertex: top left (0, 0), bottom right (1, 1), bottom left (0, 1),
// top right (1, 0).
constexpr float kTexCoords[8] = { 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f };
// Two triangles that share the diagonal from top left to bottom right, both wound clockwise.
constexpr uint32_t kIndices[6] = { 0, 1, 2, 0, 3, 1 };

// draw takes the locations by position, so this order must match the order of its glUniform calls.
constexpr char const* kUniformNames[5] = { "Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha" };

/** Queries a compile or link status and, on failure, up to 512 bytes of the
    log. The log is not reported: a failed program draws nothing. */
template <typename GetIv, typename GetLog>
void checkStatus(GLuint object, GLenum statusQuery, GetIv getIv, GetLog getLog)
{
    // Starting at GL_FALSE makes a query that writes nothing count as a failure.
    GLint status = 0;
    getIv(object, statusQuery, &status);
    if (status == GL_FALSE)
    {
        GLchar log[512];
        getLog(object, static_cast<GLsizei>(sizeof(log)), nullptr, log);
    }
}

GLuint compile(GLenum kind, char const* source)
{
    auto const shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    checkStatus(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog);
    return shader;
}

} // namespace

// Loc and ViewportSize are in pixels: x = 50 in a viewport 200 wide gives 0.25, then -0.5 in clip
// space. TextureScale.z selects the flip: 0 keeps v, 1 turns it into 1 - v, before the offset is
// added.
char const* SingleQuadRender::vertexShaderSource() noexcept
{
    return R"(
        #version 330 core
        in vec3 position;
        in vec2 texcoord_in;
        out vec2 texcoord_from_vshader;

        uniform vec4 Loc;
        uniform vec2 ViewportSize;
        uniform vec2 TextureOffset;
        uniform vec3 TextureScale;

        void main()
        {
            vec2 tc = vec2(texcoord_in.x,  texcoord_in.y + TextureScale.z - 2.0 * texcoord_in.y * TextureScale.z);
            
            texcoord_from_vshader = (tc + TextureOffset) * TextureScale.xy;

            vec2 scaledPos = ((Loc.xy + (Loc.zw * position.xy)) / ViewportSize) * 2.0 - 1.0;

            gl_Position =  vec4(scaledPos.x, scaledPos.y, position.z, 1.0);
        }
)";
}

// Scaling colour and alpha together keeps premultiplied texels premultiplied.
char const* SingleQuadRender::fragmentShaderSource() noexcept
{
    return R"(
        #version 330 core
        in vec2 texcoord_from_vshader;
        out vec4 outColor;

        uniform sampler2D texSampler;
        uniform float ExtraAlpha;
        void main()
        {
            outColor = texture(texSampler, texcoord_from_vshader);
            outColor *= ExtraAlpha;
            //outColor.a *= ExtraAlpha; // use this for unpremul alpha
            //outColor.a = 1.0; // set with wireframe viewing
        }
)";
}

SingleQuadRender::Shader::Shader()
{
    uniformCache.max_load_factor(1.0f);
    auto const vertexShader = compile(GL_VERTEX_SHADER, vertexShaderSource());
    auto const fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentShaderSource());
    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    checkStatus(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog);
    // The shaders are still attached, so GL only marks them here and frees them once the program
    // goes.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
}

// A name the program lacks is cached as -1 too, so it is not queried again; GL ignores uniform
// writes to -1.
GLint SingleQuadRender::Shader::getUniformLocation(char const* name)
{
    std::string key(name);
    if (auto const found = uniformCache.find(key); found != uniformCache.end())
        return found->second;
    auto const location = glGetUniformLocation(program, name);
    uniformCache.emplace(std::move(key), location);
    return location;
}

SingleQuadRender::SingleQuadRender()
{
    // Lists the three bindings that the code below changes.
    WMKGLBindingSaver const saver({ GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING });

    shader = std::make_shared<Shader>();
    for (size_t i = 0; i < shader->uniformLocations.size(); ++i)
        shader->uniformLocations[i] = shader->getUniformLocation(kUniformNames[i]);

    glGenBuffers(1, &indexBuffer);
    glGenBuffers(1, &vertexBuffer);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // One buffer holds both arrays back to back: 48 bytes of positions, then 32 bytes of texture
    // coordinates starting at byte 48.
    glBufferData(GL_ARRAY_BUFFER, sizeof(kPositions) + sizeof(kTexCoords), nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(kPositions), kPositions);
    glBufferSubData(GL_ARRAY_BUFFER, sizeof(kPositions), sizeof(kTexCoords), kTexCoords);
    // The vertex array records this binding, so it must be bound first; draw then needs no index
    // buffer call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    // A program that failed to link has neither attribute and draws nothing.
    auto const position = glGetAttribLocation(shader->program, "position");
    if (position >= 0)
    {
        // Captures the buffer now bound to GL_ARRAY_BUFFER; stride 0 means tightly packed.
        glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        auto const texcoord = glGetAttribLocation(shader->program, "texcoord_in");
        if (texcoord >= 0)
        {
            glVertexAttribPointer(static_cast<GLuint>(texcoord), 2, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<void const*>(sizeof(kPositions)));
            glEnableVertexAttribArray(static_cast<GLuint>(texcoord));
        }
    }
}

// With a viewport 600 high, a texture offset 100 below the renderer's own gives a top edge at y =
// 500, and a drawn height of 50 reaches down to 450.
void SingleQuadRender::draw(WMKTexture const& texture)
{
    auto& s = *shader;
    glUseProgram(s.program);
    // Rewinds the cursor, as each next() call below takes one location and moves on.
    s.nextUniform = 0;
    auto const next = [&s] { return s.uniformLocations[s.nextUniform++]; };

    auto const viewportW = static_cast<float>(viewportWidth);
    auto const viewportH = static_cast<float>(viewportHeight);
    // "Loc" is the top-left corner measured up from the viewport's bottom
    // edge; the quad extends downwards from it.
    glUniform4f(next(), texture.offset.x - offset.x, offset.y - texture.offset.y + viewportH, texture.drawWidth,
                texture.drawHeight);
    glUniform2f(next(), viewportW, viewportH);
    // Texels become a fraction of the texture: 64 in a width of 256 gives 0.25.
    glUniform2f(next(), texture.sourceOffset.x / static_cast<float>(texture.width),
                texture.sourceOffset.y / static_cast<float>(texture.height));
    glUniform3f(next(), 1.0f, 1.0f, texture.flipY ? 1.0f : 0.0f);
    glUniform1f(next(), texture.alpha);

    // texSampler is never set, so it keeps its initial value 0 and reads this unit.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.textureId);

    // Only the vertex array binding is put back; the program, active unit and texture binding stay
    // as set here.
    GLint previousVertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVertexArray);
    glBindVertexArray(vertexArray);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(static_cast<GLuint>(previousVertexArray));
}

void SingleQuadRender::releaseBuffers()
{
    if (vertexArray != 0)
        glDeleteVertexArrays(1, &vertexArray);
    if (vertexBuffer != 0)
        glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0)
        glDeleteBuffers(1, &indexBuffer);
    // Zeroed names make a second call do nothing.
    vertexArray = vertexBuffer = indexBuffer = 0;
}
