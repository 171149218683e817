// The content operations the navigation commands call (the location check is
// HoContentHints.cpp, the picking flight HoContentPicking.cpp).
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"

#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"

void HoContent::markScriptRetired(HoScriptContext* script)
{
    if (script == nullptr || script->retired)
        return;
    // It never ticks again: what it left waiting in other scenes and
    // scripts would never run, and would keep their tasks from settling.
    script->detachFromOthers();
    script->retired = true;
    // What the resolver kept may name its entities.
    HoScriptContext::forgetCachedLookups();
}

void HoContent::handScriptToLimbo(HoScriptContext* script)
{
    if (script == nullptr)
        return;
    markScriptPoolsDead(*script);
    // Freed at the end of the frame, while its scene is still there.
    retiredObjects().retire(script);
}
