/*
 * Reads a text description of a pixel shader, compiles the file it names and feeds the shader its
 * parameters. load must succeed before bind has an effect; parse and addParameter fill params,
 * which owns the objects until the destructor deletes them. After that, update refreshes the
 * parameters' values, and bind makes the shader current and sends them as uniforms until unbind
 * clears it again.
 */
#include "SceneObjects/HoShader.h"

#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"
#include "Core/HoTextNumbers.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KRandom.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KPixelShader.h"

#include <cstring>
#include <vector>

namespace {

// The number at the start of text, read up to the first blank or control
// character (so a text that starts with a blank reads 0).
float leadingNumber(const char* text)
{
    std::string prefix;
    // The terminating zero is below '!' too, so the loop needs no length check.
    for (const char* c = text; *c >= '!'; ++c)
        prefix += *c;
    return parseFloat(prefix.c_str());
}

} // namespace

void HoShaderParam::values(float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = value[i];
}

// Fetches the numbers through values instead of reading the field, which lets a kind of parameter
// work them out at the moment of sending.
void HoShaderParam::apply()
{
    KPixelShader* pixel = shader != nullptr ? shader->getPixelShader() : nullptr;
    if (pixel == nullptr)
        return;
    float out[4];
    values(out);
    pixel->setUniform(name.c_str(), out);
}

void HoShaderParamRandom::values(float out[4])
{
    // The draw is scaled by 2 to the power 32: 2147483648 gives u = 0.5, and limits of 2 and 6
    // then give 4. Each call draws anew, so the number changes from one bind to the next.
    float u = static_cast<float>(static_cast<double>(KRandom::mersenneNext()) / 4294967296.0);
    out[0] = value[0] + u * (value[1] - value[0]);
    out[1] = out[2] = out[3] = 0.0f;
}

void HoShaderParamPointer::update(float)
{
    Strova* engine = Strova::instance();
    HoContent* content = engine != nullptr ? engine->currentContent() : nullptr;
    // Without a content the last pointer position stays in place.
    if (content == nullptr)
        return;
    value[0] = content->pointer().x;
    value[1] = content->pointer().y;
}

HoShader::HoShader() = default;

HoShader::~HoShader()
{
    params.deleteAll();
}

// The plain names go to index 0 and the "_gl" names to index 1. Only the "_gl" pixel shader is
// required, so a description naming just "pshader" returns false.
bool HoShader::parse(const char* text)
{
    ELineReader lines;
    lines.setText(text);
    ETokenReader tokens;
    while (lines.readLine()) {
        tokens.setText(lines.line, '=');
        if (tokens.nextToken()) {
            std::string key = tokens.token;
            std::string value = tokens.nextToken() ? tokens.token : "";
            if (key == "pshader" || key == "pshader_gl") {
                fileNames.pixel[key == "pshader" ? 0 : 1] = value;
                continue;
            }
            if (key == "vshader" || key == "vshader_gl") {
                fileNames.vertex[key == "vshader" ? 0 : 1] = value;
                continue;
            }
        }
        if (lines.lineLength >= 6 && std::strncmp(lines.line, "param ", 6) == 0)
            addParameter(lines.line + 6);
    }
    // The texture sampler is added after the described parameters and so takes the next free
    // index: with two of them at 0 and 1, it gets 2.
    auto* sampler = new HoShaderParamGLTexture();
    sampler->name = "texture";
    sampler->registerIndex = params.count;
    sampler->shader = this;
    params.add(sampler);
    return !fileNames.pixel[1].empty();
}

void HoShader::addParameter(const char* rest)
{
    ETokenReader tokens;
    tokens.setText(rest, ' ');
    std::string type = tokens.nextToken() ? tokens.token : "";
    std::string name = tokens.nextToken() ? tokens.token : "";

    // The same text is split a second time, now at '=', to get the value list. From "float2 size
    // =3,4" the first split gives the type and the name "size", this one the numbers 3 and 4.
    tokens.setText(rest, '=');
    tokens.nextToken();
    std::string valueText = tokens.nextToken() ? tokens.token : "";
    std::vector<float> values;
    ETokenReader parts;
    parts.setText(valueText.c_str(), ',');
    while (parts.nextToken())
        values.push_back(leadingNumber(parts.token));
    // Numbers left out become -1, so a float4 given only 1,2 holds 1, 2, -1, -1.
    auto valueAt = [&](size_t i) { return i < values.size() ? values[i] : -1.0f; };

    HoShaderParam* param = nullptr;
    int count = 0;
    if (type == "float") {
        param = new HoShaderParamFloat();
        count = 1;
    } else if (type == "float2") {
        param = new HoShaderParamFloat2();
        count = 2;
    } else if (type == "float4") {
        param = new HoShaderParamFloat4();
        count = 4;
    } else if (type == "pointer") {
        // count stays 0 because update supplies the position; numbers written in the description
        // are ignored.
        param = new HoShaderParamPointer();
    } else if (type == "random") {
        param = new HoShaderParamRandom();
        count = 2;
    } else if (type == "time") {
        auto* time = new HoShaderParamTime();
        time->speed = values.empty() ? 1.0f : values[0];
        param = time;
    } else {
        // Leaving here, before the index is assigned, means an unknown type leaves no gap in the
        // numbering.
        return;
    }
    for (int i = 0; i < count; ++i)
        param->value[i] = valueAt(size_t(i));
    param->name = name;
    param->registerIndex = params.count;
    param->shader = this;
    params.add(param);
}

bool HoShader::load(const char* path, ESceneElement* shaderOwner)
{
    owner = shaderOwner;
    descriptionPath = path != nullptr ? path : "";
    std::vector<uint8_t> data;
    std::string text;
    // An unreadable file leaves text empty, so on a new object the parse below fails and reports
    // it.
    if (KResource::loadWholeFile(descriptionPath, data))
        text.assign(data.begin(), data.end());
    if (!parse(text.c_str())) {
        KSystem::log("Cannot parse shader");
        KSystem::log("%s", descriptionPath.c_str());
        return false;
    }
    pixelShader_ = std::make_unique<KPixelShader>();
    if (!pixelShader_->compileFile(fileNames.pixel[1])) {
        // Dropping the failed shader makes bind do nothing.
        pixelShader_.reset();
        return false;
    }
    return true;
}

void HoShader::bind()
{
    if (!enabled || !pixelShader_)
        return;
    KPixelShader::setCurrent(pixelShader_.get());
    // Values are sent again at every bind, which is how changes made by update reach the shader.
    for (HoShaderParam* param : params)
        param->apply();
}

// enabled must not be turned off between bind and unbind, or the shader stays current.
void HoShader::unbind()
{
    if (enabled)
        KPixelShader::setCurrent(nullptr);
}

// Runs for a disabled shader too, so its parameters keep up while it is off.
void HoShader::update(float seconds)
{
    for (HoShaderParam* param : params)
        param->update(seconds);
}
