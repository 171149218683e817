// Scene navigation and inventory.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdPick(HoScriptContext*, HoScriptCommand*) {}
void cmdUse(HoScriptContext*, HoScriptCommand*) {}
void cmdUntake(HoScriptContext*, HoScriptCommand*) {}
void cmdInventoryState(HoScriptContext*, HoScriptCommand*) {}
void cmdGoto(HoScriptContext*, HoScriptCommand*) {}
void cmdGotoClean(HoScriptContext*, HoScriptCommand*) {}
void cmdOpen(HoScriptContext*, HoScriptCommand*) {}
void cmdOpenTransparent(HoScriptContext*, HoScriptCommand*) {}
void cmdClose(HoScriptContext*, HoScriptCommand*) {}
void cmdCheckLocationTasks(HoScriptContext*, HoScriptCommand*) {}
void cmdCloseAllScenes(HoScriptContext*, HoScriptCommand*) {}
void cmdClearPanTarget(HoScriptContext*, HoScriptCommand*) {}
