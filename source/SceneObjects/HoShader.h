// HoShader: an element drawn through a pixel shader (an element whose
// resource name ends in ".shader"). The description "data/shaders/<element
// name>.shader" names the shader files and declares the parameters written
// into the shader before every draw:
//
//   pshader_gl=tint.glsl              the GLSL fragment stage we draw with
//   pshader=... vshader=... vshader_gl=...   read, and otherwise unused
//   param float2 offset =0.5,0.25     a parameter: type, name, " =", values
//
// Parameter types: float, float2, float4 (their values), time (grows by its
// speed, the first value or 1, per second of game time), random (a fresh
// value between its two values at every draw), pointer (the pointer's
// position in the last tick). A parameter sets the uniform of its name (see
// KPixelShader.h for the GLSL interface); the picture's sampler parameter
// "texture" is appended after the last line and reaches the shader as
// uTexture. Keys take no blanks around "="; a value that starts with a blank
// reads as 0.
//
// A description without a pshader_gl line is refused ("Cannot parse
// shader" and the path logged), as is a shader the driver does not compile
// (its message logged); the element then draws without a shader.
#pragma once

#include "Core/EArray.h"

#include <memory>
#include <string>

class ESceneElement;
class HoShader;
class KPixelShader;

class HoShaderParam {
public:
    virtual ~HoShaderParam() = default;
    // Advances by seconds of game time.
    virtual void update(float) {}
    // Writes the four floats of the parameter into its uniform.
    virtual void apply();
    // The four floats written now (random parameters draw here).
    virtual void values(float out[4]);

    int registerIndex = 0;  // position among the description's parameters
    std::string name;
    HoShader* shader = nullptr;
    float value[4] = {};
};

class HoShaderParamFloat : public HoShaderParam {};
class HoShaderParamFloat2 : public HoShaderParam {};
class HoShaderParamFloat4 : public HoShaderParam {};

// value[0] grows by speed per second.
class HoShaderParamTime : public HoShaderParamFloat {
public:
    void update(float seconds) override { value[0] += speed * seconds; }
    float speed = 1.0f;
};

// value[0], value[1]: the minimum and maximum.
class HoShaderParamRandom : public HoShaderParamFloat2 {
public:
    void values(float out[4]) override;
};

class HoShaderParamPointer : public HoShaderParamFloat2 {
public:
    void update(float seconds) override;
};

// The picture's sampler, bound to stage 0 by the kit for every draw.
class HoShaderParamGLTexture : public HoShaderParam {
public:
    void apply() override {}
};

class HoShader {
public:
    struct FileNames {
        std::string pixel[2];   // 0: pshader, 1: pshader_gl
        std::string vertex[2];  // vshader, vshader_gl
    };

    HoShader();
    virtual ~HoShader();

    // Reads the description at path (a data path) for owner and compiles its
    // pshader_gl file; false (logged) when the description has none or the
    // file does not compile.
    virtual bool load(const char* path, ESceneElement* owner);
    // Makes the shader current and writes every parameter; unbind puts the
    // kit's drawing back. Nothing while disabled.
    virtual void bind();
    virtual void unbind();
    // Every parameter advances by seconds.
    virtual void update(float seconds);
    virtual KPixelShader* getPixelShader() { return pixelShader_.get(); }
    virtual const FileNames& getFileNames() { return fileNames; }

    // Reads description text into the file names and parameters; true when
    // it names the GLSL pixel shader.
    bool parse(const char* text);

    std::string descriptionPath;
    ESceneElement* owner = nullptr;
    FileNames fileNames;
    EArray<HoShaderParam*> params;  // owned, declaration order
    bool enabled = true;

private:
    void addParameter(const char* line);

    std::unique_ptr<KPixelShader> pixelShader_;
};
