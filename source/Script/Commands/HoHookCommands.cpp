// Event hooks and on-signal handlers.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdOn(HoScriptContext*, HoScriptCommand*) {}
void cmdOnHint(HoScriptContext*, HoScriptCommand*) {}
void cmdOnLook(HoScriptContext*, HoScriptCommand*) {}
void cmdOnPick(HoScriptContext*, HoScriptCommand*) {}
void cmdOnUse(HoScriptContext*, HoScriptCommand*) {}
void cmdOnDummyUse(HoScriptContext*, HoScriptCommand*) {}
void cmdOnGoto(HoScriptContext*, HoScriptCommand*) {}
void cmdOnStartMove(HoScriptContext*, HoScriptCommand*) {}
void cmdOnMove(HoScriptContext*, HoScriptCommand*) {}
void cmdOnEndMove(HoScriptContext*, HoScriptCommand*) {}
void cmdOnRotate(HoScriptContext*, HoScriptCommand*) {}
void cmdOnClick(HoScriptContext*, HoScriptCommand*) {}
void cmdOnPressed(HoScriptContext*, HoScriptCommand*) {}
void cmdOnReleased(HoScriptContext*, HoScriptCommand*) {}
void cmdOnHover(HoScriptContext*, HoScriptCommand*) {}
void cmdOnHovering(HoScriptContext*, HoScriptCommand*) {}
void cmdOnMouseOut(HoScriptContext*, HoScriptCommand*) {}
void cmdOnSlide(HoScriptContext*, HoScriptCommand*) {}
