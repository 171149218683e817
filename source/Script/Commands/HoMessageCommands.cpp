// HUD messages.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdMsg(HoScriptContext*, HoScriptCommand*) {}
void cmdMsgTop(HoScriptContext*, HoScriptCommand*) {}
