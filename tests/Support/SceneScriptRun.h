// Running a few script commands at once in a loaded scene, as a test's
// stand-in for a signal handler of the scene's own script.
#pragma once

#include "SceneObjects/HoScene.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <string>

// Parses "on go { commands }" into the scene's script, compiles it and runs
// that block.
inline void runInScene(HoScene* scene, const std::string& commands)
{
    HoScriptContext* script = scene->script;
    if (script->topBlock == nullptr)
        script->topBlock = script->newBlock(false);
    const int before = script->topBlock->count;
    script->parseScriptText(("on go {\n" + commands + "\n}\n").c_str(), script->topBlock, "test", false);
    script->compile();
    ASSERT_EQ(script->topBlock->count, before + 1) << commands;
    script->topBlock->items[before]->parameter(1)->getBlock()->run(script);
}
