/*
 * Compiles and links GLSL programs and holds the shader text they share. build() turns two source
 * strings into one GL program and keeps its id only when both stages compile and the link
 * succeeds, so id() is 0 whenever there is nothing to draw with. kitFragmentShader() writes the
 * fragment stage for one draw mode, to be paired with kVertexShader in build(). Apart from
 * abandon() and reading the id, the methods that touch a program make GL calls and need its
 * context current.
 */
#include "Kit/KGLProgram.h"

#include <epoxy/gl.h>

const char* const KGLProgram::kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aMaskCoord;
uniform mat4 uTransform;
out vec2 vTexCoord;
out vec4 vColor;
out vec2 vMaskCoord;
void main()
{
    gl_Position = uTransform * vec4(aPosition, 0.0, 1.0);
    vTexCoord = aTexCoord;
    vColor = aColor;
    vMaskCoord = aMaskCoord;
}
)";

// The mask's alpha shapes the picture; its colour is not used.
const char* const KGLProgram::kDefaultFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
in vec2 vMaskCoord;
uniform sampler2D uTexture;
uniform sampler2D uMask;
uniform int uMode;
out vec4 fragColor;
void main()
{
    vec4 color = vColor;
    if ((uMode & 1) != 0)
        color *= texture(uTexture, vTexCoord);
    if ((uMode & 2) != 0)
        color.a *= texture(uMask, vMaskCoord).a;
    fragColor = color;
}
)";

// The bits of mode pick which lines are written, so mode 0 gives the plain vertex colour and mode
// 3 multiplies in the picture, then the mask's alpha.
std::string KGLProgram::kitFragmentShader(int mode)
{
    std::string source = "#version 330 core\n"
                         "in vec2 vTexCoord;\n"
                         "in vec4 vColor;\n"
                         "in vec2 vMaskCoord;\n"
                         "uniform sampler2D uTexture;\n"
                         "uniform sampler2D uMask;\n"
                         "out vec4 fragColor;\n"
                         "void main()\n"
                         "{\n"
                         "    vec4 color = vColor;\n";
    if (mode & 1)
        source += "    color *= texture(uTexture, vTexCoord);\n";
    if (mode & 2)
        source += "    color.a *= texture(uMask, vMaskCoord).a;\n";
    source += "    fragColor = color;\n}\n";
    return source;
}

namespace {

// Returns 0 on failure with the stage's name and GL's log in error; otherwise the caller owns the
// shader.
GLuint compile(GLenum kind, const char* source, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
    glDeleteShader(shader);
    return 0;
}

} // namespace

KGLProgram::~KGLProgram() { destroy(); }

void KGLProgram::destroy()
{
    if (id_)
        glDeleteProgram(id_);
    id_ = 0;
}

bool KGLProgram::build(const char* vertexSource, const char* fragmentSource, std::string& error)
{
    // The old program goes first, so a failed build leaves id() at 0, not at the previous program.
    destroy();
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex)
        return false;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked here; GL frees it together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(program);
        return false;
    }
    id_ = program;
    return true;
}

// -1 is also GL's answer for an unknown name, and GL ignores setting a uniform there.
int KGLProgram::uniform(const char* name) const { return id_ ? glGetUniformLocation(id_, name) : -1; }
