// Events, signals and waits.
//
// A signal fired with `signal` becomes "fired" in the next tick's signal
// step, for that one tick: `on` handlers and waits see it then. A time-out
// delays that by whole ticks.
#include "Script/Commands/HoFlowRoutines.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/EScriptEvent.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

namespace {

HoScriptSignal* signalParameter(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    return value != nullptr ? value->getSignal() : nullptr;
}

} // namespace

void cmdSignal(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptSignal* signal = signalParameter(context, command);
    if (signal == nullptr)
        return;
    int ticks = secondsToTicks(numberParameter(context, command, 1, 0.0f));
    if (ticks <= 0)
        signal->fireNext = true;
    else
        signal->timeout = ticks;
}

void cmdAbort(HoScriptContext* context, HoScriptCommand* command)
{
    if (HoScriptSignal* signal = signalParameter(context, command))
        signal->timeout = 0;
}

void cmdWait(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptSignal* signal = signalParameter(context, command);
    if (signal == nullptr)
        return;
    // A retired script runs no wait, and its mark would hold the signal's
    // scene back.
    if (context->retired)
        return;
    signal->waiting = true;
    HoScriptClosure* closure = command->makeClosure(context, 1, false);
    if (closure == nullptr)
        return;
    closure->awaitedSignal = signal;
    context->waitClosures.add(closure);
}

// An element keeps at most one event per signal: a time of 0 or more sets it
// (or moves it), a negative time (the default) removes it. The signal's
// script takes its events off their elements when it goes, whichever scene
// the element belongs to.
void cmdEvent(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* elementValue = context->read(command->parameter(1));
    ESceneElement* element = elementValue != nullptr ? elementValue->getElement() : nullptr;
    HoScriptSignal* signal = signalParameter(context, command);
    // A retired script leaves nothing behind on elements.
    if (element == nullptr || signal == nullptr || context->retired)
        return;
    int ticks = secondsToTicks(numberParameter(context, command, 2, -0.01f));
    int found = -1;
    for (int i = 0; i < element->scriptEvents.count; ++i) {
        if (element->scriptEvents.items[i] != nullptr && element->scriptEvents.items[i]->signal == signal) {
            found = i;
            break;
        }
    }
    if (ticks >= 0) {
        if (found >= 0)
            element->scriptEvents.items[found]->frame = ticks;
        else
            element->scriptEvents.add(new EScriptEvent(&element->scriptEvents, signal, ticks));
    } else if (found >= 0) {
        delete element->scriptEvents.removeSwapLast(element->scriptEvents.items[found]);
    }
}
