// Contents, quitting and collector's-edition extras.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdQuit(HoScriptContext*, HoScriptCommand*) {}
void cmdRestart(HoScriptContext*, HoScriptCommand*) {}
void cmdSurvey(HoScriptContext*, HoScriptCommand*) {}
void cmdOpenLink(HoScriptContext*, HoScriptCommand*) {}
void cmdChangeContent(HoScriptContext*, HoScriptCommand*) {}
void cmdGenerateContent(HoScriptContext*, HoScriptCommand*) {}
void cmdPushContent(HoScriptContext*, HoScriptCommand*) {}
void cmdPopContent(HoScriptContext*, HoScriptCommand*) {}
void cmdSaveWallpapers(HoScriptContext*, HoScriptCommand*) {}
void cmdSaveSoundtrack(HoScriptContext*, HoScriptCommand*) {}
void cmdScreenshoot(HoScriptContext*, HoScriptCommand*) {}
