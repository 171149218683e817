// Script text through the parser and the compiler, in a small world of
// stand-in scenes (the one the script tests use). The whole input is the
// text of the scene's script; "include self" reads it again and "include
// other" a small script file, so the include paths are tried as well.
#include "Script/ScriptWorld.h"

#include "FuzzInput.h"

#include <string>

namespace {

void ignoreMessage(const char*, void*, Strova*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::string text = input.takeRest();

    ScriptWorld world;
    HoMessageHookScope hook(&ignoreMessage, nullptr);
    world.files["data/scripts/self.script"] = text;
    world.files["data/scripts/other.script"] = "function &&shared {\n  set #count 1\n}\n";
    world.addScene("game", true);
    FakeScene& scene = world.addScene("forest");
    scene.addElement("door");

    HoScriptContext& script = *scene.script;
    script.topBlock = script.newBlock(false);
    script.parseScriptText(text.c_str(), script.topBlock, scene.name, false);
    script.compile();
    // Every folder an include pushed was popped again.
    FUZZ_CHECK(script.includeDirectories.count == 0);
    return 0;
}
