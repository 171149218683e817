/*
 * Links a GLSL fragment source into a program and records its active uniforms by name, so that
 * later calls set them without asking the driver again. Off the context thread, compiling only
 * stores the source, and setCurrent builds it once called on that thread. A program counts as
 * usable only while its stored generation equals KGL::generation(); otherwise setCurrent selects
 * program 0 and setUniform does nothing. One process-wide pointer holds the current shader.
 */
#include "Kit/KPixelShader.h"

#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGLProgram.h"
#include "Kit/KGLRenderer.h"

#include <epoxy/gl.h>

#include <vector>

namespace {

KPixelShader* g_current = nullptr;

} // namespace

struct KPixelShader::Program {
    KGLProgram gl;
    unsigned generation = 0;
    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
    };
    std::map<std::string, Uniform> uniforms;
};

KPixelShader::KPixelShader() = default;

KPixelShader::~KPixelShader()
{
    // g_current doesn't own the shader, so without this current() would return a dangling pointer.
    if (g_current == this)
        setCurrent(nullptr);
    if (program_ && program_->generation != KGL::generation())
        program_->gl.abandon();  // its context is gone
    else if (program_ && !KGL::onContextThread())
        program_->gl.abandon();
}

bool KPixelShader::compile(const std::string& source)
{
    source_ = source;
    error_.clear();
    program_.reset();
    if (!KGL::onContextThread()) {
        // True here means only that the source was kept; a compile error appears in error() after
        // the build in setCurrent.
        pending_ = true;
        return true;
    }
    return build();
}

bool KPixelShader::compileFile(const std::string& path)
{
    std::vector<uint8_t> data;
    if (!KResource::loadWholeFile(path, data)) {
        error_ = "cannot read " + path;
        KSystem::log("Shader: %s", error_.c_str());
        return false;
    }
    return compile(std::string(data.begin(), data.end()));
}

bool KPixelShader::build()
{
    // Cleared before the attempt, so a source that fails isn't compiled again at each setCurrent.
    pending_ = false;
    auto program = std::make_unique<Program>();
    if (!program->gl.build(KGLProgram::kVertexShader, source_.c_str(), error_)) {
        KSystem::log("Shader: compilation failed with error: %s", error_.c_str());
        return false;
    }
    program->generation = KGL::generation();
    GLint count = 0;
    glGetProgramiv(program->gl.id(), GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program->gl.id(), GLuint(i), sizeof name, nullptr, &size, &type, name);
        program->uniforms[name] = {glGetUniformLocation(program->gl.id(), name), type};
    }
    program_ = std::move(program);
    return true;
}

void KPixelShader::setCurrent(KPixelShader* shader)
{
    if (shader != nullptr && shader->pending_ && KGL::onContextThread())
        shader->build();
    g_current = shader;
    bool usable = shader != nullptr && shader->program_ && shader->program_->generation == KGL::generation();
    KGL::setProgram(usable ? shader->program_->gl.id() : 0);
}

KPixelShader* KPixelShader::current() { return g_current; }

void KPixelShader::setUniform(const char* name, const float v[4])
{
    if (!program_ || name == nullptr || !KGL::onContextThread() || program_->generation != KGL::generation())
        return;
    auto found = program_->uniforms.find(name);
    if (found == program_->uniforms.end())
        return;
    // Draws collected so far keep the values they were made with.
    KGL::flushPendingBatch();
    // glUniform calls write to the program in use, which needn't be this one.
    glUseProgram(program_->gl.id());
    const Program::Uniform& u = found->second;
    // The type recorded after linking decides how many floats are read: a vec2 takes v[0] and
    // v[1]. Other types, such as int or a sampler, are left unchanged.
    switch (u.type) {
    case GL_FLOAT: glUniform1f(u.location, v[0]); break;
    case GL_FLOAT_VEC2: glUniform2f(u.location, v[0], v[1]); break;
    case GL_FLOAT_VEC3: glUniform3f(u.location, v[0], v[1], v[2]); break;
    case GL_FLOAT_VEC4: glUniform4f(u.location, v[0], v[1], v[2], v[3]); break;
    default: break;
    }
    KGL::useCurrentProgram();
}
