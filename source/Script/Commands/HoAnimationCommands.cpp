// Animations and fades.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdAnimate(HoScriptContext*, HoScriptCommand*) {}
void cmdAnimateFx(HoScriptContext*, HoScriptCommand*) {}
void cmdAfterAnimate(HoScriptContext*, HoScriptCommand*) {}
void cmdAfterAnimateFx(HoScriptContext*, HoScriptCommand*) {}
void cmdFadein(HoScriptContext*, HoScriptCommand*) {}
void cmdFadeinFx(HoScriptContext*, HoScriptCommand*) {}
void cmdFadeout(HoScriptContext*, HoScriptCommand*) {}
void cmdFadeoutFx(HoScriptContext*, HoScriptCommand*) {}
void cmdInvert(HoScriptContext*, HoScriptCommand*) {}
void cmdInvertFx(HoScriptContext*, HoScriptCommand*) {}
void cmdBeizerAnimate(HoScriptContext*, HoScriptCommand*) {}
void cmdBeizerAnimateFx(HoScriptContext*, HoScriptCommand*) {}
