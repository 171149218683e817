#include "Script/HoScriptFunction.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoBuiltinNames.h"
#include "Gameplay/HoContent.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <cstdint>
#include <string>
#include <utility>

HoScriptFunction::HoScriptFunction() { liveobjects::made(this, sizeof(HoScriptFunction), typeid(HoScriptFunction).name()); }

HoScriptFunction::~HoScriptFunction()
{
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
}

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
    undefinedCallReported = false;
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

// Script functions may call each other (and themselves) without end; the
// calls nested on this thread are counted (callDepth) so such a script stops
// with an error instead of exhausting the stack.

void HoScriptFunction::call(bool resetLocals, HoScriptCommand* command)
{
    // A function of a script that went runs nothing, whoever kept it.
    if (isDeadFunction(this))
        return;
    if (callDepth >= kMaxCallDepth) {
        if (context != nullptr)
            context->reportError((std::string("Script function calls nested too deeply: ") + (name ? name : "")).c_str());
        return;
    }
    HoContent* content = context != nullptr ? context->content : nullptr;
    HoScriptTask* previousTask = content != nullptr ? content->currentTask() : nullptr;
    const std::uint64_t retirements = content != nullptr ? content->retirements() : 0;
    if (owningTask != nullptr && context != nullptr)
        context->setCurrentTask(owningTask);

    ++callDepth;
    if (funCommand != nullptr)
        runBody(resetLocals);
    else if (native != nullptr) {
        // Native code calls with no command, and no script is the caller.
        HoScriptContext* caller = command != nullptr ? nativeCaller : nullptr;
        caller = std::exchange(nativeCaller, caller);
        native(nativeUser != nullptr ? nativeUser : static_cast<void*>(context), command);
        nativeCaller = caller;
    }
    --callDepth;

    // Only a change needs undoing ("#@" and "#$" follow the current task).
    // A caller whose script went meanwhile gets nothing of it back.
    if (content != nullptr && content->retirements() != retirements)
        previousTask = standingOrNull(previousTask);
    if (content != nullptr && (owningTask != nullptr || content->currentTask() != previousTask))
        context->setCurrentTask(previousTask);
}

void HoScriptFunction::callScript(HoScriptBlock* body, bool specialBlock)
{
    if (isDeadFunction(this))
        return;
    if (callDepth >= kMaxCallDepth) {
        context->reportError((std::string("Script function calls nested too deeply: ") + (name ? name : "")).c_str());
        return;
    }
    // What the call changes in the content and puts back afterwards, kept
    // here rather than through the context's out-of-line accessors.
    struct Frame {
        HoScriptTask* task;
        HoScriptBlock* special;
    };
    HoContent* content = context->content;
    Frame saved{content != nullptr ? content->currentTask() : nullptr,
                content != nullptr ? content->currentSpecialBlock() : nullptr};
    const std::uint64_t retirements = content != nullptr ? content->retirements() : 0;
    if (owningTask != nullptr)
        context->setCurrentTask(owningTask);

    ++callDepth;
    if (body != nullptr) {
        if (specialBlock && content != nullptr)
            content->setCurrentSpecialBlock(body);
        body->run(context);
    }
    --callDepth;

    // A caller whose script went meanwhile gets nothing of it back.
    if (content != nullptr && content->retirements() != retirements) {
        saved.task = standingOrNull(saved.task);
        saved.special = standingOrNull(saved.special);
    }
    if (body != nullptr && specialBlock && content != nullptr)
        content->setCurrentSpecialBlock(saved.special);
    // Only a change needs undoing ("#@" and "#$" follow the current task).
    if (content != nullptr && (owningTask != nullptr || content->currentTask() != saved.task))
        context->setCurrentTask(saved.task);
}

void HoScriptFunction::callWithArgument(const EValue* argument)
{
    if (isDeadFunction(this))
        return;
    // A function with only a native body has no formal to fill: it runs as
    // a plain call does.
    if (funCommand == nullptr || context == nullptr) {
        if (native != nullptr)
            call(false, nullptr);
        return;
    }
    HoScriptParameter* formal = funCommand->parameter(1);
    EValue* slot = formal != nullptr && !formal->isNone() ? context->write(formal) : nullptr;
    EValue saved;
    if (slot != nullptr) {
        saved = *slot;
        slot->assign(argument);
    }
    call(false, nullptr);
    if (slot != nullptr)
        slot->assign(&saved);  // none when the call retired what it named
}

void HoScriptFunction::runBody(bool resetLocals)
{
    if (context != nullptr)
        funCommand->runBlockParameter(context, 9, resetLocals);
}
