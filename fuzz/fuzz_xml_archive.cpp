// XML saves: the input is the text of a save document. Its fields are read
// the way the saves read them: every child of the root and of the root's
// children as a script value, a value held by pointer and each plain field
// kind, and the variable, element and task nodes of a small world.
#include "Saves/HoXmlArchive.h"
#include "Script/FakeValueEntities.h"

#include "FuzzInput.h"

#include <set>
#include <string>

namespace {

void readFields(HoXmlArchive& archive)
{
    // Look-ups go by first child of a name, so many names cost the square of
    // the document; a few dozen show every path.
    std::set<std::string> keys;
    for (pugi::xml_node child : archive.cursor.children()) {
        if (keys.size() == 64)
            break;
        keys.insert(child.name());
    }
    for (const std::string& key : keys) {
        const char* name = key.c_str();
        EValue value;
        archive.serializeValue(name, value);
        FUZZ_CHECK(isValueType(value.type));
        EValue* held = nullptr;
        archive.serializeValueRef(name, held);
        int32_t integer = 0;
        bool flag = false;
        float real = 0;
        char character = 0;
        const char* text = nullptr;
        archive.serializeInt(name, integer);
        archive.serializeBool(name, flag);
        archive.serializeFloat(name, real);
        archive.serializeChar(name, character);
        archive.serializeString(name, text);
        ESceneElement* element = nullptr;
        HoSound* sound = nullptr;
        archive.serializeElementRef(name, element);
        archive.serializeSound(name, sound);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::string text = input.takeRest();

    FakeValueEntities world;
    EValue forest = world.scene("forest", "main/forest");
    EValue door = world.entity(vtElement, "door", forest);
    EValue task = world.entity(vtTask, "find_key", forest);
    world.entity(vtSound, "data/sounds/click");
    HoScriptVariable* variable = world.variable("score");

    HoXmlArchive archive;
    if (!archive.loadText(text.c_str()))
        return 0;
    pugi::xml_node root = archive.cursor;
    readFields(archive);
    for (pugi::xml_node child : root.children()) {
        archive.cursor = child;
        readFields(archive);
        archive.serializeVariable(variable);
        archive.serializeElement(static_cast<ESceneElement*>(door.pointer));
        archive.serializeTask(static_cast<HoScriptTask*>(task.pointer));
        // A scene node is read by the scene itself, which needs a real scene:
        // the game-state tests and the scene-state reader cover it.
    }
    return 0;
}
