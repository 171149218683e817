// Script-object store files ("<name>_store.xml"): the input is the file's
// text. It is read into an object of a small world (a game script, a scene
// with an element and a function) as `store_to_obj` reads it; the object is
// then written back into a store, which must read again: whatever a store
// holds, the store written from it is never one that cannot be read.
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/ScriptWorld.h"

#include "FuzzInput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string text = input.takeRest();

    ScriptWorld world;
    world.load(world.addScene("game", true), "init { set #SAVE_VERSION 2 }");
    FakeScene& forest = world.addScene("forest");
    forest.addElement("door");
    world.load(forest, "fun deprecated_save %name %old %new { set $upgraded %old }\n");
    HoScriptObject* object = forest.script->getObject("bag");

    XMLDataStore store("bag", "/nonexistent");
    if (!store.parse(text, 2))
        return 0;
    readScriptObject(object, store, 0);

    XMLDataStore written("bag", "/nonexistent");
    written.reset();
    writeScriptObject(object, written);
    written.setSaveVersion(2);
    XMLDataStore again("bag", "/nonexistent");
    FUZZ_CHECK(again.parse(written.text(), 2) || again.lastLoadFailure() == XMLDataStore::LoadFailure::Empty);
    return 0;
}
