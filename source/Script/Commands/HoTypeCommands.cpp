// Type tests and look-ups.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdGetScene(HoScriptContext*, HoScriptCommand*) {}
void cmdGetSceneState(HoScriptContext*, HoScriptCommand*) {}
void cmdGetGroup(HoScriptContext*, HoScriptCommand*) {}
void cmdGetElement(HoScriptContext*, HoScriptCommand*) {}
void cmdGetFunction(HoScriptContext*, HoScriptCommand*) {}
void cmdIsCollided(HoScriptContext*, HoScriptCommand*) {}
void cmdInElement(HoScriptContext*, HoScriptCommand*) {}
void cmdIfTask(HoScriptContext*, HoScriptCommand*) {}
void cmdIfElement(HoScriptContext*, HoScriptCommand*) {}
void cmdIfNumber(HoScriptContext*, HoScriptCommand*) {}
void cmdIfGroup(HoScriptContext*, HoScriptCommand*) {}
void cmdIfSound(HoScriptContext*, HoScriptCommand*) {}
void cmdIfScene(HoScriptContext*, HoScriptCommand*) {}
void cmdIfFunction(HoScriptContext*, HoScriptCommand*) {}
void cmdIfArray(HoScriptContext*, HoScriptCommand*) {}
void cmdIfSignal(HoScriptContext*, HoScriptCommand*) {}
void cmdIfParticle(HoScriptContext*, HoScriptCommand*) {}
void cmdIfVideo(HoScriptContext*, HoScriptCommand*) {}
void cmdIfType(HoScriptContext*, HoScriptCommand*) {}
void cmdIfLinked(HoScriptContext*, HoScriptCommand*) {}
void cmdIfParent(HoScriptContext*, HoScriptCommand*) {}
void cmdGetType(HoScriptContext*, HoScriptCommand*) {}
void cmdGetPickedElement(HoScriptContext*, HoScriptCommand*) {}
