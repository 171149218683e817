// Script objects, data stores and time.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdGetTimeSec(HoScriptContext*, HoScriptCommand*) {}
void cmdGetTimeSecLocal(HoScriptContext*, HoScriptCommand*) {}
void cmdGetTimestamp(HoScriptContext*, HoScriptCommand*) {}
void cmdGetTimestampLocal(HoScriptContext*, HoScriptCommand*) {}
void cmdDump(HoScriptContext*, HoScriptCommand*) {}
void cmdObjToStore(HoScriptContext*, HoScriptCommand*) {}
void cmdStoreToObj(HoScriptContext*, HoScriptCommand*) {}
void cmdResetObj(HoScriptContext*, HoScriptCommand*) {}
void cmdNewObject(HoScriptContext*, HoScriptCommand*) {}

// Clock and cloud services this build does not have: accepted and ignored.
void cmdGetAppRunningTime(HoScriptContext*, HoScriptCommand*) {}
void cmdIsTimestampServerTime(HoScriptContext*, HoScriptCommand*) {}
void cmdSubTime(HoScriptContext*, HoScriptCommand*) {}
void cmdGetLocalTime(HoScriptContext*, HoScriptCommand*) {}
void cmdStoreToObjCloud(HoScriptContext*, HoScriptCommand*) {}
