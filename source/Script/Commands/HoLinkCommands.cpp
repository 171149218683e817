// Element links and hashes.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdLinkElement(HoScriptContext*, HoScriptCommand*) {}
void cmdUnlinkElement(HoScriptContext*, HoScriptCommand*) {}
void cmdHash(HoScriptContext*, HoScriptCommand*) {}
