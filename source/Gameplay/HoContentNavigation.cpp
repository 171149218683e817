// The content operations the navigation commands call, in their least form:
// the location check arrives with the hint search, which overrides or
// replaces these bodies (the picking flight is HoContentPicking.cpp).
#include "Gameplay/HoContent.h"

#include "SceneObjects/HoScene.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"

void HoContent::checkLocationTasks(EValue* result, HoScene*)
{
    // Without a hint search nothing can tell a finished location apart, so
    // the answer is the one that keeps hints and portals working: work left.
    EValue* target = result;
    if (target == nullptr && globalScene_ != nullptr && globalScene_->script != nullptr) {
        HoScriptVariable* state = globalScene_->script->getVariable("##location_tasks_state");
        target = state != nullptr ? state->value : nullptr;
    }
    if (target != nullptr)
        target->setNumber(0.0f);
}

void HoContent::retireScript(HoScriptContext* script)
{
    if (script != nullptr && !retiredScripts_.scripts.contains(script))
        retiredScripts_.scripts.add(script);
}

HoContent::RetiredScripts::~RetiredScripts()
{
    // The scenes and their scripts went before: the closures still listed
    // are freed without telling their scenes.
    for (HoScriptContext* script : scripts) {
        for (EArray<HoScriptClosure*>* list : {&script->timedClosures, &script->waitClosures}) {
            for (HoScriptClosure* closure : *list)
                delete closure;
            list->clear();
        }
        delete script;
    }
    scripts.clear();
}
