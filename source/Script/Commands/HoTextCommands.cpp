// Text, array and geometry.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdTextToNumber(HoScriptContext*, HoScriptCommand*) {}
void cmdGetLocalText(HoScriptContext*, HoScriptCommand*) {}
void cmdGetLocalNumber(HoScriptContext*, HoScriptCommand*) {}
void cmdSetText(HoScriptContext*, HoScriptCommand*) {}
void cmdTextWidth(HoScriptContext*, HoScriptCommand*) {}
void cmdStringSlice(HoScriptContext*, HoScriptCommand*) {}
void cmdStringSplit(HoScriptContext*, HoScriptCommand*) {}
void cmdStringContains(HoScriptContext*, HoScriptCommand*) {}
void cmdInRadius(HoScriptContext*, HoScriptCommand*) {}
void cmdGetDistance(HoScriptContext*, HoScriptCommand*) {}
void cmdGetAtAngle(HoScriptContext*, HoScriptCommand*) {}
void cmdLinearRescale(HoScriptContext*, HoScriptCommand*) {}
void cmdLinesIntersect(HoScriptContext*, HoScriptCommand*) {}
void cmdTextToGroup(HoScriptContext*, HoScriptCommand*) {}
void cmdCountArray(HoScriptContext*, HoScriptCommand*) {}
void cmdArrayCount(HoScriptContext*, HoScriptCommand*) {}
void cmdSortArray(HoScriptContext*, HoScriptCommand*) {}
void cmdArraySort(HoScriptContext*, HoScriptCommand*) {}
void cmdMapArray(HoScriptContext*, HoScriptCommand*) {}
void cmdCamTransform(HoScriptContext*, HoScriptCommand*) {}
