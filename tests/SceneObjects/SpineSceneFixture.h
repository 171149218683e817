// Skeleton elements in the drawn 128 x 128 test scene: the fixture skeleton
// written as "data/spine/door/door.*" with its page picture (the box region
// red, the rest clear), and an element "door" that shows it at (64, 64).
#pragma once

#include "Kit/Skeleton/SpineAnimationState.h"
#include "SceneDrawingFixture.h"

#include "Gameplay/HoContent.h"
#include "Script/HoCommandTable.h"
#include "Support/PictureFiles.h"
#include "Support/SkeletonFixture.h"

#include <limits>
#include <string>

class SpineSceneTest : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        registerMainCommandTable();
        writeSkeleton("door", skeleton_fixture::kJson);
    }

    // The fixture atlas and page with this JSON, as skeleton name.
    static void writeSkeleton(const std::string& name, const std::string& json)
    {
        const std::string folder = "data/spine/" + name + "/";
        pictures::writeBytes(folder + name + ".atlas", skeleton_fixture::kAtlas);
        pictures::writeBytes(folder + name + ".json", json);
        pictures::writePng(folder + "page.png", 64, 32, [](int x, int y) {
            return x >= 8 && x < 24 && y >= 4 && y < 12 ? pictures::kRed : pictures::kClear;
        });
    }

    // An element of a skeleton at (x, y); the scene gives it its name.
    static std::string spineElement(const std::string& name, float x = 64, float y = 64)
    {
        return "O " + name + ":" + name + ".spine\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " +
               std::to_string(y) + "\n";
    }

    // Loads a scene of the door (and more records), active and visible.
    void loadDoor(const std::string& more = "")
    {
        load(spineElement("door") + more);
        door()->active.setNumber(1.0f);
        door()->visible = true;
    }

    ESceneElement* door() { return scene->findElement("door"); }
    SpineAnimation* spine() { return door()->spine; }

    // Ticks the scene n times (0.01 s of skeleton time each).
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            scene->tick();
            // The end of a frame: the lifetime check, then the limbo goes.
            if (scene->content != nullptr)
                scene->content->endFrame();
        }
    }

    // A scene number variable's value ("#name"), or NaN when not a number.
    float number(const char* name)
    {
        EValue* value = scene->script->getVariable(name)->value;
        return value != nullptr && value->isNumber() ? value->number : std::numeric_limits<float>::quiet_NaN();
    }

    // Declares top-level script text (functions) in the scene's script.
    void declare(const std::string& text)
    {
        HoScriptContext* script = scene->script;
        if (script->topBlock == nullptr)
            script->topBlock = script->newBlock(false);
        script->parseScriptText(text.c_str(), script->topBlock, "test", false);
        script->compile();
    }
};
