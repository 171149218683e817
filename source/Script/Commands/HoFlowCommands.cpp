// Flow and maths: blocks, conditions, loops, calls, arithmetic, timed blocks.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

// The parser loads an included file in place and never stores the command,
// so there is nothing left to do when it runs.
void cmdInclude(HoScriptContext*, HoScriptCommand*) {}

void cmdDo(HoScriptContext*, HoScriptCommand*) {}
void cmdIf(HoScriptContext*, HoScriptCommand*) {}
void cmdWhile(HoScriptContext*, HoScriptCommand*) {}
void cmdFor(HoScriptContext*, HoScriptCommand*) {}
void cmdForEach(HoScriptContext*, HoScriptCommand*) {}
void cmdIf2(HoScriptContext*, HoScriptCommand*) {}
void cmdIf3(HoScriptContext*, HoScriptCommand*) {}
void cmdIf4(HoScriptContext*, HoScriptCommand*) {}
void cmdCall(HoScriptContext*, HoScriptCommand*) {}
void cmdAbs(HoScriptContext*, HoScriptCommand*) {}
void cmdSet(HoScriptContext*, HoScriptCommand*) {}
void cmdAdd(HoScriptContext*, HoScriptCommand*) {}
void cmdSub(HoScriptContext*, HoScriptCommand*) {}
void cmdMul(HoScriptContext*, HoScriptCommand*) {}
void cmdDiv(HoScriptContext*, HoScriptCommand*) {}
void cmdSqrt(HoScriptContext*, HoScriptCommand*) {}
void cmdPow(HoScriptContext*, HoScriptCommand*) {}
void cmdSin(HoScriptContext*, HoScriptCommand*) {}
void cmdCos(HoScriptContext*, HoScriptCommand*) {}
void cmdAtan(HoScriptContext*, HoScriptCommand*) {}
void cmdFloor(HoScriptContext*, HoScriptCommand*) {}
void cmdSetInt(HoScriptContext*, HoScriptCommand*) {}
void cmdSetRandom(HoScriptContext*, HoScriptCommand*) {}
void cmdGroupAdd(HoScriptContext*, HoScriptCommand*) {}
void cmdGroupRemove(HoScriptContext*, HoScriptCommand*) {}
void cmdMath(HoScriptContext*, HoScriptCommand*) {}
void cmdModulo(HoScriptContext*, HoScriptCommand*) {}
void cmdShuffleArray(HoScriptContext*, HoScriptCommand*) {}
void cmdShuffleArrayA(HoScriptContext*, HoScriptCommand*) {}
void cmdPrint(HoScriptContext*, HoScriptCommand*) {}
void cmdAfter(HoScriptContext*, HoScriptCommand*) {}
void cmdAfterFx(HoScriptContext*, HoScriptCommand*) {}

// Debugging aids of the script tools: accepted and ignored at run time.
void cmdCallStack(HoScriptContext*, HoScriptCommand*) {}
void cmdBreakpoint(HoScriptContext*, HoScriptCommand*) {}
