// Elements: visibility, placement, colour, images, text, particles, hierarchy.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdIsVisible(HoScriptContext*, HoScriptCommand*) {}
void cmdShow(HoScriptContext*, HoScriptCommand*) {}
void cmdHide(HoScriptContext*, HoScriptCommand*) {}
void cmdMove(HoScriptContext*, HoScriptCommand*) {}
void cmdSetZ(HoScriptContext*, HoScriptCommand*) {}
void cmdRGBA(HoScriptContext*, HoScriptCommand*) {}
void cmdRGB(HoScriptContext*, HoScriptCommand*) {}
void cmdRotate(HoScriptContext*, HoScriptCommand*) {}
void cmdBlend(HoScriptContext*, HoScriptCommand*) {}
void cmdParticles(HoScriptContext*, HoScriptCommand*) {}
void cmdEmit(HoScriptContext*, HoScriptCommand*) {}
void cmdPreEmit(HoScriptContext*, HoScriptCommand*) {}
void cmdSetImage(HoScriptContext*, HoScriptCommand*) {}
void cmdSetFont(HoScriptContext*, HoScriptCommand*) {}
void cmdClearFocus(HoScriptContext*, HoScriptCommand*) {}
void cmdEmitStop(HoScriptContext*, HoScriptCommand*) {}
void cmdSetTooltip(HoScriptContext*, HoScriptCommand*) {}
void cmdSetParent(HoScriptContext*, HoScriptCommand*) {}
void cmdRender(HoScriptContext*, HoScriptCommand*) {}
void cmdSetSpriteAnimation(HoScriptContext*, HoScriptCommand*) {}
void cmdElementsByName(HoScriptContext*, HoScriptCommand*) {}
void cmdCloneElement(HoScriptContext*, HoScriptCommand*) {}
void cmdForceInheritZ(HoScriptContext*, HoScriptCommand*) {}
void cmdSetInputText(HoScriptContext*, HoScriptCommand*) {}

// Accepted and ignored: tooltips are shown by the HUD, not on request.
void cmdShowTooltip(HoScriptContext*, HoScriptCommand*) {}
