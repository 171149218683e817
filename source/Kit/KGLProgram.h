// KGLProgram: a linked GLSL program of the kit (private to source/Kit).
//
// Every program of the kit shares one vertex shader and its attribute and
// uniform names, so a pixel shader only has to supply its fragment stage:
// inputs vTexCoord, vColor, vMaskCoord; uniforms uTexture, uMask, uMode
// (bit 0: a picture is bound, bit 1: a mask is bound). The kit's own drawing
// uses one program per mode, whose fragment stage (kitFragmentShader) does
// what kDefaultFragmentShader does for that mode, without the branches.
#pragma once

#include <string>

class KGLProgram {
public:
    static const char* const kVertexShader;
    static const char* const kDefaultFragmentShader;
    // The kit's fragment stage for one mode (0 .. 3, the bits of uMode).
    static std::string kitFragmentShader(int mode);

    KGLProgram() = default;
    ~KGLProgram();
    KGLProgram(const KGLProgram&) = delete;
    KGLProgram& operator=(const KGLProgram&) = delete;

    // Compiles and links; false with the compiler's log in error.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
    // Forgets the program without deleting it (its context is gone).
    void abandon() { id_ = 0; }
    void destroy();

    unsigned id() const { return id_; }
    int uniform(const char* name) const;

private:
    unsigned id_ = 0;
};
