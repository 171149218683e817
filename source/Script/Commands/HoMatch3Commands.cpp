// Match-3 boards.
//
// The match-3 boards give these commands their behaviour; until then the
// commands parse and run without effect.
#include "Script/HoScriptCommandHandlers.h"

void cmdDropSide(HoScriptContext*, HoScriptCommand*) {}
void cmdDetachFigure(HoScriptContext*, HoScriptCommand*) {}
void cmdFireLightSurf(HoScriptContext*, HoScriptCommand*) {}
void cmdGetFigures(HoScriptContext*, HoScriptCommand*) {}
void cmdGetFigure(HoScriptContext*, HoScriptCommand*) {}
void cmdEmitPulse(HoScriptContext*, HoScriptCommand*) {}
void cmdReset(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectWhirl(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectEnd(HoScriptContext*, HoScriptCommand*) {}
void cmdCountByIndex(HoScriptContext*, HoScriptCommand*) {}
