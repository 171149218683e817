/*
 * Keeps an event listed with its signal's script from construction to destruction; its place in
 * the holder is managed separately.
 */
#include "Script/EScriptEvent.h"

#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"

EScriptEvent::EScriptEvent(EArray<EScriptEvent*>* owningList, HoScriptSignal* firedSignal, int32_t atFrame)
    : frame(atFrame), signal(firedSignal), holder(owningList)
{
    if (signal != nullptr && signal->context != nullptr)
        signal->context->signalEvents.add(this);
}

EScriptEvent::~EScriptEvent()
{
    if (signal != nullptr && signal->context != nullptr)
        signal->context->signalEvents.removeSwapLast(this);
}

void EScriptEvent::dropFromHolder()
{
    // Done before the delete, or the holder would keep a dangling pointer.
    if (holder != nullptr)
        holder->removeSwapLast(this);
    delete this;
}
