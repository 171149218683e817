// Shader descriptions. The input is the text of a description file, written
// as "data/shaders/a.shader" of a scratch folder and loaded as a scene
// element's shader is (no drawing context: the GLSL file is only read), and
// parsed on its own as well.
#include "SceneObjects/HoShader.h"

#include "FuzzInput.h"
#include "FuzzScope.h"
#include "ScratchFolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchFolder inScratch;
    FuzzScope scope;
    std::string text(reinterpret_cast<const char*>(data), size);
    ScratchFolder::write("data/shaders/a.shader", text);

    HoShader alone;
    bool accepted = alone.parse(text.c_str());
    FUZZ_CHECK(alone.params.count >= 1);
    FUZZ_CHECK(alone.params[alone.params.count - 1]->name == "texture");
    FUZZ_CHECK(accepted == !alone.fileNames.pixel[1].empty());
    for (int i = 0; i < alone.params.count; ++i) {
        FUZZ_CHECK(alone.params[i]->registerIndex == i);
        alone.params[i]->update(0.01f);
        float values[4];
        alone.params[i]->values(values);
    }

    HoShader loaded;
    loaded.load("data/shaders/a.shader", nullptr);
    return 0;
}
