// The content operations the navigation commands call (the location check is
// HoContentHints.cpp, the picking flight HoContentPicking.cpp).
#include "Gameplay/HoContent.h"

#include "Gameplay/HoEngineHolders.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"

void HoContent::retireScript(HoScriptContext* script)
{
    if (script == nullptr || retiredScripts_.contains(script))
        return;
    // It never ticks again: what it left waiting in other scenes and
    // scripts would never run, and would keep their tasks from settling.
    script->detachFromOthers();
    dropEngineReferencesInto(*this, nullptr, script);
    script->retired = true;
    retiredScripts_.add(script);
}

void HoContent::deleteRetiredScripts()
{
    // Each lets go of its scene as it goes, so they go while every scene is
    // still there.
    retiredScripts_.deleteAll();
}
