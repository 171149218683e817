// Visual effects.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdEffectFinishOnElement(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectFinish(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectRemove(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectMove(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectSand(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectExplode(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectRotate(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectRotateTo(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectChangepage(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectWobble(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectWobbleOnce(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectShine(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectRope(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectBlackhole(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectRotateAround(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectBrush(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectTick(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectStretch(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectGradient(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectGhostin(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectGhostout(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectGhostinFx(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectGhostoutFx(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectHoverin(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectHoverout(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectHoverinFx(HoScriptContext*, HoScriptCommand*) {}
void cmdEffectHoveroutFx(HoScriptContext*, HoScriptCommand*) {}
void cmdExecuteImmediately(HoScriptContext*, HoScriptCommand*) {}
