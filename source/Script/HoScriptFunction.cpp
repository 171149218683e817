#include "Script/HoScriptFunction.h"

#include "Core/HoBuiltinNames.h"
#include "Gameplay/HoContent.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

void HoScriptFunction::initialize(HoScriptContext* owner, const char* internedName)
{
    scene = owner != nullptr ? owner->scene : nullptr;
    context = owner;
    name = internedName;
    nameValue.setText(internedName);
    ownValue.setFunction(this);
    owningTask = nullptr;
    funCommand = nullptr;
    isDefinedValue.setNone();
    native = nullptr;
    nativeUser = nullptr;
    properties.clear();
}

EValue* HoScriptFunction::getProperty(const char* internedName)
{
    if (internedName == name_name)
        return &nameValue;
    if (internedName == name_scene)
        return context != nullptr ? &context->sceneValue : nullptr;
    if (internedName == name_is_defined)
        return &isDefinedValue;
    return nullptr;
}

void HoScriptFunction::call(bool resetLocals, HoScriptCommand* command)
{
    HoContent* content = context != nullptr ? context->content : nullptr;
    HoScriptTask* previousTask = content != nullptr ? content->currentTask() : nullptr;
    if (owningTask != nullptr && context != nullptr)
        context->setCurrentTask(owningTask);

    if (funCommand != nullptr)
        runBody(resetLocals);
    else if (native != nullptr)
        native(nativeUser != nullptr ? nativeUser : static_cast<void*>(context), command);

    if (content != nullptr)
        context->setCurrentTask(previousTask);
}

void HoScriptFunction::callWithArgument(const EValue* argument)
{
    if (funCommand == nullptr || context == nullptr)
        return;
    HoScriptParameter* formal = funCommand->parameter(1);
    EValue* slot = formal != nullptr && !formal->isNone() ? context->resolveValue(formal, true) : nullptr;
    EValue saved;
    if (slot != nullptr) {
        saved = *slot;
        slot->assign(argument);
    }
    call(false, nullptr);
    if (slot != nullptr)
        *slot = saved;
}

void HoScriptFunction::runBody(bool)
{
    // The body (slot 9, a `B` block) runs through the executor's block
    // runner, as the current special block; without the executor a declared
    // body has no commands to run.
}
