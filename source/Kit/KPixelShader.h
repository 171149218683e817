// KPixelShader: a pixel shader the kit draws through: a GLSL fragment stage
// linked with the kit's own vertex stage.
//
// The GLSL interface a fragment source is written against:
//   #version 330 core
//   in vec2 vTexCoord;    // the point in the picture, 0..1
//   in vec4 vColor;       // the blit colour with the draw's alpha
//   in vec2 vMaskCoord;   // the point in the mask picture, when one is bound
//   uniform sampler2D uTexture;  // the picture drawn (stage 0)
//   out vec4 fragColor;
// `texture` is GLSL's sampling function, so the picture's sampler is named
// uTexture rather than after it. uMode (an int: bit 0 set while a picture is
// bound, bit 1 while a mask is) and uMask (stage 1) may be declared as well.
// Further uniforms of type float, vec2, vec3 or vec4 are set by name with
// setUniform.
//
// Compiling needs the drawing context: on the drawing thread a source is
// compiled at once; elsewhere (a content built on its own thread, tests
// without a window) it is kept and compiled at the first setCurrent. Errors
// carry the driver's message and are logged.
#pragma once

#include <map>
#include <memory>
#include <string>

class KPixelShader {
public:
    KPixelShader();
    ~KPixelShader();
    KPixelShader(const KPixelShader&) = delete;
    KPixelShader& operator=(const KPixelShader&) = delete;

    // Compiles and links source; false (error() set and logged) when the
    // driver refuses it.
    bool compile(const std::string& source);
    // Reads the source file (a data path) and compiles it; a missing file
    // is an error.
    bool compileFile(const std::string& path);
    const std::string& error() const { return error_; }

    // Draws go through shader until setCurrent(nullptr) puts the kit's own
    // back. A shader that does not build draws as the kit's own.
    static void setCurrent(KPixelShader* shader);
    static KPixelShader* current();

    // Sets the uniform of that name from up to four floats, as many as its
    // declared type takes (float, vec2, vec3, vec4); a name the shader does
    // not use is ignored. Takes effect for the draws that follow.
    void setUniform(const char* name, const float values[4]);

private:
    bool build();

    struct Program;
    std::unique_ptr<Program> program_;
    std::string source_;
    std::string error_;
    bool pending_ = false;
};
