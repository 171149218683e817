// A room of a started content for command tests: elements a, b (with
// pictures) and c, the group "pair" of a and b, and the test's commands in
// the block of "on go { ... }", which run() runs once as a signal handler
// would; further script text may follow that block.
#pragma once

#include "ContentWorld.h"

#include "SceneObjects/HoScene.h"

#include <string>

class ElementWorld : public ContentWorld {
public:
    explicit ElementWorld(const std::string& commands, const std::string& extraElements = "",
                          const std::string& extraScript = "")
    {
        addGlobal();
        room = add("room");
        files(room,
              "O a:a.png\nI a.png\nr 1\nK 0 51\ng 1\nK 0 102\nb 1\nK 0 153\n"
              "O b:b.png\nI b.png\nO c\nC pair\nc a\nc b\n" +
                  extraElements,
              "on go {\n" + commands + "\n}\n" + extraScript);
        // The pictures exist, so loading tells of no missing file; no test
        // here reads their pixels.
        write("scenes/room/a.png", "");
        write("scenes/room/b.png", "");
        content.globalScene()->load();
        room->load();
        a = room->findElement("a");
        b = room->findElement("b");
        c = room->findElement("c");
    }

    void run() { onBlock(room, "go")->run(room->script); }
    ESceneElement* element(const char* name) { return room->findElement(name); }
    // Sets the local position as a track would (the update follows).
    static void place(ESceneElement* element, float x, float y)
    {
        element->x.setNumber(x);
        element->y.setNumber(y);
        element->changed = true;
    }
    // A number of the room's script (-1 when it is not a number).
    float number(const char* name) { return room->script->getVariable(name)->value->numberOr(-1.0f); }

    HoScene* room = nullptr;
    ESceneElement* a = nullptr;
    ESceneElement* b = nullptr;
    ESceneElement* c = nullptr;
};
