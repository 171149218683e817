// Task states.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdDisable(HoScriptContext*, HoScriptCommand*) {}
void cmdEnable(HoScriptContext*, HoScriptCommand*) {}
void cmdComplete(HoScriptContext*, HoScriptCommand*) {}
void cmdTmpDisableAllTasks(HoScriptContext*, HoScriptCommand*) {}
void cmdEnableTmpDisabledTasks(HoScriptContext*, HoScriptCommand*) {}
void cmdTmpDisableAllActions(HoScriptContext*, HoScriptCommand*) {}
void cmdEnableTmpDisabledActions(HoScriptContext*, HoScriptCommand*) {}
void cmdTaskAdd(HoScriptContext*, HoScriptCommand*) {}
void cmdGetTasksForScene(HoScriptContext*, HoScriptCommand*) {}
