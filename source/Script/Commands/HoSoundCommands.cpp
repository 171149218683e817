// Sounds, music and videos.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdSound(HoScriptContext*, HoScriptCommand*) {}
void cmdHoverSound(HoScriptContext*, HoScriptCommand*) {}
void cmdMusic(HoScriptContext*, HoScriptCommand*) {}
void cmdPauseAllVoice(HoScriptContext*, HoScriptCommand*) {}
void cmdPauseSounds(HoScriptContext*, HoScriptCommand*) {}
void cmdAmbientalSounds(HoScriptContext*, HoScriptCommand*) {}
void cmdControlSound(HoScriptContext*, HoScriptCommand*) {}
void cmdPanSound(HoScriptContext*, HoScriptCommand*) {}
void cmdPitchShift(HoScriptContext*, HoScriptCommand*) {}
void cmdVideo(HoScriptContext*, HoScriptCommand*) {}
void cmdVideoSeek(HoScriptContext*, HoScriptCommand*) {}
void cmdVideoPlay(HoScriptContext*, HoScriptCommand*) {}
void cmdVideoPause(HoScriptContext*, HoScriptCommand*) {}

// Accepted and ignored.
void cmdGetTasksWithNoSound(HoScriptContext*, HoScriptCommand*) {}
