// Events, signals and waits.
//
// A signal fired with `signal` becomes "fired" in the next tick's signal
// step, for that one tick: `on` handlers and waits see it then. A time-out
// delays that by whole ticks.
#include "Script/Commands/HoFlowRoutines.h"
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
    signal->waiting = true;
    HoScriptClosure* closure = command->makeClosure(context, 1, false);
    if (closure == nullptr)
        return;
    closure->awaitedSignal = signal;
    context->waitClosures.add(closure);
}

// Animation-time events belong to elements and come with them.
void cmdEvent(HoScriptContext*, HoScriptCommand*) {}
