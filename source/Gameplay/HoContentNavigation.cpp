// The content operations the navigation commands call (the location check is
// HoContentHints.cpp, the picking flight HoContentPicking.cpp).
#include "Gameplay/HoContent.h"

#include "SceneObjects/HoScene.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"

void HoContent::retireScript(HoScriptContext* script)
{
    if (script != nullptr && !retiredScripts_.scripts.contains(script))
        retiredScripts_.scripts.add(script);
}

HoContent::RetiredScripts::~RetiredScripts()
{
    // The scenes and their scripts went before: the closures still listed
    // are freed without telling their scenes. All of them go before any
    // script, so no script left cuts loose a closure of a scene now gone.
    for (HoScriptContext* script : scripts) {
        for (EArray<HoScriptClosure*>* list : {&script->timedClosures, &script->waitClosures}) {
            for (HoScriptClosure* closure : *list)
                delete closure;
            list->clear();
        }
    }
    scripts.deleteAll();
}
