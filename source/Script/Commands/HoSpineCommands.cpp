// Spine skeletons.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdSPAnimate(HoScriptContext*, HoScriptCommand*) {}
void cmdSPSetMix(HoScriptContext*, HoScriptCommand*) {}
void cmdSPMixAll(HoScriptContext*, HoScriptCommand*) {}
void cmdSPSetSkin(HoScriptContext*, HoScriptCommand*) {}
void cmdSPShowSlot(HoScriptContext*, HoScriptCommand*) {}
void cmdSPAfterAnimate(HoScriptContext*, HoScriptCommand*) {}
void cmdSPAfterLoop(HoScriptContext*, HoScriptCommand*) {}
void cmdSPAfterEvent(HoScriptContext*, HoScriptCommand*) {}
void cmdSPRotateSlot(HoScriptContext*, HoScriptCommand*) {}
void cmdSPCopyAnimation(HoScriptContext*, HoScriptCommand*) {}
void cmdSPShowParentSlot(HoScriptContext*, HoScriptCommand*) {}
void cmdSPSeek(HoScriptContext*, HoScriptCommand*) {}
void cmdSPAttachElement(HoScriptContext*, HoScriptCommand*) {}
void cmdSPDettachElement(HoScriptContext*, HoScriptCommand*) {}
void cmdSPSetSpeed(HoScriptContext*, HoScriptCommand*) {}
void cmdSPLoad(HoScriptContext*, HoScriptCommand*) {}
void cmdSPUnload(HoScriptContext*, HoScriptCommand*) {}
