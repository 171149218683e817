// Events, signals and waits.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdEvent(HoScriptContext*, HoScriptCommand*) {}
void cmdSignal(HoScriptContext*, HoScriptCommand*) {}
void cmdWait(HoScriptContext*, HoScriptCommand*) {}
void cmdAbort(HoScriptContext*, HoScriptCommand*) {}
