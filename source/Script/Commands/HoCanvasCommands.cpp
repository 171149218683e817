// Drawable canvases and untangle strings.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdDrawInit(HoScriptContext*, HoScriptCommand*) {}
void cmdDrawEraser(HoScriptContext*, HoScriptCommand*) {}
void cmdDrawTotalAlpha(HoScriptContext*, HoScriptCommand*) {}
void cmdDrawRestore(HoScriptContext*, HoScriptCommand*) {}
void cmdNewUntangleString(HoScriptContext*, HoScriptCommand*) {}
void cmdClearUntangleStrings(HoScriptContext*, HoScriptCommand*) {}
